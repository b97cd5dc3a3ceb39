// The question is a call queued to the application object, which only the main thread's event loop
// runs; one question is outstanding at a time, so that a long freeze does not pile them up. Counting
// starts with the first answer (before it, the program is still starting), and after a report it
// waits for the main thread to answer again, so that one freeze gives one report.
#include "freeze_watchdog.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/exception_info.h"
#include "core/process_state.h"
#include "pipeline/dispatch.h"
#include "stack/thread_stacks.h"
#include "vigrunlog/VigrunExceptions.h"
#include "vigrunlog/VigrunLog.h"

namespace {

constexpr int kAskMs = 50;
constexpr int kRestMs = 6 * 50;

std::thread watchdog;
std::atomic<int> waitsOnPurpose{0};
std::mutex lock;  // guards the application's lifetime against a question being posted
std::condition_variable changed;
bool stopping = false;
bool applicationGone = false;
QCoreApplication* watched = nullptr;

struct Question {
  bool Answered = false;
};

// The application object is about to go: no question is posted to it from now on.
void ApplicationEnds() {
  std::lock_guard guard(lock);
  applicationGone = true;
}

// Posts a question to the main thread; false while there is no application to ask.
bool Ask(const std::shared_ptr<Question>& question) {
  std::lock_guard guard(lock);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || applicationGone) return false;
  if (app != watched) {
    watched = app;
    qAddPostRoutine(ApplicationEnds);
  }
  QMetaObject::invokeMethod(app, [question] {
    std::lock_guard answer(lock);
    question->Answered = true;
    changed.notify_all();
  }, Qt::QueuedConnection);
  return true;
}

// Waits up to `ms` for the question's answer or the end of watching.
bool WaitForAnswer(const std::shared_ptr<Question>& question, int ms) {
  std::unique_lock guard(lock);
  changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return question->Answered || stopping; });
  return question->Answered;
}

bool Rest(int ms) {
  std::unique_lock guard(lock);
  return !changed.wait_for(guard, std::chrono::milliseconds(ms), [] { return stopping; });
}

void ReportFreeze() {
  TVigrunProcessState& s = State();
  const pid_t main = s.MainThread;
  std::uintptr_t stackTop = 0;
  for (const TThreadEntry& t : s.Threads.Snapshot())
    if (t.Id == main) stackTop = t.StackTop;
  if (main == 0) return;
  // A main thread that cannot even take the capture's signal (stopped by a tracer, or in a wait
  // the kernel does not interrupt) is the most frozen of all: it is reported without its registers.
  TThreadCapture capture;
  if (stackTop == 0 || !CaptureThread(main, stackTop, 200, &capture)) capture = {};
  const std::uint64_t ip = capture.Context.Registers[kRegRip];
  const std::uint64_t sp = capture.Context.Registers[kRegRsp];
  TExceptNotifyParams p;
  p.Exception = DescribeException(std::make_exception_ptr(EFrozenApplication(s.Options.Texts[kTextFrozen].toStdString())));
  p.Address = reinterpret_cast<void*>(ip);
  p.Kind = TEntryKind::Freeze;
  p.Context = capture.Context;
  p.StackPosition = static_cast<std::uintptr_t>(sp);
  p.StackTop = stackTop;
  p.ThreadId = main;
  DispatchException(std::move(p));
}

void Watch(int timeoutMs) {
  std::shared_ptr<Question> pending;
  bool everAnswered = false;
  bool reported = false;
  int silentMs = 0;
  for (;;) {
    {
      std::lock_guard guard(lock);
      if (stopping) return;
    }
    if (!pending) {
      auto question = std::make_shared<Question>();
      if (!Ask(question)) {
        if (!Rest(kAskMs)) return;
        continue;
      }
      pending = question;
    }
    if (WaitForAnswer(pending, kAskMs)) {
      pending.reset();
      everAnswered = true;
      reported = false;
      silentMs = 0;
      if (!Rest(kRestMs)) return;
      continue;
    }
    if (!everAnswered || reported) continue;
    // A wait the program announced is no freeze; the silence is counted from its end.
    if (waitsOnPurpose.load() > 0) {
      silentMs = 0;
      continue;
    }
    silentMs += kAskMs;
    if (silentMs < timeoutMs) continue;
    ReportFreeze();
    reported = true;
    silentMs = 0;
  }
}

}  // namespace

void StartFreezeWatchdog(int timeoutSeconds) {
  if (watchdog.joinable() || timeoutSeconds <= 0) return;
  watchdog = std::thread(Watch, timeoutSeconds * 1000);
}

void StopFreezeWatchdog() {
  if (!watchdog.joinable()) return;
  {
    std::lock_guard guard(lock);
    stopping = true;
    changed.notify_all();
  }
  watchdog.join();
}

extern "C" void VigrunLog_MainThreadWaitsOnPurpose(bool waiting) {
  if (waiting)
    waitsOnPurpose.fetch_add(1);
  else if (waitsOnPurpose.fetch_sub(1) <= 0)
    waitsOnPurpose.fetch_add(1);  // an end without a start changes nothing
}
