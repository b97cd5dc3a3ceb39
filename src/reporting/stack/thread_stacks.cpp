// One thread is stopped at a time. The handshake is a small state machine, so that a thread that
// answers after the collector gave up returns at once instead of waiting for a release that never comes.
#include "thread_stacks.h"

#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "stack/cpu_context.h"
#include "stack/memory_reader.h"
#include "stack/stack_walk.h"

namespace {

enum State { Idle, Requested, Answered, Cancelled };

struct Handshake {
  std::mutex Lock;  // one capture at a time
  std::atomic<int> Stage{Idle};
  std::atomic<pid_t> Target{0};
  sem_t Ready, Release;
  TVigrunCpuState Context;
};

Handshake& Shared() {
  static Handshake* h = [] {
    auto* created = new Handshake;
    sem_init(&created->Ready, 0, 0);
    sem_init(&created->Release, 0, 0);
    return created;
  }();
  return *h;
}

void SuspendHandler(int, siginfo_t*, void* context) {
  Handshake& h = Shared();
  if (h.Target.load() != static_cast<pid_t>(::syscall(SYS_gettid))) return;
  int expected = Requested;
  if (!h.Stage.compare_exchange_strong(expected, Answered)) return;
  const int savedErrno = errno;
  CopyRegisters(static_cast<const ucontext_t*>(context), h.Context);
  sem_post(&h.Ready);
  while (sem_wait(&h.Release) != 0 && errno == EINTR) {
  }
  errno = savedErrno;
}

timespec Deadline(int ms) {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  t.tv_sec += ms / 1000;
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

}  // namespace

int SuspendSignal() { return SIGRTMIN + 7; }

void InstallSuspendHandler() {
  Shared();
  struct sigaction action {};
  action.sa_sigaction = SuspendHandler;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SuspendSignal(), &action, nullptr);
}

bool CaptureThread(pid_t thread, std::uintptr_t stackTop, int timeoutMs, TThreadCapture* capture) {
  // The copy's room is taken before the thread is stopped: a thread stopped inside the allocator
  // (holding its lock) would otherwise stop this one too.
  capture->Stack.resize(kMaxStackScan);
  Handshake& h = Shared();
  std::lock_guard guard(h.Lock);
  h.Context = {};
  h.Target = thread;
  h.Stage = Requested;
  if (::syscall(SYS_tgkill, ::getpid(), thread, SuspendSignal()) != 0) {
    h.Stage = Idle;
    return false;
  }
  const timespec deadline = Deadline(timeoutMs);
  int waited;
  while ((waited = sem_timedwait(&h.Ready, &deadline)) != 0 && errno == EINTR) {
  }
  if (waited != 0) {
    int expected = Requested;
    if (h.Stage.compare_exchange_strong(expected, Cancelled)) {
      h.Stage = Idle;
      return false;
    }
    // It answered just as the time ran out: take its answer.
    while (sem_wait(&h.Ready) != 0 && errno == EINTR) {
    }
  }
  capture->Id = thread;
  capture->Context = h.Context;
  const std::uintptr_t sp = h.Context.Registers[kRegRsp];
  capture->StackStart = sp;
  std::size_t copied = 0;
  if (stackTop > sp) {
    const std::size_t length = std::min<std::uintptr_t>(stackTop - sp, kMaxStackScan);
    // A page that cannot be read ends the copy there.
    while (copied < length) {
      const std::size_t part = std::min<std::size_t>(4096 - ((sp + copied) % 4096), length - copied);
      if (!ReadMemory(sp + copied, capture->Stack.data() + copied, part)) break;
      copied += part;
    }
  }
  capture->Stack.resize(copied);
  h.Stage = Idle;
  h.Target = 0;
  sem_post(&h.Release);
  return true;
}

void ThreadNameAndPriority(pid_t thread, QString* name, int* priority, bool* known) {
  *known = false;
  QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(thread));
  if (comm.open(QIODevice::ReadOnly)) *name = QString::fromLocal8Bit(comm.readAll()).trimmed();
  QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
  if (!stat.open(QIODevice::ReadOnly)) return;
  const QByteArray text = stat.readAll();
  // The fields after the name in parentheses: state is field 3, priority field 18.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return;
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  if (fields.size() < 16) return;
  bool ok = false;
  *priority = fields[15].toInt(&ok);
  *known = ok;
}
