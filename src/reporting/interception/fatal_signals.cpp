// The handler of a fatal signal does only async-signal-safe work: it notes the signal, the
// registers and the failing thread, turns every later allocation over to the memory layer's
// reserve, and wakes the reporting thread started at start-up, which makes the whole report.
// When that report is not done within the time-out (a lock it needs is held by the failing thread,
// or it fails itself), the handler writes a minimal report of its own (the signal, the address and
// the raw frames with their module and offset) and ends the process with 128 + the signal.
#include "fatal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/fatal_report.h"
#include "core/library_threads.h"
#include "core/process_state.h"
#include "interception/minimal_report.h"
#include "leaks/memory_layer.h"
#include "pipeline/dispatch.h"
#include "pipeline/report_pipeline.h"
#include "stack/cpu_context.h"
#include "vigrunlog/VigrunExceptions.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// The whole report is given this long (the user's time in a dialog is not counted); then the
// minimal one is written, well within five seconds of the signal.
constexpr int kFullReportMilliseconds = 3500;
// The longest the whole report may take once it writes the log: the log's lock is waited for 10 s.
constexpr int kLogWriteMilliseconds = 12000;
// What the reporting thread may allocate after the signal: reserved, touched only when used.
constexpr std::size_t kEmergencyMemory = std::size_t{512} << 20;

std::atomic<int> handledSignal{0};
std::atomic<pid_t> failingThread{0};
std::atomic<pid_t> reportingThread{0};
bool reporterStarted = false;
int wakePipe[2] = {-1, -1};
int donePipe[2] = {-1, -1};

// What the handler noted, for the reporting thread and the minimal report.
struct TFatalCapture {
  int Signal = 0;
  siginfo_t Info{};
  ucontext_t Context{};
  pid_t Thread = 0;
  std::uintptr_t StackTop = 0;
};
TFatalCapture capture;

pid_t ThreadIdNow() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

std::exception_ptr ExceptionFor(int signal, const siginfo_t* info, void* pc) {
  char text[160];
  const void* at = info->si_addr;
  if (SentByProcess(signal, info)) {
    const char* name = sigabbrev_np(signal);
    std::snprintf(text, sizeof text, "Signal SIG%s (%s) was sent by process %d (user %u)", name ? name : "?", sigdescr_np(signal),
                  static_cast<int>(info->si_pid), static_cast<unsigned>(info->si_uid));
    switch (signal) {
      case SIGSEGV:
      case SIGBUS:
        return std::make_exception_ptr(EAccessViolation(text, signal));
      case SIGFPE:
        return std::make_exception_ptr(EInvalidOp(text, signal));
      case SIGILL:
        return std::make_exception_ptr(EPrivilege(text, signal));
      default:
        return std::make_exception_ptr(EAbortSignal(text, signal));
    }
  }
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      std::snprintf(text, sizeof text, "Access violation at address %p. Access of address %p", pc, at);
      return std::make_exception_ptr(EAccessViolation(text, signal));
    case SIGFPE:
      if (info->si_code == FPE_INTDIV) {
        std::snprintf(text, sizeof text, "Integer division by zero at address %p", pc);
        return std::make_exception_ptr(EDivByZero(text, signal));
      }
      if (info->si_code == FPE_INTOVF) {
        std::snprintf(text, sizeof text, "Integer overflow at address %p", pc);
        return std::make_exception_ptr(EIntOverflow(text, signal));
      }
      std::snprintf(text, sizeof text, "Invalid floating point operation at address %p", pc);
      return std::make_exception_ptr(EInvalidOp(text, signal));
    case SIGILL:
      std::snprintf(text, sizeof text, "Illegal instruction at address %p", pc);
      return std::make_exception_ptr(EPrivilege(text, signal));
    default:
      std::snprintf(text, sizeof text, "The program was aborted (signal %d)", signal);
      return std::make_exception_ptr(EAbortSignal(text, signal));
  }
}

