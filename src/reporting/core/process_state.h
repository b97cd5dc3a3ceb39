// The library's process-wide state and the per-thread state of the raise-time capture.
#pragma once

#include <sys/types.h>

#include <QDateTime>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <typeinfo>
#include <vector>

#include "vigrunlog/VigrunLog.h"

constexpr std::size_t kRawStackSize = 102400;
// What the raise copies of the stack above the throw: the frames nearest to it, which a handler
// further up overwrites once it runs. The rest is copied when the failure reaches the library.
constexpr std::size_t kRaiseCopySize = 4096;

// What the raise-time capture keeps of the last throw in this thread.
struct TPerThreadState {
  bool ContextValid = false;  // the registers below were taken at the raise
  std::uintptr_t ProgramCounter = 0;
  std::uintptr_t StackPosition = 0;
  std::uintptr_t FramePointer = 0;
  void* Object = nullptr;  // the thrown object
  const std::type_info* Type = nullptr;
  void* Address = nullptr;  // the throw's call instruction
  bool InDispatcher = false;
  bool InPipeline = false;
  volatile bool RaiseRunning = false;
  // The stack above the last raise, RaiseCopyLength bytes of it, in a block of kRaiseCopySize bytes
  // given back by a thread-specific key when the thread ends: a member to destroy would make the
  // first use in each thread register a destructor, which waits for the dynamic loader's lock, held
  // for ever by a thread that faulted inside a library's constructor.
  std::uint8_t* RaiseCopy = nullptr;
  std::size_t RaiseCopyLength = 0;
  char ClassName[65] = {};
  std::uintptr_t StackLow = 0, StackHigh = 0;  // cached bounds of this thread's stack
};
TPerThreadState& ThisThread();

// The stack of the last raise, copied before any handler unwinds it.
struct TRawStackSnapshot {
  std::mutex Lock;
  std::vector<std::uint8_t> Buffer;
  std::size_t Length = 0;
  pid_t Thread = 0;
  void* Address = nullptr;
  std::uintptr_t Start = 0;  // the stack address of the first byte
};

struct TThreadEntry {
  pid_t Id = 0;
  pthread_t Handle{};
  void* StartRoutine = nullptr;
  void* Parameter = nullptr;
  std::uintptr_t StackTop = 0;
  bool Resumed = false;
  bool Main = false;
};

// Every thread the library knows; readers while it is walked, a writer for every change.
class TVigrunThreadsList {
 public:
  void Add(const TThreadEntry& entry);
  void Remove(pid_t id);
  void MarkResumed(pid_t id);
  std::vector<TThreadEntry> Snapshot() const;

 private:
  mutable std::shared_mutex lock_;
  std::vector<TThreadEntry> entries_;
};

// A step that must run in the failing thread, handed over by the handling thread.
struct TPendingStep {
  std::mutex Lock;
  std::condition_variable Changed;
  std::function<void()>* Step = nullptr;
};

struct TVigrunProcessState {
  bool Enabled = false;    // the module carries a valid data block
  bool Secondary = false;  // a shared library loaded into a program that carries the library too
  bool Finalising = false;
  bool WindowProgram = false;  // a QApplication ran its event loop (known after it is gone)
  QString StartupDirectory;
  QDateTime StartTime;
  pid_t MainThread = 0;
  TVigrunModuleOptionsEx Options;

  std::recursive_mutex Dispatcher;
  std::mutex ThreadFilterLock;
  std::vector<pid_t> ExcludedThreads;
  TRawStackSnapshot Snapshot;
  TVigrunThreadsList Threads;
  TPendingStep Pending;
  std::mutex ComponentsLock;
  std::vector<TVigrunLogComponent*> Components;  // oldest first
  TVigrunLogEvents Handlers;

  // The last noted raise of any thread.
  std::atomic<void*> LastObject{nullptr};
  std::atomic<void*> LastAddress{nullptr};
  void* LastHandledAddress = nullptr;

  int PipelineSection = 0;
  int ExceptionCount = 0;
  QString LastExceptionMessage;
  QString CustomErrorMessage;
  bool TerminateRequested = false;
  TVigrunActionType TerminateAction = TVigrunActionType::None;
  bool Handle = true;
  bool ActionAllowed = true;
  TVigrunLogErrorCode LastError = eeNone;
  QString LastErrorMessage;
  std::vector<QDateTime> RepeatCrashTimes;
  QString BugReport;
  TVigrunStackList Stack;
  TVigrunModulesList Modules;
  TVigrunExceptionRecord Record;
};
TVigrunProcessState& State();

// The kernel's identifier of the calling thread.
pid_t CurrentThreadId();
bool IsThreadExcluded(pid_t id);
// The calling thread's stack: [low, high).
void CurrentStackBounds(std::uintptr_t* low, std::uintptr_t* high);
