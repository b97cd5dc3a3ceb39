// The options of one module that carries VigrunLog: loaded at start-up from the module's library
// data block and read by every part of the library.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// What a class filter does with the exceptions it matches.
enum class TVigrunHandlerType { None = 0, Standard = 1, Library = 2 };
enum class TVigrunActionType { None = 0, Terminate = 1, Restart = 2 };
// Which exceptions a filter applies to: any, only those the application did not catch, only caught ones.
enum class TVigrunHandledState { Any = 0, Unhandled = 1, Handled = 2 };

// One class filter: the first active filter that names the exception's class or an ancestor wins.
struct TVigrunExceptionFilter {
  bool Active = true;
  QString ExceptionClass;
  TVigrunHandledState HandledState = TVigrunHandledState::Any;
  TVigrunHandlerType HandlerType = TVigrunHandlerType::Library;
  int DialogType = 1;
  TVigrunActionType ActionType = TVigrunActionType::None;
  QString Message;  // the custom error message; empty keeps the exception's own
};

using TVigrunExceptionsFilters = std::vector<TVigrunExceptionFilter>;

// The customisable texts by their numbers; options/default_texts.cpp holds the default of each.
enum TVigrunText {
  // Box captions and the caption of every dialog.
  kTextInformationCaption, kTextWarningCaption, kTextErrorCaption, kTextDialogCaption,
  kTextErrorIntroduction,
  // Each page of the detailed dialog: its tab title, then its page title (also the report's section title).
  kTextGeneralTab, kTextGeneralTitle, kTextCallStackTab, kTextCallStackTitle, kTextModulesTab, kTextModulesTitle,
  kTextProcessesTab, kTextProcessesTitle, kTextAssemblerTab, kTextAssemblerTitle, kTextCpuTab, kTextCpuTitle,
  // The detailed dialog's buttons, check boxes and link.
  kTextOkButton, kTextTerminateButton, kTextRestartButton, kTextDetailsButton, kTextCustomButton,
  kTextSendBox, kTextScreenshotBox, kTextCopyBox, kTextSupportLink,
  // The classic dialog.
  kTextApology, kTextRestartBox, kTextTerminateBox, kTextTellUs, kTextReportExplanation, kTextToSeeTheReport,
  kTextClickHere, kTextWhatWereYouDoing, kTextEmailLabel, kTextSendReportButton, kTextDontSendButton,
  // The general sections of the report: each section's label, then its items' labels in item order.
  kTextApplicationSection, kTextStartDate, kTextAppName, kTextAppVersion, kTextParameters, kTextCompilationDate,
  kTextUpTime,
  kTextExceptionSection, kTextExceptionDate, kTextAddress, kTextModuleName, kTextModuleVersion, kTextType,
  kTextMessage, kTextId, kTextCount, kTextStatus, kTextNote,
  kTextUserSection, kTextUserId, kTextUserName, kTextUserEmail, kTextUserCompany, kTextUserPrivileges,
  kTextActiveControlsSection, kTextFormClass, kTextFormText, kTextControlClass, kTextControlText,
  kTextComputerSection, kTextComputerName, kTextTotalMemory, kTextFreeMemory, kTextTotalDisk, kTextFreeDisk,
  kTextSystemUpTime, kTextProcessor, kTextDisplayMode, kTextDisplayDpi, kTextVideoCard, kTextPrinter,
  kTextOsSection, kTextOsType, kTextOsBuild, kTextOsUpdate, kTextOsLanguage, kTextOsCharset,
  kTextNetworkSection, kTextIpAddress, kTextSubmask, kTextGateway, kTextDns1, kTextDns2, kTextDhcp,
  kTextCustomInformation,
  // The call-stack table: its columns, then the words of its thread and leak rows.
  kTextAddressColumn, kTextModuleColumn, kTextUnitColumn, kTextClassColumn, kTextProcedureColumn, kTextLineColumn,
  kTextMainThread, kTextExceptionThread, kTextRunningThread, kTextCallingThread, kTextThreadId,
  kTextThreadPriority, kTextThreadClass,
  kTextMemoryLeak, kTextLeakData, kTextLeakType, kTextLeakTotalSize, kTextLeakCount,
  // The send-progress dialog: its caption and the sending status texts.
  kTextSendCaption, kTextSendingReport, kTextResolvingDns, kTextDnsResolved, kTextConnecting, kTextConnected,
  kTextSendingMessage, kTextMessageSent, kTextDisconnecting, kTextDisconnected, kTextConnectingToWebServer,
  kTextSendingData, kTextDataSent,
  // The reproduce text: its report section and the dialog that asks for it.
  kTextRequestSection, kTextReproduceRequest, kTextRequestOkButton,
  // The modules and processes tables' columns.
  kTextModuleHandleColumn, kTextModuleNameColumn, kTextModuleDescriptionColumn, kTextModuleVersionColumn,
  kTextModuleSizeColumn, kTextModuleModifiedColumn, kTextModulePathColumn,
  kTextProcessIdColumn, kTextProcessNameColumn, kTextProcessDescriptionColumn, kTextProcessVersionColumn,
  kTextProcessMemoryColumn, kTextProcessPriorityColumn, kTextProcessThreadsColumn, kTextProcessPathColumn,
  // The processor section.
  kTextRegisters, kTextStack, kTextMemoryDump,
  // What sending answers, and the failures the library raises itself.
  kTextSendSucceeded, kTextSendFailed, kTextBugClosed, kTextUnknownError, kTextInvalidLogin, kTextInvalidSearch,
  kTextInvalidSelection, kTextInvalidInsert, kTextInvalidModify, kTextInvalidAttachment, kTextMultiFree,
  kTextOverrun, kTextFrozen,
  kTextInvalidEmail,
};

