// Every step first sets the section number, so that a failure of the library itself names where
// it happened; such a failure ends the pipeline quietly and the program goes on.
#include "report_pipeline.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <map>

#include "core/events.h"
#include "core/failing_thread.h"
#include "core/failures.h"
#include "core/fatal_report.h"
#include "core/process_state.h"
#include "delivery/png_writer.h"
#include "delivery/screenshot.h"
#include "dialogs/dialog_helper.h"
#include "dialogs/message_box.h"
#include "dialogs/notification.h"
#include "options/data_block.h"
#include "pipeline/bug_identifier.h"
#include "pipeline/class_filters.h"
#include "pipeline/must_send.h"
#include "pipeline/repeated_crash.h"
#include "pipeline/report_values.h"
#include "pipeline/send_step.h"
#include "pipeline/stack_collection.h"
#include "pipeline/terminate_restart.h"
#include "report/attachment_names.h"
#include "report/formats.h"
#include "report/log_file.h"
#include "report/report_builder.h"
#include "report/text_1252.h"
#include "report/variables.h"
#include "stack/modules.h"
#include "system/processes.h"
#include "system/system_values.h"

namespace {

void Section(int number) { State().PipelineSection = number; }

void* ModuleBase(const void* address) {
  void* base = nullptr;
  return FindLoadedModule(address, &base, nullptr) ? base : nullptr;
}

void* OwnModuleBase() { return ModuleBase(reinterpret_cast<const void*>(&RunReportPipeline)); }

// The options of the module in charge: its own block when it is another module carrying the library.
const TVigrunModuleOptionsEx& OptionsOfModule(void* module) {
  TVigrunProcessState& s = State();
  if (!module || module == OwnModuleBase()) return s.Options;
  static std::map<void*, TVigrunModuleOptionsEx> loaded;
  if (auto found = loaded.find(module); found != loaded.end()) return found->second;
  QString path;
  if (!FindLoadedModule(module, nullptr, &path) || path.isEmpty()) return s.Options;
  void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return s.Options;
  auto block = reinterpret_cast<decltype(&VigrunLog_DataBlock)>(::dlsym(handle, "VigrunLog_DataBlock"));
  ::dlclose(handle);
  if (!block || block == &VigrunLog_DataBlock) return s.Options;
  std::size_t size = 0;
  const unsigned char* bytes = block(&size);
  try {
    return loaded.emplace(module, DecodeDataBlock(QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size))))
        .first->second;
  } catch (const std::exception&) {
    return s.Options;
  }
}

bool ConsoleProgram() { return qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr; }

void WriteToStandardOutput(const QString& text) {
  const QByteArray bytes = ToCp1252(text);
  // Another thread may hold the stream (the failing one, or one that sleeps holding it): waiting
  // for it would hang the report, so the bytes then go to the descriptor itself.
  if (ftrylockfile(stdout) == 0) {
    fwrite_unlocked(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    fflush_unlocked(stdout);
    funlockfile(stdout);
    return;
  }
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += n;
  }
}

TVigrunVariables VariablesFor(const TExceptNotifyParams& p) {
  const TModuleNames main = MainModule();
  const TModuleNames failing = ModuleAt(p.Address);
  TVigrunVariables v;
  v.BugReport = State().BugReport;
  v.ExceptModuleDesc = failing.Description;
  v.ExceptModuleName = failing.FileName();
  v.ExceptModuleVer = failing.Version;
  v.ExceptMsg = State().LastExceptionMessage;
  v.MainModuleDesc = main.Description;
  v.MainModuleName = main.FileName();
  v.MainModuleVer = main.Version;
  return v;
}

bool InGuiThread() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

// The dialog of the chosen type, in the failing thread. A failing thread that is not the GUI thread
// gets the message box, shown by the GUI thread without waiting for it (the GUI thread may itself
// be waiting for this report).
TVigrunDialogResult ShowDialog(int type, const TVigrunModuleOptions& o, const TVigrunDialogContext& context) {
  TVigrunDialogResult result;
  bool shown = true;
  RunInExceptionThread([&] {
    if (type == 1 || !InGuiThread()) {
      shown = ShowErrorMessageBox(o.Texts[3], context.Message);
      result.Shown = shown;
      // The box offers no choice: sending and the picture stay as configured.
      result.Send = true;
      result.Screenshot = true;
      return;
    }
    result = RunNotification(type, o, context, &RequestTerminate);
  });
  if (!shown) ReportActionFailure(eeShowError, QStringLiteral("General 'GUI' error."));
  return result;
}

