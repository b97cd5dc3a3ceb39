// An event nobody listens to is not carried to the failing thread at all: the pipeline of a
// program without handlers does not wait for the failing thread at every step.
#include "events.h"

#include <dlfcn.h>

#include <cstring>

#include "core/failing_thread.h"
#include "core/process_state.h"
#include "options/data_block.h"

namespace {

// Set by SetFailingModuleEvents; while it is null, ForeignEvent looks nothing up.
void* failingModule = nullptr;
// Set by QuietEvents; while it is true, Fire returns before any handler runs.
bool quiet = false;

// The exported function of that name in the failing module, when it is another module that
// carries a compatible library.
template <typename Function>
Function ForeignEvent(const char* name, Function own) {
  if (!failingModule) return nullptr;
  Dl_info info{};
  // dladdr maps the load address to the file of the module that holds it; without a file name
  // there is nothing to look up.
  if (!::dladdr(failingModule, &info) || !info.dli_fname) return nullptr;
  // RTLD_NOLOAD returns a handle only for a module that is already loaded and never loads one. The
  // dlclose below therefore only drops the reference taken here, and the symbols stay valid.
  void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return nullptr;
  auto function = reinterpret_cast<Function>(::dlsym(handle, name));
  auto block = reinterpret_cast<decltype(&VigrunLog_DataBlock)>(::dlsym(handle, "VigrunLog_DataBlock"));
  ::dlclose(handle);
  // Getting back this module's own export means the failure happened here; returning null keeps
  // the local handlers from running twice.
  if (!function || function == own || !block) return nullptr;
  std::size_t size = 0;
  const unsigned char* bytes = block(&size);
  const auto header = ReadBlockHeader(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)));
  // A module whose data block is unreadable or below the minimum version is treated as having no
  // compatible events.
  if (!header || EffectiveVersion(header->version) < kVigrunMinimumVersion) return nullptr;
  return function;
}

// The list is copied under the lock and reversed, so the newest component comes first, and the
// lock is not held while the handlers run.
std::vector<TVigrunLogComponent*> ComponentsNewestFirst() {
  TVigrunProcessState& s = State();
  std::lock_guard guard(s.ComponentsLock);
  return {s.Components.rbegin(), s.Components.rend()};
}

// True when any component or the process-wide handlers have this slot set.
template <typename Slot>
bool AnyLocalHandler(Slot TVigrunLogEvents::*slot) {
  for (TVigrunLogComponent* c : ComponentsNewestFirst())
    if (c->*slot) return true;
  return static_cast<bool>(State().Handlers.*slot);
}

template <typename Slot, typename... Args>
void CallLocalHandlers(Slot TVigrunLogEvents::*slot, Args&... args) {
  for (TVigrunLogComponent* c : ComponentsNewestFirst())
    if (c->*slot) (c->*slot)(args...);
  if (State().Handlers.*slot) (State().Handlers.*slot)(args...);
}

// Runs the foreign export and the local handlers in the failing thread, or nothing when no one listens.
template <typename Slot, typename Foreign>
void Fire(Slot TVigrunLogEvents::*slot, Foreign foreign, const std::function<void()>& all) {
  // When the events are quiet, or nothing foreign or local listens, the failing thread is not
  // involved at all.
  if (quiet || (!foreign && !AnyLocalHandler(slot))) return;
  RunInExceptionThread(all);
}

TVigrunExceptionRecord& Record() { return State().Record; }

}  // namespace

void SetFailingModuleEvents(void* moduleHandle) { failingModule = moduleHandle; }

void QuietEvents(bool on) { quiet = on; }

