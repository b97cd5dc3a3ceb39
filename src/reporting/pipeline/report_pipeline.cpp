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
      shown = ShowErrorMessageBox(o.Texts[kTextDialogCaption], context.Message);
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

// One failure on its way through the pipeline: each step is a method, and what an early step learns
// (the options in charge, the filter's decision, the report) is kept for the later ones.
class TPipelineRun {
 public:
  explicit TPipelineRun(TExceptNotifyParams& p) : p_(p), s_(State()), now_(QDateTime::currentDateTime()) {}

  bool Run() {
    NoteTheFailure();
    LoadOptionsOfModuleInCharge();
    MatchClassFilter();
    Section(3);
    if (decision_.Handler == TVigrunHandlerType::Standard) return true;
    if (decision_.Handler == TVigrunHandlerType::None) return false;
    CollectTheStacks();
    ChooseWhereToShow();
    IdentifyTheBug();
    BuildTheReport();
    FindDuplicate();
    // A dialog is about to cover the screen: a minimised window comes back first.
    if (dialog_ > 0 && !console_ && !helperDialog_) RunInExceptionThread(RestoreMinimisedWindows);
    Section(8);
    if (FireExceptionNotify(p_.HandledByApplication, true)) ReportTheFailure();
    EndAsTheFilterAsks();
    Section(18);
    return options_.CallStandardHandler;
  }

 private:
  // What the events and handlers see of this failure.
  void NoteTheFailure() {
    Section(1);
    threads_ = s_.Threads.Snapshot();
    s_.Stack = {};
    s_.Record = {};
    s_.Record.ExceptionObject = &p_.Exception.Pointer;
    s_.Record.ExceptionAddress = p_.Address;
    s_.Record.ThreadID = static_cast<std::uint32_t>(p_.ThreadId);
  }

  void LoadOptionsOfModuleInCharge() {
    Section(101);
    void* module = ModuleBase(p_.Address);
    if (!module) module = p_.Module;
    if (!module || s_.Options.MainModuleInCharge) module = OwnModuleBase();
    Section(104);
    options_ = OptionsOfModule(module);
    SetFailingModuleEvents(module == OwnModuleBase() ? nullptr : module);
    s_.Record.CurrentModuleOptions = &options_;
  }

  void MatchClassFilter() {
    Section(2);
    s_.CustomErrorMessage.clear();
    decision_.DialogType = options_.DialogType;
    if (p_.Kind != TEntryKind::Freeze && p_.Kind != TEntryKind::Leak)
      decision_ = MatchClassFilters(options_, p_.Exception, p_.HandledByApplication);
    Section(201);
    if (!decision_.Message.isEmpty()) s_.CustomErrorMessage = decision_.Message;
  }

  void CollectTheStacks() {
    Section(4);
    RefreshModules(s_.Modules);
    if (p_.ReadyStack) {
      s_.Stack = *p_.ReadyStack;
      for (TVigrunStackEntry& e : s_.Stack.Entries) e.Module = ModuleOf(s_.Modules, e.Address);
    } else {
      collected_ = CollectStacks(p_, options_, threads_, s_.Modules, s_.Stack);
    }
  }

  void ChooseWhereToShow() {
    dialog_ = decision_.DialogType;
    // After a fatal signal the program's own GUI cannot be trusted, a frozen main thread cannot show
    // anything, and a memory failure is met inside a free (or after the program's GUI has gone): the
    // dialog helper shows the dialog.
    helperDialog_ = p_.Kind == TEntryKind::FatalSignal || p_.Kind == TEntryKind::Freeze || p_.Kind == TEntryKind::Leak;
    console_ = p_.Kind == TEntryKind::Leak ? !s_.WindowProgram && ConsoleProgram() : ConsoleProgram();
  }

  void IdentifyTheBug() {
    const TModuleNames main = MainModule();
    const TModuleNames failing = ModuleAt(p_.Address);
    bugId_ = BugIdentifier(main.FileName(), main.Version, failing.FileName(), failing.Version,
                           p_.Exception.Valid ? p_.Exception.ClassName : QString(), s_.Stack,
                           static_cast<std::uint32_t>(p_.ThreadId));
  }

