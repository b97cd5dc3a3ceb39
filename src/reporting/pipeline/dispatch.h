// The dispatcher: one failure at a time, process-wide, handed to the handling thread while the
// failing thread waits and runs the steps that must run in it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "core/exception_info.h"
#include "report/report_data.h"

// How a failure reached the library.
enum class TEntryKind { LastChance = 0, Application = 1, OtherHook = 2, FatalSignal = 3, Freeze = 4, Leak = 5 };

// What the dispatcher hands to the pipeline.
struct TExceptNotifyParams {
  TExceptionInfo Exception;
  void* Address = nullptr;
  TEntryKind Kind = TEntryKind::Application;
  bool HandledByApplication = false;
  void* Module = nullptr;
  TVigrunCpuState Context;  // the registers at the raise, when known
  std::uintptr_t StackTop = 0, StackPosition = 0;
  pid_t ThreadId = 0;
  QString FormClass, FormText, ControlClass, ControlText;  // the focused window and control
  const TVigrunStackList* ReadyStack = nullptr;  // a call stack made beforehand (the leaks')
  bool QuietEvents = false;                      // no handler of the program is called
};

// Processes one failure; true when the caller's standard handling goes on.
bool DispatchException(TExceptNotifyParams params);

