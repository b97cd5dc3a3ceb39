// pthread_create and pthread_exit are exported from the executable, so every library of the
// process (the C++ run-time's std::thread, Qt's QThread) starts its threads through them.
#include "thread_tracking.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "core/library_threads.h"
#include "core/process_state.h"

namespace {

using ExitFunction = void (*)(void*);

struct ThreadStart {
  void* (*Routine)(void*);
  void* Parameter;
};

// Leaves the list when the thread ends, however it ends.
struct ListedThread {
  ListedThread() { TrackCurrentThread(false); }
  ~ListedThread() {
    State().Threads.Remove(CurrentThreadId());
    RemoveAlternateSignalStack();
  }
};

// The caller's routine and parameter are copied out and their heap copy freed before the routine
// runs, so the copy is never lost however the thread ends; ListedThread then lists the thread and
// takes it off the list again on return, on an exception and on the forced unwind of pthread_exit
// or cancellation.
void* StartWrapper(void* parameter) {
  const ThreadStart start = *static_cast<ThreadStart*>(parameter);
  delete static_cast<ThreadStart*>(parameter);
  ListedThread listed;
  try {
    return start.Routine(start.Parameter);
  } catch (abi::__forced_unwind&) {
    throw;  // pthread_exit and cancellation unwind through here and must go on
  } catch (...) {
    // Anything else that escapes the start routine is handed to ExceptionManager as an
    // exception_ptr, and the thread then ends normally with 1 as its result.
    const std::exception_ptr failure = std::current_exception();
    ExceptionManager(&failure, nullptr, 2, nullptr);
    return reinterpret_cast<void*>(1);
  }
}

}  // namespace

// Only the stack's top is kept in the entry: the low bound is read and dropped.
void TrackCurrentThread(bool main) {
  TThreadEntry entry;
  entry.Id = CurrentThreadId();
  entry.Handle = pthread_self();
  entry.Main = main;
  entry.Resumed = true;
  std::uintptr_t low = 0;
  CurrentStackBounds(&low, &entry.StackTop);
  State().Threads.Add(entry);
  InstallAlternateSignalStack();
}

// SYS_exit ends the calling thread only, not the process; no destructor or ListedThread runs, so
// the entry and the alternate stack are removed here first, and the loop covers a call that
// returns.
void EndCurrentThreadWithoutUnwinding(int code) {
  State().Threads.Remove(CurrentThreadId());
  RemoveAlternateSignalStack();
  for (;;) ::syscall(SYS_exit, code);
}

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* parameter) {
  // While interception is off or in a secondary module, threads start unwrapped and unlisted.
  if (!State().Enabled || State().Secondary) return RealThreadCreate()(thread, attributes, routine, parameter);
  auto* start = new ThreadStart{routine, parameter};
  const int result = RealThreadCreate()(thread, attributes, StartWrapper, start);
  // The wrapper never ran, so its start record is freed here; on success StartWrapper owns it.
  if (result != 0) delete start;
  return result;
}

extern "C" __attribute__((visibility("default"))) [[noreturn]] void pthread_exit(void* value) {
  static ExitFunction real = reinterpret_cast<ExitFunction>(::dlsym(RTLD_NEXT, "pthread_exit"));
  // The entry leaves the list before the real exit starts its forced unwind.
  VigrunLog_CallExitThread();
  real(value);
  __builtin_unreachable();
}

extern "C" void VigrunLog_CallCreateThread(std::uint32_t threadId, void* startRoutine, void* parameter) {
  TThreadEntry entry;
  entry.Id = static_cast<pid_t>(threadId);
  entry.StartRoutine = startRoutine;
  entry.Parameter = parameter;
  State().Threads.Add(entry);
}

extern "C" void VigrunLog_CallResumeThread(std::uint32_t threadId) {
  // Ignored while this thread is inside the pipeline.
  if (ThisThread().InPipeline) return;
  State().Threads.MarkResumed(static_cast<pid_t>(threadId));
}

extern "C" void VigrunLog_CallExitThread() { State().Threads.Remove(CurrentThreadId()); }