  void BuildTheReport() {
    Section(5);
    TVigrunProcessesList processes;
    if (options_.AddModulesAndProcesses) processes = ReadProcesses();
    Section(6);
    s_.Handle = true;
    message_ = ReportMessage(p_.Exception.Message, p_.Exception.Valid);
    Section(702);
    FillReportValues(data_, p_, now_, message_, bugId_);
    // The matched filter's own message is noted beside the exception's.
    data_.Items[kItemNote] = s_.CustomErrorMessage;
    FillSystemValues(data_);
    data_.Stack = s_.Stack;
    data_.Modules = s_.Modules;
    data_.Processes = std::move(processes);
    data_.Cpu = collected_.Cpu;
    data_.Assembler = collected_.Assembler;
    report_ = BuildReport(data_, options_);
    s_.BugReport = report_;
    Section(703);
    s_.Record.CallStack = &s_.Stack;
    s_.Record.ModulesList = &s_.Modules;
    s_.Record.BugReport = &s_.BugReport;
  }

  void FindDuplicate() {
    Section(704);
    duplicate_ = options_.DetectDuplicates && options_.WriteLogFile && IsDuplicate(bugId_, options_);
  }

  // What follows the notify event when it kept the handle flag: dialog, log, sending.
  void ReportTheFailure() {
    CaptureScreenBeforeDialog();
    NoteCrashTime(s_.RepeatCrashTimes, now_, options_);
    InsertCustomData();
    CountTheFailure();
    ShowTheDialog();
    Section(15);
    InsertReproduceText();
    DeleteLogOfAnotherVersion();
    WriteToLog();
    const bool inBackground = SendTheReport();
    if (!inBackground && RepeatedCrash(s_.RepeatCrashTimes, options_)) RequestTerminate(options_.RepeatCrashAction);
  }

  // The screen as the user saw it, before a dialog covers it; the GUI thread alone can take it.
  void CaptureScreenBeforeDialog() {
    if (options_.AttachScreenshot && MustSendReport(options_, duplicate_, false, true) && !helperDialog_)
      RunInExceptionThread([this] {
        if (InGuiThread()) screen_ = CaptureScreen();
      });
  }

  void InsertCustomData() {
    const QStringList custom = FireCustomDataRequest();
    if (!custom.isEmpty() && options_.InsertCustomData)
      report_ = InsertSection(report_, options_.Texts[kTextCustomInformation], custom, false, inserted_++, options_);
    s_.BugReport = report_;
  }

  void CountTheFailure() {
    Section(9);
    ++s_.ExceptionCount;
    Section(10);
    s_.LastExceptionMessage = message_;
  }

  void ShowTheDialog() {
    Section(11);
    const QString shown = s_.CustomErrorMessage.isEmpty() ? s_.LastExceptionMessage : s_.CustomErrorMessage;
    chosen_.ReproduceText = options_.ReproduceText;
    chosen_.Screenshot = true;  // unless a dialog's box says otherwise
    if (dialog_ > 0) {
      Section(12);
      if (FireActionNotify(atShowingDialog, true)) {
        if (console_)
          WriteToStandardOutput(s_.BugReport);
        else
          AskTheUser(shown);
      }
      Section(14);
      FireActionNotify(atShowedDialog, true);
    } else if (console_) {
      WriteToStandardOutput(shown + QStringLiteral("\r\n"));
    }
  }

  void AskTheUser(const QString& shown) {
    TVigrunDialogContext context;
    context.Message = shown;
    context.Report = s_.BugReport;
    context.CanSend = MustSendReport(options_, duplicate_, false, true);
    context.ShowTerminate = options_.TerminateButtonAction != TVigrunActionType::None && s_.ExceptionCount > options_.TerminateButtonAfter;
    context.TerminateRestarts = options_.TerminateButtonAction == TVigrunActionType::Restart;
    context.Screenshots = options_.AttachScreenshot;
    context.WillBeKept = !duplicate_ && (options_.WriteLogFile || context.CanSend);
    if (helperDialog_) {
      // The user takes the time they need: the report's time-out waits meanwhile.
      FatalReportWaitsForUser(true);
      chosen_ = RunDialogHelper(dialog_, options_, context);
      FatalReportWaitsForUser(false);
    } else {
      chosen_ = ShowDialog(dialog_, options_, context);
    }
    // The address the user gave goes into the report.
    if (!chosen_.Email.isEmpty()) {
      options_.UserEmail = chosen_.Email;
      report_ = TLogFile::SetItem(report_, QLatin1String(kItemKeyUserEmail), chosen_.Email);
    }
  }

