// A reply is whole at its final line (a code and a blank); a server that never sends one is read
// until it falls silent, as the socket does for any peer.
#include "smtp_client.h"

#include <algorithm>

#include "vigrunlog/TVigrunModuleOptions.h"

int ReplyCode(const QByteArray& reply) {
  int digits = 0;
  while (digits < reply.size() && digits < 9 && reply[digits] >= '0' && reply[digits] <= '9') ++digits;
  return digits ? reply.left(digits).toInt() : -1;
}

bool ReplyComplete(const QByteArray& reply) {
  if (!reply.endsWith("\r\n") && !reply.endsWith('\n')) return false;
  const QByteArray body = reply.endsWith("\r\n") ? reply.chopped(2) : reply.chopped(1);
  const QByteArray last = body.mid(body.lastIndexOf('\n') + 1);
  return last.size() >= 4 && ReplyCode(last) >= 0 && last[3] == ' ';
}

QByteArray DotStuffed(const QByteArray& data) {
  QByteArray out;
  out.reserve(data.size() + data.size() / 64);
  qsizetype start = 0;
  while (start < data.size()) {
    qsizetype end = data.indexOf('\n', start);
    end = end < 0 ? data.size() : end + 1;
    // The final "." line that ends the data stays as it is.
    const bool last = end == data.size() && (data.mid(start) == ".\r\n" || data.mid(start) == ".");
    if (data[start] == '.' && !last) out.append('.');
    out.append(data.constData() + start, end - start);
    start = end;
  }
  return out;
}

int TVigrunClientSMTP::Command(QByteArray command, std::initializer_list<int> accepted, bool secret) {
  if (!command.endsWith("\r\n")) command += "\r\n";
  Send(command, secret);
  return Expect(accepted);
}

int TVigrunClientSMTP::Expect(std::initializer_list<int> accepted) {
  const QByteArray reply = Receive(ReplyComplete);
  const int code = ReplyCode(reply);
  if (std::find(accepted.begin(), accepted.end(), code) == accepted.end()) {
    refusingReply_ = reply.trimmed();
    FailWithLog();
  }
  return code;
}

namespace {

void Converse(TVigrunClientSMTP& client, const TSmtpEnvelope& e, const std::function<void(int)>& status) {
  // The progress follows the message alone, not the commands around it.
  const auto progress = std::move(client.Progress);
  client.Progress = nullptr;
  client.Connect();
  client.Expect({220});
  if (status) status(kTextConnected);
  if (!e.User.isEmpty() || !e.Password.isEmpty()) {
    client.Command("EHLO " + e.HeloName.toUtf8(), {250});
    client.Command("RSET", {250});
    client.Command("AUTH LOGIN", {334, 500, 502});
    client.Command(e.User.toUtf8().toBase64(), {334, 500, 502});
    client.Command(e.Password.toUtf8().toBase64(), {235, 500, 502}, true);
  } else {
    client.Command("HELO " + e.HeloName.toUtf8(), {250});
    client.Command("RSET", {250});
  }
  client.Command("MAIL FROM:<" + e.From.toUtf8() + ">", {250});
  if (status) status(kTextSendingMessage);
  client.Command("RCPT TO:<" + e.Recipient.toUtf8() + ">", {250, 251});
  client.Command("DATA", {354});
  client.Progress = progress;
  client.Send(DotStuffed(e.Data));
  client.Progress = nullptr;
  client.Expect({250});
  if (status) status(kTextMessageSent);
  // The message is delivered: the goodbye is a courtesy whose answer nobody waits for.
  if (status) status(kTextDisconnecting);
  client.Send("QUIT\r\n");
  client.Close();
  if (status) status(kTextDisconnected);
}

}  // namespace

void RunSmtpSession(TVigrunClientSMTP& client, const TSmtpEnvelope& e, const std::function<void(int)>& status) {
  try {
    Converse(client, e, status);
  } catch (const EVigrunSocketError&) {
    // A server that answered is left properly; one that fell silent or hung up is not spoken to.
    if (!client.RefusingReply().isEmpty()) {
      try {
        client.Send("QUIT\r\n");
        client.Close();
      } catch (const EVigrunSocketError&) {
      }
    }
    throw;
  }
}
