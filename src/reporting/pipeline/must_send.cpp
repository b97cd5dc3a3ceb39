// Without a dialog there is no one to clear sending: the delivery alone decides.
#include "must_send.h"

bool MustSendReport(const TVigrunModuleOptions& o, bool duplicate, bool dialogShown, bool sendSelected) {
  if (o.MailDelivery == 0 && o.WebDelivery == 0) return false;
  if (duplicate) return false;
  return !dialogShown || sendSelected;
}
