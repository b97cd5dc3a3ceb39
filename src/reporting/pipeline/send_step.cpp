// A send thread keeps copies of everything it uses: the pipeline that started it goes on and ends.
#include "send_step.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/failing_thread.h"
#include "core/process_state.h"
#include "dialogs/message_box.h"
#include "dialogs/send_progress.h"
#include "pipeline/dispatch.h"
#include "pipeline/repeated_crash.h"
#include "pipeline/terminate_restart.h"

namespace {

std::mutex sendsLock;
std::condition_variable sendsDone;
int runningSends = 0;

// The clipboard belongs to the GUI thread, which takes the copy when it next runs its loop.
void CopyLater(const QString& report) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    QMetaObject::invokeMethod(app, [report] { QApplication::clipboard()->setText(report); }, Qt::QueuedConnection);
}

void Send(const TVigrunModuleOptionsEx& o, TSendRequest request, bool showProgress, bool showResult, bool inBackground) {
  TVigrunSendProgress progress(o);
  if (showProgress) {
    progress.Open();
    request.Progress = &progress;
  }
  if (showResult) {
    const QString caption = o.Texts[kTextInformationCaption], sent = o.Texts[kTextSendSucceeded], failed = o.Texts[kTextSendFailed];
    // Inline, the failing thread tells the result as it showed the dialog; a send thread hands it
    // to the GUI thread.
    request.ShowResult = [=](bool ok) {
      if (inBackground)
        ShowResultMessageBox(ok, caption, ok ? sent : failed);
      else
        RunInExceptionThread([&] { ShowResultMessageBox(ok, caption, ok ? sent : failed); });
    };
  }
  request.CopyReport = [report = request.Report] { CopyLater(report); };
  SendReport(o, request);
  progress.Close();
  if (!request.Screenshot.isEmpty()) QFile::remove(request.Screenshot);
}

}  // namespace

bool SendStep(const TVigrunModuleOptionsEx& o, TSendRequest request, bool showProgress, bool showResult) {
  if (!o.SendInBackground) {
    Send(o, request, showProgress, showResult, false);
    return false;
  }
  {
    std::lock_guard count(sendsLock);
    ++runningSends;
  }
  // The failure's record points into the pipeline (its options, the exception on the failing
  // thread's stack), which is gone by the time the send's events fire: the send takes copies.
  const TVigrunProcessState& s = State();
  std::exception_ptr failure = s.Record.ExceptionObject ? *s.Record.ExceptionObject : std::exception_ptr();
  std::thread([options = TVigrunModuleOptionsEx(o), request, showProgress, showResult, failure, address = s.Record.ExceptionAddress, thread = s.Record.ThreadID,
               stack = s.Stack, modules = s.Modules, report = s.BugReport]() mutable {
    {
      std::lock_guard dispatcher(State().Dispatcher);
      TVigrunExceptionRecord& record = State().Record;
      record = {};
      record.ExceptionObject = &failure;
      record.ExceptionAddress = address;
      record.ThreadID = thread;
      record.CallStack = &stack;
      record.ModulesList = &modules;
      record.BugReport = &report;
      record.CurrentModuleOptions = &options;
      Send(options, request, showProgress, showResult, true);
      if (RepeatedCrash(State().RepeatCrashTimes, options) && RequestTerminate(options.RepeatCrashAction)) ProcessTerminateRequest();
      record = {};
    }
    std::lock_guard count(sendsLock);
    --runningSends;
    sendsDone.notify_all();
  }).detach();
  return true;
}

void WaitForBackgroundSends(int ms) {
  std::unique_lock count(sendsLock);
  sendsDone.wait_for(count, std::chrono::milliseconds(ms), [] { return runningSends == 0; });
}
