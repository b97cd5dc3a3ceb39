// The pipeline runs in a thread of its own so that a failure deep in the failing thread's stack
// (little stack left, locks held) does not stop the report; what must happen in the failing
// thread comes back to it through the pending step, checked at least every 10 ms.
#include "dispatch.h"

#include <pthread.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QThread>
#include <chrono>
#include <thread>

#include "core/failing_thread.h"
#include "core/library_threads.h"
#include "core/process_state.h"
#include "pipeline/report_pipeline.h"

namespace {

struct HandlingThread {
  TExceptNotifyParams* Params;
  bool Answer = true;
  std::atomic<bool> Done{false};
};

void* RunHandlingThread(void* parameter) {
  auto* h = static_cast<HandlingThread*>(parameter);
  {
    std::lock_guard guard(State().ThreadFilterLock);
    State().ExcludedThreads.push_back(CurrentThreadId());
  }
  h->Answer = RunReportPipeline(*h->Params);
  {
    std::lock_guard guard(State().ThreadFilterLock);
    std::erase(State().ExcludedThreads, CurrentThreadId());
  }
  TPendingStep& p = State().Pending;
  std::lock_guard guard(p.Lock);
  h->Done = true;
  p.Changed.notify_all();
  return nullptr;
}

// While the main thread waits, its window keeps painting; what the user types or clicks is
// refused with a beep (the program is in no state to act on it) and a request to quit is dropped.
class RestrictedPumping : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress: case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick: case QEvent::KeyPress: case QEvent::KeyRelease:
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) QApplication::beep();
        return true;
      case QEvent::Quit:
        return true;
      default:
        return false;
    }
  }
};

bool InMainGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void PumpRestricted() {
  RestrictedPumping filter;
  QCoreApplication::instance()->installEventFilter(&filter);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::instance()->removeEventFilter(&filter);
}

// The failing thread's side: run pending steps until the handling thread is done.
void WaitForHandlingThread(HandlingThread& h) {
  TPendingStep& p = State().Pending;
  const bool pump = State().Options.PumpMessages && InMainGuiThread();
  for (;;) {
    std::function<void()>* step = nullptr;
    {
      std::unique_lock lock(p.Lock);
      p.Changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return p.Step || h.Done.load(); });
      if (h.Done && !p.Step) return;
      step = p.Step;
    }
    if (step) {
      try {
        (*step)();
      } catch (...) {
      }
      std::lock_guard lock(p.Lock);
      p.Step = nullptr;
      p.Changed.notify_all();
    } else if (pump) {
      PumpRestricted();
    }
  }
}

void StoreFailingClass(const TExceptNotifyParams& params) {
  TPerThreadState& t = ThisThread();
  const QByteArray name = params.Exception.ClassName.left(64).toUtf8();
  std::memset(t.ClassName, 0, sizeof t.ClassName);
  std::memcpy(t.ClassName, name.constData(), std::min<qsizetype>(name.size(), 64));
}

}  // namespace

bool DispatchException(TExceptNotifyParams params) {
  TVigrunProcessState& s = State();
  if (!s.Enabled || params.Exception.IsAbort()) return true;
  TPerThreadState& t = ThisThread();
  // A failure while this thread is already being reported is swallowed.
  if (t.InDispatcher) return false;
  std::unique_lock dispatcher(s.Dispatcher, std::defer_lock);
  if (params.Kind == TEntryKind::FatalSignal) {
    // The holder may be the failing thread itself, or a thread that waits for it: a fatal signal's
    // report goes on without the lock after a short wait.
    for (int tries = 0; tries < 50 && !dispatcher.try_lock(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } else {
    dispatcher.lock();
  }
  if (params.Exception.Message.startsWith(QLatin1String("[SafeCall Exception]: ")) && !s.Options.ReportSafeCall) return false;
  if (!s.Options.HandlerActive) return true;
  t.InDispatcher = true;
  if (params.ThreadId == 0) params.ThreadId = CurrentThreadId();
  if (!params.HandledByApplication) StoreFailingClass(params);

  bool answer = true;
  const bool direct = params.Kind == TEntryKind::Leak || params.Kind == TEntryKind::FatalSignal;
  if (direct) {
    MarkPipelineRunsHere(true);
    answer = RunReportPipeline(params);
    MarkPipelineRunsHere(false);
  } else {
    MarkFailingThread(true);
    HandlingThread h{&params};
    pthread_t thread;
    if (StartLibraryThread(&thread, RunHandlingThread, &h) == 0) {
      FailingThreadWaits(true);
      WaitForHandlingThread(h);
      FailingThreadWaits(false);
      pthread_join(thread, nullptr);
      answer = h.Answer;
    } else {
      // No thread can be started (resources exhausted): the failing thread runs the pipeline itself.
      MarkPipelineRunsHere(true);
      answer = RunReportPipeline(params);
      MarkPipelineRunsHere(false);
    }
    MarkFailingThread(false);
  }
  t.ContextValid = false;
  t.Object = nullptr;
  t.InDispatcher = false;
  return answer;
}