  void InsertReproduceText() {
    if (!chosen_.ReproduceText.isEmpty() && options_.InsertReproduceText)
      report_ = InsertSection(report_, options_.Texts[kTextRequestSection], {chosen_.ReproduceText}, true, inserted_++, options_);
    s_.BugReport = report_;
  }

  void DeleteLogOfAnotherVersion() {
    if (!options_.DeleteLogOnVersionChange || !options_.WriteLogFile) return;
    const QString path = LogFilePath(options_);
    const TLogLock lock(path);
    TLogFile log(path);
    if (log.Count() > 0 && TLogFile::Item(log.Reports().last(), QLatin1String(kItemKeyAppVersion)) != data_.Items[kItemAppVersion])
      TLogFile::Delete(log.FileName());
  }

  void WriteToLog() {
    // After a fatal signal the log gets one report: this one, unless the minimal one came first.
    if (!options_.WriteLogFile || (p_.Kind == TEntryKind::FatalSignal && !ClaimLogForFatalReport())) return;
    if (duplicate_)
      WriteReportToLog(report_, bugId_, options_, nullptr);
    else
      LogStep(report_, bugId_, options_);
  }

  // True when the sending goes on in the background.
  bool SendTheReport() {
    Section(16);
    if (!MustSendReport(options_, duplicate_, dialog_ > 0 && chosen_.Shown, chosen_.Send)) return false;
    TSendRequest request;
    if (!screen_.isNull() && chosen_.Screenshot) {
      request.Folder = MakePrivateTemporaryFolder();
      const QString picture = request.Folder + QLatin1Char('/') + QLatin1String(kScreenshotFileName);
      if (!request.Folder.isEmpty() && WritePng(screen_, picture)) request.Screenshot = picture;
    }
    request.Report = report_;
    request.LogFile = LogFilePath(options_);
    request.Time = now_;
    request.Variables = VariablesFor(p_);
    request.BugIdentifier = bugId_;
    request.ExceptionClass = data_.Items[kItemType];
    request.ExceptionMessage = message_;
    request.Version = data_.Items[kItemAppVersion];
    request.OsType = data_.Items[kItemOsType];
    request.OsBuild = data_.Items[kItemOsBuild];
    request.ReproduceText = chosen_.ReproduceText;
    return SendStep(options_, request, options_.ShowSendProgress && data_.WindowProgram && !helperDialog_, !helperDialog_);
  }

  void EndAsTheFilterAsks() {
    Section(17);
    if (decision_.Action != TVigrunActionType::None && !s_.TerminateRequested) RequestTerminate(decision_.Action);
    ProcessTerminateRequest();
  }

  TExceptNotifyParams& p_;
  TVigrunProcessState& s_;
  const QDateTime now_;
  std::vector<TThreadEntry> threads_;
  TVigrunModuleOptionsEx options_;
  TFilterDecision decision_;
  TCollectedStacks collected_;
  int dialog_ = 0;
  bool helperDialog_ = false;
  bool console_ = false;
  QString bugId_;
  QString message_;
  TVigrunReportData data_;
  QString report_;
  bool duplicate_ = false;
  QImage screen_;
  int inserted_ = 0;
  TVigrunDialogResult chosen_;
};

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
  return TLogFile(LogFilePath(o)).Find(QLatin1String(kItemKeyExceptionId), bugId) >= 0;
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
  const int stored = o.DetectDuplicates ? log.Find(QLatin1String(kItemKeyExceptionId), bugId) : -1;
  if (stored >= 0) {
    // The same failure again: its stored report counts it instead of a new one.
    bool numeric = false;
    const int count = TLogFile::Item(log.Reports()[stored], QLatin1String(kItemKeyCount)).trimmed().toInt(&numeric);
    log.Replace(stored, TLogFile::SetItem(log.Reports()[stored], QLatin1String(kItemKeyCount), QString::number((numeric ? count : 1) + 1)));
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
    answer = TPipelineRun(params).Run();
  } catch (const std::exception& e) {
    ReportInternalError(State().PipelineSection, ShortClassName(typeid(e)), QString::fromUtf8(e.what()));
  } catch (...) {
    ReportInternalError(State().PipelineSection, QStringLiteral("Unknown exception type"), QString());
  }
  QuietEvents(false);
  t.InPipeline = false;
  return answer;
}
