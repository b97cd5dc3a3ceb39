// The must-send rule: a report leaves the machine only when a delivery is configured, it is not a
// repeat of a logged failure, and the user did not clear sending in the dialog.
#pragma once

#include "vigrunlog/TVigrunModuleOptions.h"

bool MustSendReport(const TVigrunModuleOptions& options, bool duplicate, bool dialogShown, bool sendSelected);
