// Two lock-free flags, so that the signal handler can read and claim them.
#include "fatal_report.h"

#include <atomic>

namespace {

std::atomic<bool> waitingForUser{false};
// 0 while the whole report is under way, 1 once it writes the log, 2 once the handler gave up on it.
std::atomic<int> logClaim{0};

}  // namespace

void FatalReportWaitsForUser(bool waiting) { waitingForUser = waiting; }

bool FatalReportIsWaitingForUser() { return waitingForUser.load(); }

bool ClaimLogForFatalReport() {
  int running = 0;
  return logClaim.compare_exchange_strong(running, 1);
}

bool ClaimLogForMinimalReport() {
  int running = 0;
  return logClaim.compare_exchange_strong(running, 2);
}