// The reporting thread's work once woken: the ordinary pipeline, for the failing thread.
void ReportCapturedFailure() {
  const auto* uc = &capture.Context;
  void* pc = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
  TExceptNotifyParams p;
  p.Exception = DescribeException(ExceptionFor(capture.Signal, &capture.Info, pc));
  p.Address = pc;
  p.Kind = TEntryKind::FatalSignal;
  CopyRegisters(uc, p.Context);
  p.StackPosition = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
  p.StackTop = capture.StackTop ? capture.StackTop : StackTopAround(p.StackPosition);
  p.ThreadId = capture.Thread;
  DispatchException(std::move(p));
  // What the program wrote is kept, unless another thread holds a stream (waiting for it would hang).
  for (FILE* stream : {stdout, stderr})
    if (ftrylockfile(stream) == 0) {
      fflush_unlocked(stream);
      funlockfile(stream);
    }
}

void* ReportingThread(void*) {
  // Process-directed signals go to the program's own threads; the fatal ones stay, so that a
  // failure of the report itself is noticed.
  sigset_t others;
  sigfillset(&others);
  for (int signal : kSignals) sigdelset(&others, signal);
  pthread_sigmask(SIG_BLOCK, &others, nullptr);
  reportingThread = ThreadIdNow();
  char byte = 0;
  while (::read(wakePipe[0], &byte, 1) != 1) {
    if (errno != EINTR) return nullptr;
  }
  ReportCapturedFailure();
  const char done = 'd';
  while (::write(donePipe[1], &done, 1) < 0 && errno == EINTR) {
  }
  for (;;) ::pause();
}

// Waits for the reporting thread's word; false when it did not come in time.
bool FullReportDone() {
  int waited = 0;
  constexpr int kSlice = 50;
  while (waited < kFullReportMilliseconds) {
    pollfd done{donePipe[0], POLLIN, 0};
    const int ready = ::poll(&done, 1, kSlice);
    if (ready > 0) {
      char byte = 0;
      return ::read(donePipe[0], &byte, 1) == 1 && byte == 'd';
    }
    if (ready < 0 && errno != EINTR) return false;
    if (!FatalReportIsWaitingForUser()) waited += kSlice;
  }
  return false;
}

[[noreturn]] void Park() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) ::pause();
}

void FatalSignal(int signal, siginfo_t* info, void* context) {
  const pid_t self = ThreadIdNow();
  int expected = 0;
  if (!handledSignal.compare_exchange_strong(expected, signal)) {
    // The report itself failed: the failing thread's handler is told, and writes the minimal one.
    if (self == reportingThread.load()) {
      const char failed = 'f';
      [[maybe_unused]] const ssize_t n = ::write(donePipe[1], &failed, 1);
      Park();
    }
    // The failing thread faulted again, inside its own handler: nothing more can be done.
    if (self == failingThread.load()) ::_exit(128 + expected);
    // Another thread failed at the same moment: the first failure's report ends the process.
    Park();
  }
  failingThread = self;
  capture.Signal = signal;
  std::memcpy(&capture.Info, info, sizeof capture.Info);
  std::memcpy(&capture.Context, context, sizeof capture.Context);
  capture.Thread = self;
  capture.StackTop = ThisThread().StackHigh;
  UseEmergencyMemory();
  const char wake = 'w';
  // The word waits in the pipe when the reporting thread has not reached its read yet.
  const bool woken = reporterStarted && ::write(wakePipe[1], &wake, 1) == 1;
  if (!woken || !FullReportDone()) {
    if (ClaimLogForMinimalReport()) {
      WriteMinimalReport(signal, info, static_cast<const ucontext_t*>(context), capture.StackTop);
    } else {
      // The whole report is writing the log: it may wait its turn behind other processes' writes
      // for as long as the log's lock allows, and a report cut off now would be lost.
      pollfd done{donePipe[0], POLLIN, 0};
      ::poll(&done, 1, kLogWriteMilliseconds);
    }
  }
  ::_exit(128 + signal);
}

}  // namespace

void InstallFatalSignalHandlers() {
  ReserveEmergencyMemory(kEmergencyMemory);
  PrepareMinimalReport(State().Options);
  if (::pipe2(wakePipe, O_CLOEXEC) == 0 && ::pipe2(donePipe, O_CLOEXEC) == 0) {
    pthread_t thread;
    reporterStarted = StartLibraryThread(&thread, ReportingThread, nullptr) == 0;
    if (reporterStarted) pthread_detach(thread);
  }
  struct sigaction action {};
  action.sa_sigaction = FatalSignal;
  // SA_NODEFER: a second fault inside the handler reaches it again and ends the process at once.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

