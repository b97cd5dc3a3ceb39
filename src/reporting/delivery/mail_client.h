// E-mail through the user's own mail client (mode 1): the desktop's xdg-email with the
// attachments, and when that fails the "mailto:" link opened by xdg-open.
#pragma once

#include <QString>

#include "delivery/email_delivery.h"
#include "vigrunlog/VigrunLog.h"

struct TMailClientResult {
  bool Sent = false;
  // The failures met on the way: the mail client's and, when the link failed too, the link's.
  QString ClientFailure;
  QString LinkFailure;
};

// `report` goes into the link's body, which cannot carry attachments.
TMailClientResult SendByMailClient(const TEmail& email, const QString& report);

// The "mailto:" link: recipients, then "?Subject=" and "&Body=" made safe for a link.
QString MailtoLink(const TEmail& email, const QString& report);
