// The fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) become reports, made by a thread
// started in advance while the failing thread waits on an alternate stack; the process then ends
// with 128 + the signal number.
#pragma once

// Reserves the memory of the reports after a fatal signal, starts the reporting thread and
// installs the handlers.
void InstallFatalSignalHandlers();
