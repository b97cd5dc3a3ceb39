// The library's SMTP client: a stream socket whose commands must draw one of the accepted reply
// codes, and the session that hands one message to a server for one recipient.
#pragma once

#include <initializer_list>

#include "delivery/client_socket.h"

class TVigrunClientSMTP : public TVigrunClientSocket {
 public:
  using TVigrunClientSocket::TVigrunClientSocket;
  // Sends the command (CR LF added when missing) and reads the reply; a code outside `accepted`
  // raises a failure whose text is the socket log. Answers the code.
  int Command(QByteArray command, std::initializer_list<int> accepted, bool secret = false);
  // Reads a reply without sending (the greeting).
  int Expect(std::initializer_list<int> accepted);
  // The reply that a command drew outside its accepted codes, empty while none has.
  const QByteArray& RefusingReply() const { return refusingReply_; }

 private:
  QByteArray refusingReply_;
};

// What one SMTP session needs.
struct TSmtpEnvelope {
  QString HeloName;  // the local host's name
  QString User;      // AUTH LOGIN when a user or a password is set
  QString Password;
  QString From;      // the envelope address
  QString Recipient;
  QByteArray Data;   // the whole message, up to its final "." line
};

// Greeting, HELO or EHLO + RSET + AUTH LOGIN, MAIL FROM, RCPT TO, DATA and the message; `status`
// receives the sending status texts' numbers (kTextConnected to kTextDisconnected) as the session
// reaches them. A server that refused a command is told QUIT before the failure goes on.
void RunSmtpSession(TVigrunClientSMTP& client, const TSmtpEnvelope& envelope, const std::function<void(int)>& status);

// The code that leads a reply (its leading digits), -1 when it has none.
int ReplyCode(const QByteArray& reply);
// True when the reply's last line is a final one ("250 ..." rather than "250-...") and ends.
bool ReplyComplete(const QByteArray& reply);
// Lines that begin with "." get another one, so that the message cannot end the data early.
QByteArray DotStuffed(const QByteArray& data);
