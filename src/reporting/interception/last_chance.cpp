// The C++ run-time calls std::terminate without unwinding when no handler catches an exception,
// so the throwing thread's stack is still whole here.
#include "last_chance.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/process_state.h"
#include "interception/thread_tracking.h"
#include "vigrunlog/VigrunLog.h"

namespace {

std::terminate_handler previousHandler = nullptr;

[[noreturn]] void LastChance() {
  static thread_local bool inside = false;
  const std::exception_ptr failure = std::current_exception();
  if (inside || !failure) {
    // Not an exception (a plain terminate call): the standard ending, which raises SIGABRT.
    std::set_terminate(previousHandler);
    std::abort();
  }
  inside = true;
  ExceptionManager(&failure, nullptr, 0, nullptr);
  std::fflush(nullptr);
  if (CurrentThreadId() == State().MainThread) ::_exit(1);
  // A worker can neither go on nor return through the frames that refused the exception, and an
  // unwinding end (pthread_exit) would meet the same refusal: it ends at once with exit code 1,
  // and the threads that wait for it (a join at the program's end) go on.
  EndCurrentThreadWithoutUnwinding(1);
}

}  // namespace

void InstallLastChanceHandler() { previousHandler = std::set_terminate(LastChance); }