constexpr int kVigrunTextCount = 158;
static_assert(kTextInvalidEmail + 1 == kVigrunTextCount, "one number per text");

// The items of the report's general sections, in section order (the show flags are indexed by them).
constexpr int kVigrunGeneralItemCount = 47;

struct TVigrunModuleOptions {
  // Interception and the pipeline.
  bool HandlerActive = true;
  int DialogType = 1;  // 0 none, 1 message box, 2 classic dialog, 3 detailed dialog
  TVigrunExceptionsFilters ClassFilters;
  bool SendInBackground = false;
  bool WriteLogFile = true;
  QString LogFileName = QStringLiteral("%AppData%/VigrunLog/%_MainModuleName%.log");
  int MaxReports = 20;  // -1: no limit
  bool AddModulesAndProcesses = true;
  bool AddAssemblerAndCPU = true;
  bool InsertReproduceText = true;
  bool DeleteLogOnVersionChange = false;
  bool DetectDuplicates = true;
  bool InsertCustomData = true;
  TVigrunActionType RepeatCrashAction = TVigrunActionType::None;
  int RepeatCrashCount = 3;
  int RepeatCrashMinutes = 1;
  TVigrunActionType TerminateButtonAction = TVigrunActionType::Terminate;
  bool StacksOfRunTimeThreads = true;
  bool StacksOfSystemThreads = true;
  bool PumpMessages = true;
  bool MainModuleInCharge = false;
  bool ReportSafeCall = false;
  bool CallStandardHandler = false;

  // The report.
  std::array<bool, kVigrunGeneralItemCount> ShowItems = ShowAll();
  bool ShowProcedureEntries = true;  // entries that name a procedure only
  bool ShowUnitEntries = true;       // entries that name a unit and a procedure without a line
  std::array<QString, kVigrunTextCount> Texts = DefaultTexts();

  // Dialogs.
  bool SendChecked = true;
  bool ScreenshotChecked = true;
  bool ShowCopyToClipboard = true;
  bool StartDetailed = false;
  bool ShowDetailsButton = true;
  bool OwnLook = true;
  bool StayOnTop = true;
  int FirstTab = 0;
  QString SupportURL;
  bool ShowCustomButton = false;
  int TerminateButtonAfter = 0;  // exceptions before the terminate button shows
  int AutoCloseSeconds = 0;
  bool ShowSendProgress = true;
  bool AskReproduceText = false;
  QString ReproduceText;
  QString UserEmail;

  // Delivery.
  int MailDelivery = 0;  // 0 none, 1 mail client, 2 SMTP server, 3 SMTP to the mail exchangers
  int WebDelivery = 0;   // 0 none, 1 HTTP, 2 HTTPS, 3 FTP, 4 Bugzilla, 5 FogBugz, 6 Mantis
  QString ListSeparator = QStringLiteral(";");
  QString MailAddresses;
  QString MailSubject = QStringLiteral("Bug Report");
  QString MailMessage;
  QString SenderAddress;
  QString SMTPHost;
  int SMTPPort = 25;
  QString SMTPUser;
  QString SMTPPassword;
  QString DNSServers;  // tried before the system's servers; a test points it at a loopback server
  QString PublicDNSServer = QStringLiteral("8.8.8.8");
  QString WebURL;
  int WebPort = 0;
  QString WebUser;
  QString WebPassword;
  QString ProxyURL;
  int ProxyPort = 0;
  QString ProxyUser;
  QString ProxyPassword;
  QString TrackerUser;
  QString TrackerPassword;
  QString TrackerProject;
  QString TrackerCategory;
  QString TrackerAssignTo;
  QString TrackerTrialID;
  int TrackerMaxCount = 0;
  QString AttachedFiles;
  QString ZipPassword;
  bool AttachScreenshot = true;
  bool AttachXML = false;
  bool AddComputerNameToFiles = false;
  bool AddDateTimeToFiles = false;
  bool AllLogsInMailBody = false;
  bool ShowResultMessage = true;
  bool CopyReportOnFailure = false;
  bool KeepZipOnFailure = true;
  // A report whose send failed waits beside the log and is sent again at the next start and every
  // 10 minutes while the program runs, in the background.
  bool ResendPendingReports = false;

  // Freeze and leak detection.
  bool FreezeDetection = false;
  int FreezeTimeout = 60;
  std::uint8_t LeakFlags = 0;  // bit 0 catch, 1 fold children, 2 drop the run-time's known leaks, 4 overruns

  static std::array<bool, kVigrunGeneralItemCount> ShowAll();
  static std::array<QString, kVigrunTextCount> DefaultTexts();
};

// The options a module actually runs with: the stored ones and what the pipeline learns while it runs.
struct TVigrunModuleOptionsEx : TVigrunModuleOptions {
  // Reads the plain options text ("Name = Value" lines); an unknown name or a bad value raises
  // std::runtime_error naming the line.
  static TVigrunModuleOptionsEx FromText(const QString& text);
  // The options as that text, every option written, in a fixed order.
  QString ToText() const;
};
