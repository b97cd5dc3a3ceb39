// ExceptionManager: where the application object, the thread wrapper and the last-chance path hand
// a failure to the library. A module loaded into a program that carries the library too forwards
// to the program's instance, so that one pipeline reports every module's failures.
#include <dlfcn.h>

#include <QApplication>
#include <QThread>
#include <QWidget>

#include "core/process_state.h"
#include "interception/raise_capture.h"
#include "pipeline/dispatch.h"
#include "vigrunlog/VigrunLog.h"

namespace {

void AddFocusedControl(TExceptNotifyParams& p) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread()) return;
  if (QWidget* window = QApplication::activeWindow()) {
    p.FormClass = QString::fromLatin1(window->metaObject()->className());
    p.FormText = window->windowTitle();
  }
  if (QWidget* control = QApplication::focusWidget()) {
    p.ControlClass = QString::fromLatin1(control->metaObject()->className());
    const QVariant text = control->property("text");
    p.ControlText = text.isValid() ? text.toString() : control->objectName();
  }
}

using ManagerFunction = bool (*)(const std::exception_ptr*, void*, int, void*);

// The program's own ExceptionManager when this module is a library loaded into it.
ManagerFunction MainModuleManager() {
  if (!State().Secondary) return nullptr;
  void* program = ::dlopen(nullptr, RTLD_LAZY);
  auto manager = reinterpret_cast<ManagerFunction>(::dlsym(program, "ExceptionManager"));
  return manager == &ExceptionManager ? nullptr : manager;
}

}  // namespace

extern "C" bool ExceptionManager(const std::exception_ptr* exception, void* address, int kind, void* module) {
  if (ManagerFunction main = MainModuleManager()) return main(exception, address, kind, module);
  TVigrunProcessState& s = State();
  if (!s.Enabled || IsThreadExcluded(CurrentThreadId())) return true;
  TExceptNotifyParams p;
  p.Exception = DescribeException(exception ? *exception : std::exception_ptr());
  p.Kind = static_cast<TEntryKind>(kind);
  p.Module = module;
  if (!p.Exception.Pointer) return true;
  TPerThreadState& t = ThisThread();
  // The raise noted this object: the report points at its throw, not where it was caught.
  if (t.ContextValid && t.Object == p.Exception.Object) {
    p.Address = t.Address;
    p.StackPosition = t.StackPosition;
    // What the raise carries: where it happened, its stack position and frame.
    p.Context.Valid = true;
    p.Context.Registers[kRegRip] = reinterpret_cast<std::uintptr_t>(t.Address);
    p.Context.Registers[kRegRsp] = t.StackPosition;
    p.Context.Registers[kRegRbp] = t.FramePointer;
    // The caller's stack position: above this frame's saved frame pointer and return address.
    PublishRaiseStack(t.Address, reinterpret_cast<std::uintptr_t>(static_cast<std::uintptr_t*>(__builtin_frame_address(0)) + 2));
  } else {
    p.Address = address ? address : __builtin_return_address(0);
    p.StackPosition = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  }
  std::uintptr_t low = 0;
  CurrentStackBounds(&low, &p.StackTop);
  AddFocusedControl(p);
  return DispatchException(std::move(p));
}

extern "C" void VigrunLog_CallGeneralRaise(void* stackPosition) {
  ThisThread().StackPosition = reinterpret_cast<std::uintptr_t>(stackPosition);
}

extern "C" bool VigrunLog_RaisedByLanguage() { return ThisThread().ContextValid; }

bool VigrunLogActive() { return State().Enabled; }

const TVigrunModuleOptionsEx& VigrunLogOptions() { return State().Options; }
