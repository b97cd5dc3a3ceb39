// The other threads' stacks: each listed thread is stopped by a real-time signal whose handler
// hands over its registers and waits; its stack is copied and it runs on at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "report/report_data.h"

// The signal that stops a thread while its stack is read.
int SuspendSignal();
// Installs its handler (at start-up).
void InstallSuspendHandler();

struct TThreadCapture {
  pid_t Id = 0;
  TVigrunCpuState Context;
  std::uintptr_t StackStart = 0;  // the stack pointer when it stopped
  std::vector<std::uint8_t> Stack;  // from the stack pointer up to the top, at most 102400 bytes
};

// Stops the thread, copies its registers and stack up to `stackTop`, and lets it go; false when it
// did not answer within `timeoutMs` (it is then never waited on again) or is gone.
bool CaptureThread(pid_t thread, std::uintptr_t stackTop, int timeoutMs, TThreadCapture* capture);

// The thread's name and scheduling priority, from /proc; empty and 0 when it is gone.
void ThreadNameAndPriority(pid_t thread, QString* name, int* priority, bool* known);
