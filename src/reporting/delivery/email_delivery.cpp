// One session per recipient, so that a recipient refused by one exchanger does not cost the others.
#include "email_delivery.h"

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QSysInfo>
#include <chrono>
#include <optional>

#include "delivery/mx_lookup.h"
#include "delivery/smtp_client.h"
#include "report/formats.h"

QString SenderLine(const QString& configured, const QString& userName) {
  if (configured.contains(QLatin1Char('"')) || configured.contains(QLatin1Char('<'))) return configured;
  return QStringLiteral("\"%1\" <%2>").arg(userName, configured);
}

QString EnvelopeAddress(const QString& line) {
  const qsizetype at = line.indexOf(QStringLiteral("\" <"));
  return at < 0 ? line : line.mid(at + 3).chopped(1);
}

bool SendBySmtp(const TVigrunModuleOptions& o, const TEmail& email, const std::function<void(int)>& status,
                const std::function<void(qint64, qint64)>& progress, int timeoutMs) {
  // getpwuid may give null, and then the user's name is empty.
  const passwd* user = ::getpwuid(::getuid());
  const QString sender = SenderLine(o.SenderAddress, user ? QString::fromLocal8Bit(user->pw_name) : QString());
  std::optional<EVigrunSocketError> failure;
  QStringList answers;
  bool anySent = false;
  for (const QString& recipient : email.Recipients) {
    QByteArray refusal;
    try {
      QString host = o.SMTPHost;
      int port = o.SMTPPort;
      if (o.MailDelivery == 3) {
        if (status) status(kTextResolvingDns);
        // Mode 3 asks DNS for the exchanger of the part after the last "@" and speaks to it on
        // port 25, whatever SMTPHost and SMTPPort hold.
        host = LookupMx(recipient.section(QLatin1Char('@'), -1), DnsServers(o), timeoutMs);
        port = 25;
        if (status) status(kTextDnsResolved);
      }
      if (status) status(kTextConnecting);
      TMailMessage message;
      message.Date = MailDate(QDateTime::currentDateTime());
      message.SenderLine = sender;
      message.Subject = email.Subject;
      message.Recipient = recipient;
      message.Text = email.Text;
      message.Attachments = email.Attachments;
      message.Tick = static_cast<quint64>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
      TVigrunClientSMTP client(host, port, TVigrunClientSocket::Kind::Stream, timeoutMs);
      client.Progress = progress;
      TSmtpEnvelope envelope;
      envelope.HeloName = QSysInfo::machineHostName();
      envelope.User = o.SMTPUser;
      envelope.Password = o.SMTPPassword;
      envelope.From = EnvelopeAddress(sender);
      envelope.Recipient = recipient;
      envelope.Data = MimeMessage(message);
      try {
        RunSmtpSession(client, envelope, status);
      } catch (const EVigrunSocketError&) {
        // The refusal is read while the client still lives; the rethrow lets the outer catch note
        // this recipient and go on with the next.
        refusal = client.RefusingReply();
        throw;
      }
      anySent = true;
    } catch (const EVigrunSocketError& e) {
      failure = e;
      // Each answer is the server's refusal when there is one, else the first line of the
      // failure's text.
      answers << recipient + QStringLiteral(": ") + (refusal.isEmpty() ? e.Text().section(QLatin1Char('\n'), 0, 0).trimmed() : QString::fromLatin1(refusal));
    }
  }
  // Once any recipient took the message, the others' failures are dropped and true is returned.
  if (!anySent && failure) {
    // With a single failed recipient the original failure is raised unchanged.
    if (answers.size() == 1) throw *failure;
    // Each recipient's own answer first: the last session's logs alone would hide the others'.
    throw EVigrunSocketError(CutFailureText(answers.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + failure->Text()));
  }
  return anySent;
}
