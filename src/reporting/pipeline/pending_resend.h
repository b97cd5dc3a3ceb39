// The outbox's sender: a thread of the library that sends the log's pending reports at the
// program's start and every 10 minutes while it runs, never with a dialog.
#pragma once

// Starts the thread when `ResendPendingReports` is set (the program's own options, not a module's).
void StartPendingResend();
// Lets a report under way finish and ends the thread; the rest wait for the next start.
void StopPendingResend();
