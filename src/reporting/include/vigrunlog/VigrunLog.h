// VigrunLog's event interface: what a program (or a module loaded into it) may hook into while a
// failure is reported. The program itself needs none of it: the library starts before main.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>

#include "vigrunlog/TVigrunModuleOptions.h"
#include "vigrunlog/TVigrunStackList.h"

// Why a step of the report failed; the last one is kept with its message.
enum TVigrunLogErrorCode {
  eeNone, eeShowError, eeLogError, eeEmailMAPIError, eeEmailShellError, eeEmailSMTPError,
  eeWebHTTPError, eeWebHTTPSError, eeWebFTPError, eeWebTrakerError
};

// The steps announced to the action and error events.
enum TVigrunAction {
  atShowingDialog = 0, atShowedDialog = 1, atSavingLogFile = 2, atSavedLogFile = 3, atSendingEmail = 4,
  atSentEmail = 5, atSendingWebMessage = 6, atSentWebMessage = 7, atTerminate = 8
};

// What every event receives: the failure being reported and what was gathered about it.
struct TVigrunExceptionRecord {
  const std::exception_ptr* ExceptionObject = nullptr;
  void* ExceptionAddress = nullptr;
  std::uint32_t ThreadID = 0;
  TVigrunStackList* CallStack = nullptr;
  TVigrunModulesList* ModulesList = nullptr;
  QString* BugReport = nullptr;
  TVigrunModuleOptionsEx* CurrentModuleOptions = nullptr;
  void* Reserved1 = nullptr;
  void* Reserved2 = nullptr;
};

using TVigrunNotifyHandler = std::function<void(TVigrunExceptionRecord&, bool& handle)>;
using TVigrunActionHandler = std::function<void(TVigrunExceptionRecord&, int action, bool& flag)>;
using TVigrunListHandler = std::function<void(TVigrunExceptionRecord&, QStringList& lines)>;
using TVigrunButtonHandler = std::function<void(TVigrunExceptionRecord&, bool& closeDialog)>;
using TVigrunPasswordHandler = std::function<void(QString& password)>;
using TVigrunPasswordHandlerEx = std::function<void(TVigrunExceptionRecord&, QString& password)>;

// One set of event handlers; each slot may be empty.
struct TVigrunLogEvents {
  TVigrunNotifyHandler ExceptionNotify;
  TVigrunNotifyHandler HandledExceptionNotify;
  TVigrunActionHandler ExceptionActionNotify;  // the flag is "allow"
  TVigrunActionHandler ExceptionErrorNotify;   // the flag is "retry"
  TVigrunListHandler CustomDataRequest;        // "name=value" lines for the report
  TVigrunListHandler AttachedFilesRequest;     // file names to attach
  TVigrunListHandler CustomWebFieldsRequest;   // "name=value" fields for web delivery
  TVigrunButtonHandler CustomButtonClick;
  TVigrunPasswordHandler PasswordRequest;
  TVigrunPasswordHandlerEx PasswordRequestEx;
};

// The module's process-wide handlers, called after the registered components.
TVigrunLogEvents& VigrunLogHandlers();

// A component of event handlers: registered while it lives; the newest is called first.
class TVigrunLogComponent : public TVigrunLogEvents {
 public:
  TVigrunLogComponent();
  ~TVigrunLogComponent();
  TVigrunLogComponent(const TVigrunLogComponent&) = delete;
  TVigrunLogComponent& operator=(const TVigrunLogComponent&) = delete;
};

// Whether interception runs in this process (the module carries a valid data block).
bool VigrunLogActive();
// The options the module runs with.
const TVigrunModuleOptionsEx& VigrunLogOptions();
// The last failure of a report step, and its message.
TVigrunLogErrorCode VigrunLogLastError(QString* message = nullptr);

// Every module that carries the library keeps its own copy of it private; only these entries are
// seen by name from other modules.
#define VIGRUNLOG_EXPORT __attribute__((visibility("default")))

// The exported entry points, by name, for other modules that carry the library.
extern "C" {
// kind: 0 last chance, 1 the application's exception handling, 2 another hook. True when the caller's
// standard handling goes on.
VIGRUNLOG_EXPORT bool ExceptionManager(const std::exception_ptr* exception, void* address, int kind, void* module);
VIGRUNLOG_EXPORT void VigrunLog_CallGeneralRaise(void* stackPosition);
VIGRUNLOG_EXPORT void VigrunLog_CallCreateThread(std::uint32_t threadId, void* startRoutine, void* parameter);
VIGRUNLOG_EXPORT void VigrunLog_CallResumeThread(std::uint32_t threadId);
VIGRUNLOG_EXPORT void VigrunLog_CallExitThread();
VIGRUNLOG_EXPORT bool VigrunLog_RaisedByLanguage();
VIGRUNLOG_EXPORT const unsigned char* VigrunLog_DataBlock(std::size_t* size);
// The main thread waits on purpose (on a server that is slow, with the user asked whether to go
// on waiting): true from its start, false at its end; nested waits count once each. Meanwhile a
// silent main thread is not reported as frozen.
VIGRUNLOG_EXPORT void VigrunLog_MainThreadWaitsOnPurpose(bool waiting);

VIGRUNLOG_EXPORT void VigrunLog_ExceptionNotifyEvent(TVigrunExceptionRecord* record, bool* handle);
VIGRUNLOG_EXPORT void VigrunLog_HandledExceptionNotifyEvent(TVigrunExceptionRecord* record, bool* handle);
VIGRUNLOG_EXPORT void VigrunLog_ExceptionActionNotifyEvent(TVigrunExceptionRecord* record, int action, bool* allow);
VIGRUNLOG_EXPORT void VigrunLog_ExceptionErrorNotifyEvent(TVigrunExceptionRecord* record, int action, bool* retry);
VIGRUNLOG_EXPORT void VigrunLog_CustomDataRequestEventEx(TVigrunExceptionRecord* record, QStringList* lines);
VIGRUNLOG_EXPORT void VigrunLog_AttachedFilesRequestEvent(TVigrunExceptionRecord* record, QStringList* files);
VIGRUNLOG_EXPORT void VigrunLog_CustomWebFieldsRequestEvent(TVigrunExceptionRecord* record, QStringList* fields);
VIGRUNLOG_EXPORT void VigrunLog_CustomButtonClickEvent(TVigrunExceptionRecord* record, bool* closeDialog);
VIGRUNLOG_EXPORT void VigrunLog_PasswordRequestEvent(char* password, int capacity);
VIGRUNLOG_EXPORT void VigrunLog_PasswordRequestEventEx(TVigrunExceptionRecord* record, char* password, int capacity);
}