bool FireExceptionNotify(bool handled, bool handle) {
  if (handled) {
    auto foreign = ForeignEvent("VigrunLog_HandledExceptionNotifyEvent", &VigrunLog_HandledExceptionNotifyEvent);
    // The flag is captured by reference and passed on as a pointer. Each handler sees the value
    // the previous one left, and the value returned is the one the last handler left.
    Fire(&TVigrunLogEvents::HandledExceptionNotify, foreign, [&] {
      if (foreign) foreign(&Record(), &handle);
      // The local handlers are reached through the exported function itself, the same entry point
      // another module's pipeline calls by name.
      VigrunLog_HandledExceptionNotifyEvent(&Record(), &handle);
    });
  } else {
    auto foreign = ForeignEvent("VigrunLog_ExceptionNotifyEvent", &VigrunLog_ExceptionNotifyEvent);
    Fire(&TVigrunLogEvents::ExceptionNotify, foreign, [&] {
      if (foreign) foreign(&Record(), &handle);
      VigrunLog_ExceptionNotifyEvent(&Record(), &handle);
    });
  }
  return handle;
}

bool FireActionNotify(int action, bool allow) {
  auto foreign = ForeignEvent("VigrunLog_ExceptionActionNotifyEvent", &VigrunLog_ExceptionActionNotifyEvent);
  Fire(&TVigrunLogEvents::ExceptionActionNotify, foreign, [&] {
    if (foreign) foreign(&Record(), action, &allow);
    VigrunLog_ExceptionActionNotifyEvent(&Record(), action, &allow);
  });
  return allow;
}

bool FireErrorNotify(int action, bool retry) {
  auto foreign = ForeignEvent("VigrunLog_ExceptionErrorNotifyEvent", &VigrunLog_ExceptionErrorNotifyEvent);
  Fire(&TVigrunLogEvents::ExceptionErrorNotify, foreign, [&] {
    if (foreign) foreign(&Record(), action, &retry);
    VigrunLog_ExceptionErrorNotifyEvent(&Record(), action, &retry);
  });
  return retry;
}

namespace {

// The foreign handlers and then the local ones append to one list; it stays empty when nobody
// listens.
template <typename Export>
QStringList FireList(TVigrunListHandler TVigrunLogEvents::*slot, const char* name, Export own) {
  QStringList lines;
  auto foreign = ForeignEvent(name, own);
  Fire(slot, foreign, [&] {
    if (foreign) foreign(&Record(), &lines);
    own(&Record(), &lines);
  });
  return lines;
}

}  // namespace

QStringList FireCustomDataRequest() {
  return FireList(&TVigrunLogEvents::CustomDataRequest, "VigrunLog_CustomDataRequestEventEx", &VigrunLog_CustomDataRequestEventEx);
}

QStringList FireAttachedFilesRequest() {
  return FireList(&TVigrunLogEvents::AttachedFilesRequest, "VigrunLog_AttachedFilesRequestEvent", &VigrunLog_AttachedFilesRequestEvent);
}

QStringList FireCustomWebFieldsRequest() {
  return FireList(&TVigrunLogEvents::CustomWebFieldsRequest, "VigrunLog_CustomWebFieldsRequestEvent",
                  &VigrunLog_CustomWebFieldsRequestEvent);
}

bool FireCustomButtonClick(bool close) {
  auto foreign = ForeignEvent("VigrunLog_CustomButtonClickEvent", &VigrunLog_CustomButtonClickEvent);
  Fire(&TVigrunLogEvents::CustomButtonClick, foreign, [&] {
    if (foreign) foreign(&Record(), &close);
    VigrunLog_CustomButtonClickEvent(&Record(), &close);
  });
  return close;
}

QString FirePasswordRequest() {
  // The zeroed buffer makes the result an empty string when no handler runs or none writes a
  // password.
  char password[256] = {};
  auto foreign = ForeignEvent("VigrunLog_PasswordRequestEventEx", &VigrunLog_PasswordRequestEventEx);
  // Both local slots are checked, since either kind of handler may supply the password; the
  // foreign module is asked only through its Ex export.
  const bool any = foreign || AnyLocalHandler(&TVigrunLogEvents::PasswordRequest) ||
                   AnyLocalHandler(&TVigrunLogEvents::PasswordRequestEx);
  if (any)
    RunInExceptionThread([&] {
      // The foreign handler, then the plain local handlers, then the Ex local handlers each read
      // the buffer as the previous one left it and may overwrite it.
      if (foreign) foreign(&Record(), password, sizeof password);
      VigrunLog_PasswordRequestEvent(password, sizeof password);
      VigrunLog_PasswordRequestEventEx(&Record(), password, sizeof password);
    });
  return QString::fromUtf8(password);
}

