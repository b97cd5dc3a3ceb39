// pthread_create and pthread_exit are exported from the executable, so every library of the
// process (the C++ run-time's std::thread, Qt's QThread) starts its threads through them.
#include "thread_tracking.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "../pipeline/process_state.h"

namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using ExitFunction = void (*)(void*);

CreateFunction RealCreate() {
  static CreateFunction real = reinterpret_cast<CreateFunction>(::dlsym(RTLD_NEXT, "pthread_create"));
  return real;
}

struct ThreadStart {
  void* (*Routine)(void*);
  void* Parameter;
};

// A fatal signal's report (debug information, decoding, the log) runs on this stack: it is large,
// and a guard page below it turns an overflow into a fault instead of damage to the heap. Pages
// that are never touched cost nothing.
constexpr std::size_t kAlternateStackSize = 1024 * 1024;
constexpr std::size_t kGuardSize = 4096;

void RemoveAlternateSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE)) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  if (::sigaltstack(&off, nullptr) == 0) ::munmap(static_cast<char*>(current.ss_sp) - kGuardSize, current.ss_size + kGuardSize);
}

// Leaves the list when the thread ends, however it ends.
struct ListedThread {
  ListedThread() { TrackCurrentThread(false); }
  ~ListedThread() {
    State().Threads.Remove(CurrentThreadId());
    RemoveAlternateSignalStack();
  }
};

void* StartWrapper(void* parameter) {
  const ThreadStart start = *static_cast<ThreadStart*>(parameter);
  delete static_cast<ThreadStart*>(parameter);
  ListedThread listed;
  try {
    return start.Routine(start.Parameter);
  } catch (abi::__forced_unwind&) {
    throw;  // pthread_exit and cancellation unwind through here and must go on
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    ExceptionManager(&failure, nullptr, 2, nullptr);
    return reinterpret_cast<void*>(1);
  }
}

}  // namespace

void InstallAlternateSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  void* area = ::mmap(nullptr, kAlternateStackSize + kGuardSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return;
  ::mprotect(area, kGuardSize, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(area) + kGuardSize;
  stack.ss_size = kAlternateStackSize;
  if (::sigaltstack(&stack, nullptr) != 0) ::munmap(area, kAlternateStackSize + kGuardSize);
}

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

namespace {

void* StartLibraryWrapper(void* parameter) {
  const ThreadStart start = *static_cast<ThreadStart*>(parameter);
  delete static_cast<ThreadStart*>(parameter);
  InstallAlternateSignalStack();
  void* result = start.Routine(start.Parameter);
  RemoveAlternateSignalStack();
  return result;
}

}  // namespace

int StartLibraryThread(pthread_t* thread, void* (*routine)(void*), void* parameter) {
  auto* start = new ThreadStart{routine, parameter};
  const int result = RealCreate()(thread, nullptr, StartLibraryWrapper, start);
  if (result != 0) delete start;
  return result;
}

void EndCurrentThreadWithoutUnwinding(int code) {
  State().Threads.Remove(CurrentThreadId());
  RemoveAlternateSignalStack();
  for (;;) ::syscall(SYS_exit, code);
}

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* parameter) {
  if (!State().Enabled || State().Secondary) return RealCreate()(thread, attributes, routine, parameter);
  auto* start = new ThreadStart{routine, parameter};
  const int result = RealCreate()(thread, attributes, StartWrapper, start);
  if (result != 0) delete start;
  return result;
}

extern "C" __attribute__((visibility("default"))) [[noreturn]] void pthread_exit(void* value) {
  static ExitFunction real = reinterpret_cast<ExitFunction>(::dlsym(RTLD_NEXT, "pthread_exit"));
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
  if (ThisThread().InPipeline) return;
  State().Threads.MarkResumed(static_cast<pid_t>(threadId));
}

extern "C" void VigrunLog_CallExitThread() { State().Threads.Remove(CurrentThreadId()); }
