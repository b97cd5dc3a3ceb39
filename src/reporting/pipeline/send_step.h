// The pipeline's send: inline, with the progress dialog and the result told by the failing thread,
// or in a send thread of its own when `SendInBackground` is set.
#pragma once

#include "delivery/report_sender.h"
#include "vigrunlog/TVigrunModuleOptions.h"

// Sends the report; the picture of the request is removed afterwards. Answers true when the send
// went to a thread of its own, which then also applies the repeated-crash rule and the termination
// it asks for, holding the dispatcher's lock so that no other report runs beside it.
bool SendStep(const TVigrunModuleOptionsEx& options, TSendRequest request, bool showProgress, bool showResult);

// Waits, up to `ms`, for the send threads still running (the library's finalisation does).
void WaitForBackgroundSends(int ms);
