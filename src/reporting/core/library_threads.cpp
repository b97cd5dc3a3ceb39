// The library's own threads and the alternate signal stacks every thread it knows gets, so that a
// stack overflow is still reported.
#include "library_threads.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>

#include <cstddef>

namespace {

// A fatal signal's report (debug information, decoding, the log) runs on this stack: it is large,
// and a guard page below it turns an overflow into a fault instead of damage to the heap. Pages
// that are never touched cost nothing.
constexpr std::size_t kAlternateStackSize = 1024 * 1024;
constexpr std::size_t kGuardSize = 4096;

struct ThreadStart {
  void* (*Routine)(void*);
  void* Parameter;
};

void* StartLibraryWrapper(void* parameter) {
  const ThreadStart start = *static_cast<ThreadStart*>(parameter);
  delete static_cast<ThreadStart*>(parameter);
  InstallAlternateSignalStack();
  void* result = start.Routine(start.Parameter);
  RemoveAlternateSignalStack();
  return result;
}

}  // namespace

CreateThreadFunction RealThreadCreate() {
  static CreateThreadFunction real = reinterpret_cast<CreateThreadFunction>(::dlsym(RTLD_NEXT, "pthread_create"));
  return real;
}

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

void RemoveAlternateSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE)) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  if (::sigaltstack(&off, nullptr) == 0) ::munmap(static_cast<char*>(current.ss_sp) - kGuardSize, current.ss_size + kGuardSize);
}

int StartLibraryThread(pthread_t* thread, void* (*routine)(void*), void* parameter) {
  auto* start = new ThreadStart{routine, parameter};
  const int result = RealThreadCreate()(thread, nullptr, StartLibraryWrapper, start);
  if (result != 0) delete start;
  return result;
}
