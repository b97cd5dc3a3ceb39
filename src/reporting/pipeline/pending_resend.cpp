// The options are read again for every round, so a pending report goes by the program's delivery
// as it is configured now, with the passwords that were never written beside it.
#include "pending_resend.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "core/process_state.h"
#include "delivery/outbox.h"
#include "pipeline/report_pipeline.h"

namespace {

constexpr auto kResendInterval = std::chrono::minutes(10);

// Never destroyed, and not on the heap either: the library's end comes after the program's static
// objects are gone, and the leak report after that.
struct TResender {
  std::mutex Lock;
  std::condition_variable Wake;
  bool Stopping = false;
  std::thread Thread;
  pid_t Process = 0;  // a child forked since has no such thread to wait for
};

TResender& Resender() {
  alignas(TResender) static unsigned char storage[sizeof(TResender)];
  static TResender* resender = new (storage) TResender;
  return *resender;
}

void ResendRounds() {
  TResender& r = Resender();
  for (;;) {
    const TVigrunModuleOptions options = State().Options;
    SendPendingReports(options, LogFilePath(options), [&r] {
      std::lock_guard guard(r.Lock);
      return !r.Stopping;
    });
    std::unique_lock guard(r.Lock);
    if (r.Wake.wait_for(guard, kResendInterval, [&r] { return r.Stopping; })) return;
  }
}

}  // namespace

void StartPendingResend() {
  const TVigrunProcessState& s = State();
  if (!s.Enabled || s.Secondary || !s.Options.ResendPendingReports || Resender().Thread.joinable()) return;
  Resender().Process = ::getpid();
  Resender().Thread = std::thread(ResendRounds);
}

void StopPendingResend() {
  TResender& r = Resender();
  {
    std::lock_guard guard(r.Lock);
    r.Stopping = true;
  }
  r.Wake.notify_all();
  if (r.Thread.joinable() && r.Process == ::getpid()) r.Thread.join();
}
