// The run-time decides whether a handler catches the exception: one that nothing catches reaches
// std::terminate with its stack intact, one caught by the application object or a thread's start
// wrapper is reported from there. Here the raise is only noted, as cheaply as a caught throw
// allows: no lock, no system call, a copy of the nearest part of the stack.
#include "raise_capture.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/exception_info.h"
#include "core/process_state.h"

namespace {

std::uint8_t* RaiseCopyOfThisThread(TPerThreadState& t) {
  static const pthread_key_t key = [] {
    pthread_key_t k;
    ::pthread_key_create(&k, std::free);
    return k;
  }();
  if (!t.RaiseCopy) {
    t.RaiseCopy = static_cast<std::uint8_t*>(std::malloc(kRaiseCopySize));
    ::pthread_setspecific(key, t.RaiseCopy);
  }
  return t.RaiseCopy;
}

}  // namespace

void NoteRaise(void* object, const void* rawType, void* returnAddress, std::uintptr_t stackPosition,
               std::uintptr_t framePointer) {
  TVigrunProcessState& state = State();
  if (!state.Enabled) return;
  TPerThreadState& t = ThisThread();
  // A signal handler that throws while this thread notes a raise leaves the noted one alone.
  if (t.RaiseRunning) return;
  t.RaiseRunning = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const int savedErrno = errno;
  // The call instruction is five bytes before the address it returns to.
  void* address = static_cast<char*>(returnAddress) - 5;
  t.Object = object;
  t.Type = static_cast<const std::type_info*>(rawType);
  t.Address = address;
  t.ProgramCounter = reinterpret_cast<std::uintptr_t>(address);
  t.StackPosition = stackPosition;
  t.FramePointer = framePointer;
  t.ContextValid = true;
  state.LastObject.store(object, std::memory_order_relaxed);
  state.LastAddress.store(address, std::memory_order_relaxed);
  t.RaiseCopyLength = 0;
  if (!t.InPipeline) {
    std::uintptr_t low = 0, high = 0;
    CurrentStackBounds(&low, &high);
    std::uint8_t* copy = RaiseCopyOfThisThread(t);
    if (copy && stackPosition >= low && stackPosition < high) {
      t.RaiseCopyLength = std::min<std::size_t>(high - stackPosition, kRaiseCopySize);
      std::memcpy(copy, reinterpret_cast<const void*>(stackPosition), t.RaiseCopyLength);
    }
  }
  errno = savedErrno;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t.RaiseRunning = false;
}

// The frames between the end of the copy and the handler that caught the exception were unwound
// and may be overwritten by now; those above the handler, and all of them when nothing caught it,
// are as they were at the raise.
void PublishRaiseStack(void* address, std::uintptr_t here) {
  TPerThreadState& t = ThisThread();
  TRawStackSnapshot& s = State().Snapshot;
  std::lock_guard guard(s.Lock);
  s.Length = 0;
  if (!t.ContextValid || t.RaiseCopyLength == 0 || IsAbortType(t.Type) || s.Buffer.size() < kRawStackSize) return;
  std::uintptr_t low = 0, high = 0;
  CurrentStackBounds(&low, &high);
  const std::uintptr_t from = t.StackPosition;
  const std::size_t length = std::min<std::size_t>(high - from, kRawStackSize);
  std::memcpy(s.Buffer.data(), t.RaiseCopy, t.RaiseCopyLength);
  const std::uintptr_t copied = from + t.RaiseCopyLength;
  const std::uintptr_t live = std::max(copied, std::min(here, from + length));
  std::memset(s.Buffer.data() + t.RaiseCopyLength, 0, live - copied);
  std::memcpy(s.Buffer.data() + (live - from), reinterpret_cast<const void*>(live), from + length - live);
  s.Length = length;
  s.Start = from;
  s.Thread = CurrentThreadId();
  s.Address = address;
}
