// The fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) become reports, made by a thread
// started in advance while the failing thread waits on an alternate stack; the process then ends
// with 128 + the signal number.
#pragma once

// Reserves the memory of the reports after a fatal signal, starts the reporting thread and
// installs the handlers.
void InstallFatalSignalHandlers();
// While true the time given to the whole report stands still: the user is reading a dialog.
void FatalReportWaitsForUser(bool waiting);
// True when the whole report of a fatal signal may write the log (the failing thread has not
// given up on it and written the minimal one); from then on the minimal one is not written.
bool ClaimLogForFatalReport();