void LogStep(const QString& report, const QString& bugId, const TVigrunModuleOptions& o) {
  for (;;) {
    if (!FireActionNotify(atSavingLogFile, true)) return;
    QString error;
    if (WriteReportToLog(report, bugId, o, &error)) {
      FireActionNotify(atSavedLogFile, true);
      return;
    }
    ReportActionFailure(eeLogError, QStringLiteral("[Log] %1").arg(error));
    if (!FireErrorNotify(atSavedLogFile, false)) return;
  }
}

bool Pipeline(TExceptNotifyParams& p) {
  TVigrunProcessState& s = State();
  const QDateTime now = QDateTime::currentDateTime();

  Section(1);
  const std::vector<TThreadEntry> threads = s.Threads.Snapshot();
  s.Stack = {};
  s.Record = {};
  s.Record.ExceptionObject = &p.Exception.Pointer;
  s.Record.ExceptionAddress = p.Address;
  s.Record.ThreadID = static_cast<std::uint32_t>(p.ThreadId);

  Section(101);
  void* module = ModuleBase(p.Address);
  if (!module) module = p.Module;
  if (!module || s.Options.MainModuleInCharge) module = OwnModuleBase();
  Section(104);
  TVigrunModuleOptionsEx options = OptionsOfModule(module);
  const TVigrunModuleOptionsEx& o = options;
  SetFailingModuleEvents(module == OwnModuleBase() ? nullptr : module);
  s.Record.CurrentModuleOptions = &options;

  Section(2);
  s.CustomErrorMessage.clear();
  TFilterDecision decision;
  decision.DialogType = o.DialogType;
  if (p.Kind != TEntryKind::Freeze && p.Kind != TEntryKind::Leak) decision = MatchClassFilters(o, p.Exception, p.HandledByApplication);
  Section(201);
  if (!decision.Message.isEmpty()) s.CustomErrorMessage = decision.Message;

  Section(3);
  if (decision.Handler == TVigrunHandlerType::Standard) return true;
  if (decision.Handler == TVigrunHandlerType::None) return false;

  Section(4);
  RefreshModules(s.Modules);
  TCollectedStacks collected;
  if (p.ReadyStack) {
    s.Stack = *p.ReadyStack;
    for (TVigrunStackEntry& e : s.Stack.Entries) e.Module = ModuleOf(s.Modules, e.Address);
  } else {
    collected = CollectStacks(p, o, threads, s.Modules, s.Stack);
  }
  const TModuleNames main = MainModule();
  const TModuleNames failing = ModuleAt(p.Address);
  const int dialog = decision.DialogType;
  // After a fatal signal the program's own GUI cannot be trusted, a frozen main thread cannot show
  // anything, and a memory failure is met inside a free (or after the program's GUI has gone): the
  // dialog helper shows the dialog.
  const bool helperDialog = p.Kind == TEntryKind::FatalSignal || p.Kind == TEntryKind::Freeze || p.Kind == TEntryKind::Leak;
  const bool console = p.Kind == TEntryKind::Leak ? !s.WindowProgram && ConsoleProgram() : ConsoleProgram();
  const QString bugId = BugIdentifier(main.FileName(), main.Version, failing.FileName(), failing.Version,
                                      p.Exception.Valid ? p.Exception.ClassName : QString(), s.Stack,
                                      static_cast<std::uint32_t>(p.ThreadId));

  Section(5);
  TVigrunProcessesList processes;
  if (o.AddModulesAndProcesses) processes = ReadProcesses();
  Section(6);
  s.Handle = true;
  const QString message = ReportMessage(p.Exception.Message, p.Exception.Valid);
  Section(702);
  TVigrunReportData data;
  FillReportValues(data, p, now, message, bugId);
  // The matched filter's own message is noted beside the exception's.
  data.Items[kItemNote] = s.CustomErrorMessage;
  FillSystemValues(data);
  data.Stack = s.Stack;
  data.Modules = s.Modules;
  data.Processes = std::move(processes);
  data.Cpu = collected.Cpu;
  data.Assembler = collected.Assembler;
  QString report = BuildReport(data, o);
  s.BugReport = report;
  Section(703);
  s.Record.CallStack = &s.Stack;
  s.Record.ModulesList = &s.Modules;
  s.Record.BugReport = &s.BugReport;
  Section(704);
  const bool duplicate = o.DetectDuplicates && o.WriteLogFile && IsDuplicate(bugId, o);

  // A dialog is about to cover the screen: a minimised window comes back first.
  if (dialog > 0 && !console && !helperDialog) RunInExceptionThread(RestoreMinimisedWindows);
  Section(8);
  if (FireExceptionNotify(p.HandledByApplication, true)) {
    // The screen as the user saw it, before a dialog covers it; the GUI thread alone can take it.
    QImage screen;
    if (o.AttachScreenshot && MustSendReport(o, duplicate, false, true) && !helperDialog)
      RunInExceptionThread([&screen] {
        if (InGuiThread()) screen = CaptureScreen();
      });
    NoteCrashTime(s.RepeatCrashTimes, now, o);
    const QStringList custom = FireCustomDataRequest();
    int inserted = 0;
    if (!custom.isEmpty() && o.InsertCustomData) report = InsertSection(report, o.Texts[91], custom, false, inserted++, o);
    s.BugReport = report;
    Section(9);
    ++s.ExceptionCount;
    Section(10);
    s.LastExceptionMessage = message;

    Section(11);
    const QString shown = s.CustomErrorMessage.isEmpty() ? s.LastExceptionMessage : s.CustomErrorMessage;
    TVigrunDialogResult chosen;
    chosen.ReproduceText = o.ReproduceText;
    chosen.Screenshot = true;  // unless a dialog's box says otherwise
    if (dialog > 0) {
      Section(12);
      if (FireActionNotify(atShowingDialog, true)) {
        if (console) {
          WriteToStandardOutput(s.BugReport);
        } else {
          TVigrunDialogContext context;
          context.Message = shown;
          context.Report = s.BugReport;
          context.CanSend = MustSendReport(o, duplicate, false, true);
          context.ShowTerminate = o.TerminateButtonAction != TVigrunActionType::None && s.ExceptionCount > o.TerminateButtonAfter;
          context.TerminateRestarts = o.TerminateButtonAction == TVigrunActionType::Restart;
          context.Screenshots = o.AttachScreenshot;
          context.WillBeKept = !duplicate && (o.WriteLogFile || context.CanSend);
          if (helperDialog) {
            // The user takes the time they need: the report's time-out waits meanwhile.
            FatalReportWaitsForUser(true);
            chosen = RunDialogHelper(dialog, o, context);
            FatalReportWaitsForUser(false);
          } else {
            chosen = ShowDialog(dialog, o, context);
          }
          // The address the user gave goes into the report.
          if (!chosen.Email.isEmpty()) {
            options.UserEmail = chosen.Email;
            report = TLogFile::SetItem(report, QStringLiteral("3.3"), chosen.Email);
          }
        }
      }
      Section(14);
      FireActionNotify(atShowedDialog, true);
    } else if (console) {
      WriteToStandardOutput(shown + QStringLiteral("\r\n"));
    }

    Section(15);
    if (!chosen.ReproduceText.isEmpty() && o.InsertReproduceText)
      report = InsertSection(report, o.Texts[123], {chosen.ReproduceText}, true, inserted++, o);
    s.BugReport = report;
    if (o.DeleteLogOnVersionChange && o.WriteLogFile) {
      const QString path = LogFilePath(o);
      const TLogLock lock(path);
      TLogFile log(path);
      if (log.Count() > 0 && TLogFile::Item(log.Reports().last(), QStringLiteral("1.3")) != data.Items[kItemAppVersion])
        TLogFile::Delete(log.FileName());
    }
    // After a fatal signal the log gets one report: this one, unless the minimal one came first.
    if (o.WriteLogFile && (p.Kind != TEntryKind::FatalSignal || ClaimLogForFatalReport())) {
      if (duplicate)
        WriteReportToLog(report, bugId, o, nullptr);
      else
        LogStep(report, bugId, o);
    }
    Section(16);
    bool inBackground = false;
    if (MustSendReport(o, duplicate, dialog > 0 && chosen.Shown, chosen.Send)) {
      TSendRequest request;
      if (!screen.isNull() && chosen.Screenshot) {
        request.Folder = MakePrivateTemporaryFolder();
        const QString picture = request.Folder + QLatin1Char('/') + QLatin1String(kScreenshotFileName);
        if (!request.Folder.isEmpty() && WritePng(screen, picture)) request.Screenshot = picture;
      }
      request.Report = report;
      request.LogFile = LogFilePath(o);
      request.Time = now;
      request.Variables = VariablesFor(p);
      request.BugIdentifier = bugId;
      request.ExceptionClass = data.Items[kItemType];
      request.ExceptionMessage = message;
      request.Version = data.Items[kItemAppVersion];
      request.OsType = data.Items[kItemOsType];
      request.OsBuild = data.Items[kItemOsBuild];
      request.ReproduceText = chosen.ReproduceText;
      inBackground = SendStep(o, request, o.ShowSendProgress && data.WindowProgram && !helperDialog, !helperDialog);
    }
    if (!inBackground && RepeatedCrash(s.RepeatCrashTimes, o)) RequestTerminate(o.RepeatCrashAction);
  }

  Section(17);
  if (decision.Action != TVigrunActionType::None && !s.TerminateRequested) RequestTerminate(decision.Action);
  ProcessTerminateRequest();
  Section(18);
  return o.CallStandardHandler;
}

}  // namespace

