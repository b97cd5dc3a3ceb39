// Carrying on after memory corruption is not safe: the report is written without a dialog and
// the process ends. A second fatal signal while the first is handled, or a report that takes
// longer than the time-out, ends the process at once.
#include "fatal_signals.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <cstdio>
#include <exception>

#include "../pipeline/dispatch.h"
#include "../pipeline/process_state.h"
#include "../stack/cpu_context.h"
#include "vigrunlog/VigrunExceptions.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr unsigned kReportTimeOutSeconds = 30;

std::atomic<int> handledSignal{0};

void TimeOut(int) { ::_exit(128 + handledSignal.load()); }

std::exception_ptr ExceptionFor(int signal, const siginfo_t* info, void* pc) {
  char text[160];
  const void* at = info->si_addr;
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


void FatalSignal(int signal, siginfo_t* info, void* context) {
  int expected = 0;
  if (!handledSignal.compare_exchange_strong(expected, signal)) ::_exit(128 + signal);
  struct sigaction timeout {};
  timeout.sa_handler = TimeOut;
  ::sigaction(SIGALRM, &timeout, nullptr);
  ::alarm(kReportTimeOutSeconds);

  const auto* uc = static_cast<const ucontext_t*>(context);
  void* pc = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
  TExceptNotifyParams p;
  p.Exception = DescribeException(ExceptionFor(signal, info, pc));
  p.Address = pc;
  p.Kind = TEntryKind::FatalSignal;
  CopyRegisters(uc, p.Context);
  p.StackPosition = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
  std::uintptr_t low = 0;
  CurrentStackBounds(&low, &p.StackTop);
  DispatchException(std::move(p));
  std::fflush(nullptr);
  ::_exit(128 + signal);
}

}  // namespace

void InstallFatalSignalHandlers() {
  struct sigaction action {};
  action.sa_sigaction = FatalSignal;
  // SA_NODEFER: a second fault inside the handler reaches it again and ends the process at once.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}
