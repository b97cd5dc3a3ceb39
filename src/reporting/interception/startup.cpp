// The library starts before the program's own code (a constructor of high priority) and needs no
// call from it. Each step runs through a guard: a failure turns into the library's internal error
// and leaves interception disabled, never the program stopped.
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <exception>
#include <functional>

#include "core/exception_info.h"
#include "core/failures.h"
#include "core/process_state.h"
#include "interception/fatal_signals.h"
#include "interception/freeze_watchdog.h"
#include "interception/last_chance.h"
#include "interception/thread_tracking.h"
#include "leaks/leak_report.h"
#include "leaks/memory_layer.h"
#include "options/data_block.h"
#include "pipeline/pending_resend.h"
#include "pipeline/send_step.h"
#include "stack/thread_stacks.h"
#include "vigrunlog/VigrunLog.h"

namespace {

bool Guarded(const QString& step, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    ReportInternalError(0, QStringLiteral("Exception"), CriticalErrorText(step, QString::fromUtf8(e.what())));
  } catch (...) {
    ReportInternalError(0, QStringLiteral("Exception"), CriticalErrorText(step, QStringLiteral("General internal error.")));
  }
  return false;
}

// A module loaded into a program whose executable carries the library too.
bool IsSecondaryModule() {
  Dl_info own{};
  if (!::dladdr(reinterpret_cast<const void*>(&ExceptionManager), &own)) return false;
  void* program = ::dlopen(nullptr, RTLD_LAZY);
  void* manager = program ? ::dlsym(program, "ExceptionManager") : nullptr;
  Dl_info found{};
  return manager && ::dladdr(manager, &found) && found.dli_fbase != own.dli_fbase;
}

// The memory layer comes first, so that it sees every block the program's own code allocates.
// Only the program's executable installs it: the process has one allocator.
void SetUpMemoryLayer() {
  try {
    if (IsSecondaryModule()) return;
    const auto header = ReadBlockHeader(OwnDataBlock());
    if (!header || EffectiveVersion(header->version) < kVigrunMinimumVersion) return;
    InstallMemoryLayer(header->leakFlags);
  } catch (...) {
    std::fputs("Error: Error in VLeaks Initialization.\n", stderr);
  }
}

// Whether the program had a window, noted once its event loop runs: the leak report at the end
// comes after the application object is gone.
void NoteWindowProgram() {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
    State().WindowProgram = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  }, Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(NoteWindowProgram)

// Reports that could not be sent before go now, once the program has set itself up.
Q_COREAPP_STARTUP_FUNCTION(StartPendingResend)

void Start() {
  TVigrunProcessState& s = State();
  Guarded(QStringLiteral("ExceptionLog.Init"), [&] {
    s.Secondary = IsSecondaryModule();
    s.StartupDirectory = QDir::currentPath();
    s.MainThread = CurrentThreadId();
    s.Snapshot.Buffer.resize(kRawStackSize);
    s.StartTime = QDateTime::currentDateTime();

    const QByteArray block = OwnDataBlock();
    if (!ReadBlockHeader(block)) return;  // no block: interception stays disabled
    s.Options = DecodeDataBlock(block);
    TrackCurrentThread(true);
    if (!s.Secondary) {
      InstallLastChanceHandler();
      InstallFatalSignalHandlers();
      InstallSuspendHandler();
    }
    s.Enabled = true;
    if (MemoryLayerInstalled()) SetBadFreeHook(ReportBadFree);
    if (s.Options.FreezeDetection && !s.Secondary) StartFreezeWatchdog(s.Options.FreezeTimeout);
  });
}

void Finish() {
  // A report still on its way in a send thread gets the time of its time-outs to arrive.
  WaitForBackgroundSends(90000);
  StopPendingResend();
  StopFreezeWatchdog();
  Guarded(QStringLiteral("ExceptionLog.Done"), [] { State().Finalising = true; });
}

// Destructors of lower priority run later: the leaks are reported after everything else has ended.
__attribute__((constructor(101))) void VigrunLeaksStart() { SetUpMemoryLayer(); }
__attribute__((constructor(102))) void VigrunLogStart() { Start(); }
__attribute__((destructor(102))) void VigrunLogFinish() { Finish(); }
__attribute__((destructor(101))) void VigrunLeaksFinish() { ReportLeaksAtExit(); }

}  // namespace

// Kept for the linker: referencing it pulls the start-up into every program that links the library.
extern "C" __attribute__((visibility("default"))) void VigrunLog_Start() {}

extern "C" const unsigned char* VigrunLog_DataBlock(std::size_t* size) {
  static const QByteArray block = OwnDataBlock();
  *size = static_cast<std::size_t>(block.size());
  return reinterpret_cast<const unsigned char*>(block.constData());
}