QString LogFilePath(const TVigrunModuleOptions& o) {
  TExceptNotifyParams none;
  QString path = ExpandVariables(o.LogFileName, VariablesFor(none));
  if (QFileInfo(path).isRelative())
    path = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + QLatin1Char('/') + path;
  const QFileInfo file(path);
  const bool folderReady = MakePrivateFolders(file.absolutePath()) && QFileInfo(file.absolutePath()).isWritable();
  const bool fileReady = !file.exists() || (file.isFile() && file.isReadable() && file.isWritable());
  if (folderReady && fileReady) return file.absoluteFilePath();
  const QString executable = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).completeBaseName();
  const QString folder = UserDataFolder() + QStringLiteral("/VigrunLog/") + executable;
  MakePrivateFolders(folder);
  // Made by an older version with the default mode: the library's own folders are narrowed.
  QFile::setPermissions(UserDataFolder() + QStringLiteral("/VigrunLog"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return folder + QLatin1Char('/') + file.fileName();
}

bool IsDuplicate(const QString& bugId, const TVigrunModuleOptions& o) {
  return TLogFile(LogFilePath(o)).Find(QStringLiteral("2.7"), bugId) >= 0;
}

bool WriteReportToLog(const QString& report, const QString& bugId, const TVigrunModuleOptions& o, QString* error) {
  QString ignored;
  if (!error) error = &ignored;
  const QString path = LogFilePath(o);
  // Other processes of this user may be writing their reports into the same log right now.
  const TLogLock lock(path);
  if (!lock.Held()) {
    *error = lock.Error();
    return false;
  }
  TLogFile log(path);
  if (!log.Readable()) {
    *error = QStringLiteral("Cannot read \"%1\".").arg(log.FileName());
    return false;
  }
  const int stored = o.DetectDuplicates ? log.Find(QStringLiteral("2.7"), bugId) : -1;
  if (stored >= 0) {
    // The same failure again: its stored report counts it instead of a new one.
    bool numeric = false;
    const int count = TLogFile::Item(log.Reports()[stored], QStringLiteral("2.8")).trimmed().toInt(&numeric);
    log.Replace(stored, TLogFile::SetItem(log.Reports()[stored], QStringLiteral("2.8"), QString::number((numeric ? count : 1) + 1)));
  } else {
    log.Add(report, o.MaxReports);
  }
  return log.Save(error);
}

bool RunReportPipeline(TExceptNotifyParams& params) {
  TPerThreadState& t = ThisThread();
  t.InPipeline = true;
  QuietEvents(params.QuietEvents);
  bool answer = false;
  try {
    answer = Pipeline(params);
  } catch (const std::exception& e) {
    ReportInternalError(State().PipelineSection, ShortClassName(typeid(e)), QString::fromUtf8(e.what()));
  } catch (...) {
    ReportInternalError(State().PipelineSection, QStringLiteral("Unknown exception type"), QString());
  }
  QuietEvents(false);
  t.InPipeline = false;
  return answer;
}
