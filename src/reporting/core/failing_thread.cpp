// Steps that must run in the failing thread (events, dialogs) reach it through the pending step,
// which the failing thread runs while it waits for the report.
#include "failing_thread.h"

#include <atomic>
#include <chrono>

#include "core/process_state.h"

namespace {

thread_local bool failingThread = false;
std::atomic<bool> failingThreadWaits{false};
thread_local bool runsPipelineItself = false;

}  // namespace

void MarkFailingThread(bool on) { failingThread = on; }

void MarkPipelineRunsHere(bool on) { runsPipelineItself = on; }

void FailingThreadWaits(bool on) { failingThreadWaits = on; }

bool InFailingThread() { return failingThread || runsPipelineItself; }

void RunInExceptionThread(const std::function<void()>& step) {
  if (State().Finalising) return;
  // Nobody waits to run it (no report is under way): the step runs where it is.
  if (InFailingThread() || !failingThreadWaits.load()) {
    try {
      step();
    } catch (...) {
    }
    return;
  }
  TPendingStep& p = State().Pending;
  std::function<void()> copy = step;
  std::unique_lock lock(p.Lock);
  p.Step = &copy;
  p.Changed.notify_all();
  while (p.Step) p.Changed.wait_for(lock, std::chrono::milliseconds(10));
}
