// The report written from inside a fatal-signal handler when the whole one could not be made in
// time: the signal, the address and the raw frames of the failing thread with module and offset.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "vigrunlog/TVigrunModuleOptions.h"

// Async-signal-safe: the signal was sent by a process (kill(), tgkill(), sigqueue() fill si_pid and
// si_uid instead of a fault address), except abort()'s SIGABRT to its own process, which stays an abort.
bool SentByProcess(int signal, const siginfo_t* info);
// Ordinary code, run before any failure: where the log is and whether it is written.
void PrepareMinimalReport(const TVigrunModuleOptions& options);
// Async-signal-safe: builds the report in static memory and appends it to the log under the log's lock.
void WriteMinimalReport(int signal, const siginfo_t* info, const ucontext_t* context, std::uintptr_t stackTop);
// The upper end of the mapped stack that holds `position` (0 when none does), read from /proc/self/maps.
std::uintptr_t StackTopAround(std::uintptr_t position);
