// The e-mail half of sending: by the library's SMTP client, to a configured server or straight to
// each recipient's mail exchanger.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "delivery/mime_message.h"
#include "vigrunlog/TVigrunModuleOptions.h"

struct TEmail {
  QStringList Recipients;
  QString Subject;
  QString Text;
  std::vector<TMailAttachment> Attachments;
};

// The "From:" line: the configured sender unchanged when it has a quote or "<", else the logged-on
// user's name quoted before the address in angle brackets.
QString SenderLine(const QString& configured, const QString& userName);
// The envelope address of a sender line.
QString EnvelopeAddress(const QString& senderLine);

// Sends to every recipient in turn (modes 2 and 3); true when any recipient took the message. A
// failure raises EVigrunSocketError with the last recipient's failure; `status` receives the
// status texts' indexes and `progress` the bytes of the message sent.
bool SendBySmtp(const TVigrunModuleOptions& options, const TEmail& email, const std::function<void(int)>& status,
                const std::function<void(qint64, qint64)>& progress, int timeoutMs = 30000);
