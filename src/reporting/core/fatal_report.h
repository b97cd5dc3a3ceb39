// What the fatal-signal handler and the pipeline share about a fatal signal's report under way:
// the user's time in a dialog, and who writes the log (the whole report or the minimal one).
#pragma once

// While true the time given to the whole report stands still: the user is reading a dialog.
void FatalReportWaitsForUser(bool waiting);
bool FatalReportIsWaitingForUser();
// True when the whole report of a fatal signal may write the log (the failing thread has not
// given up on it and written the minimal one); from then on the minimal one is not written.
bool ClaimLogForFatalReport();
// True when the handler may write the minimal report: the whole report has not claimed the log,
// and from then on it never does. Async-signal-safe.
bool ClaimLogForMinimalReport();