// The module's own handlers, reached by name from another module's pipeline.
extern "C" void VigrunLog_ExceptionNotifyEvent(TVigrunExceptionRecord* record, bool* handle) {
  CallLocalHandlers(&TVigrunLogEvents::ExceptionNotify, *record, *handle);
}
extern "C" void VigrunLog_HandledExceptionNotifyEvent(TVigrunExceptionRecord* record, bool* handle) {
  CallLocalHandlers(&TVigrunLogEvents::HandledExceptionNotify, *record, *handle);
}
extern "C" void VigrunLog_ExceptionActionNotifyEvent(TVigrunExceptionRecord* record, int action, bool* allow) {
  CallLocalHandlers(&TVigrunLogEvents::ExceptionActionNotify, *record, action, *allow);
}
extern "C" void VigrunLog_ExceptionErrorNotifyEvent(TVigrunExceptionRecord* record, int action, bool* retry) {
  CallLocalHandlers(&TVigrunLogEvents::ExceptionErrorNotify, *record, action, *retry);
}
extern "C" void VigrunLog_CustomDataRequestEventEx(TVigrunExceptionRecord* record, QStringList* lines) {
  CallLocalHandlers(&TVigrunLogEvents::CustomDataRequest, *record, *lines);
}
extern "C" void VigrunLog_AttachedFilesRequestEvent(TVigrunExceptionRecord* record, QStringList* files) {
  CallLocalHandlers(&TVigrunLogEvents::AttachedFilesRequest, *record, *files);
}
extern "C" void VigrunLog_CustomWebFieldsRequestEvent(TVigrunExceptionRecord* record, QStringList* fields) {
  CallLocalHandlers(&TVigrunLogEvents::CustomWebFieldsRequest, *record, *fields);
}
extern "C" void VigrunLog_CustomButtonClickEvent(TVigrunExceptionRecord* record, bool* closeDialog) {
  CallLocalHandlers(&TVigrunLogEvents::CustomButtonClick, *record, *closeDialog);
}
namespace {

// The password travels between modules as a C string of at most 255 characters.
void CopyPassword(const QString& text, char* password, int capacity) {
  // Keeps room for the terminating zero. With a capacity of 256, at most 255 bytes are copied and
  // the zero goes at index 255 or earlier.
  const QByteArray bytes = text.toUtf8().left(std::min(capacity - 1, 255));
  std::memcpy(password, bytes.constData(), bytes.size());
  password[bytes.size()] = '\0';
}

}  // namespace

extern "C" void VigrunLog_PasswordRequestEvent(char* password, int capacity) {
  // The handlers start from whatever the buffer already holds and may change it; the result is
  // copied back into the caller's buffer.
  QString text = QString::fromUtf8(password);
  CallLocalHandlers(&TVigrunLogEvents::PasswordRequest, text);
  CopyPassword(text, password, capacity);
}
extern "C" void VigrunLog_PasswordRequestEventEx(TVigrunExceptionRecord* record, char* password, int capacity) {
  QString text = QString::fromUtf8(password);
  CallLocalHandlers(&TVigrunLogEvents::PasswordRequestEx, *record, text);
  CopyPassword(text, password, capacity);
}

// The process-wide handlers, which run after every registered component.
TVigrunLogEvents& VigrunLogHandlers() { return State().Handlers; }

TVigrunLogComponent::TVigrunLogComponent() {
  std::lock_guard guard(State().ComponentsLock);
  // Appended last, so ComponentsNewestFirst calls it before the components registered earlier.
  State().Components.push_back(this);
}

TVigrunLogComponent::~TVigrunLogComponent() {
  std::lock_guard guard(State().ComponentsLock);
  // Removing the component under the lock keeps any later event from reaching it once it has been
  // destroyed.
  std::erase(State().Components, this);
}
