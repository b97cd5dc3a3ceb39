// exit() is taken over to note the call and then passed on. The C library's own start-up calls
// its exit directly when main returns, without passing here, which is how the two ends differ.
#include "program_end.h"

#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<bool> exitCalled{false};
}

bool EndedByExitCall() { return exitCalled.load(); }

extern "C" __attribute__((visibility("default"), noreturn)) void exit(int status) {
  exitCalled.store(true);
  using Exit = void (*)(int);
  static const Exit next = reinterpret_cast<Exit>(::dlsym(RTLD_NEXT, "exit"));
  next(status);
  __builtin_unreachable();
}
