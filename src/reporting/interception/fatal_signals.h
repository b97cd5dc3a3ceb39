// The fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) become reports, handled on an
// alternate stack; the process then ends with 128 + the signal number.
#pragma once

void InstallFatalSignalHandlers();
