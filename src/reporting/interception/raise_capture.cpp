// The run-time decides whether a handler catches the exception: one that nothing catches reaches
// std::terminate with its stack intact, one caught by the application object or a thread's start
// wrapper is reported from there. Here the raise is only noted.
#include "raise_capture.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "../pipeline/exception_info.h"
#include "../pipeline/process_state.h"

void TakeRawStackSnapshot(uintptr_t from, void* address) {
  std::uintptr_t low = 0, high = 0;
  CurrentStackBounds(&low, &high);
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (from < low || from >= high) from = here;
  TRawStackSnapshot& s = State().Snapshot;
  std::lock_guard guard(s.Lock);
  s.Length = 0;
  if (high <= from || s.Buffer.size() < kRawStackSize) return;
  const std::size_t length = std::min<std::size_t>(high - from, kRawStackSize);
  std::memcpy(s.Buffer.data(), reinterpret_cast<const void*>(from), length);
  s.Length = length;
  s.Start = from;
  s.Thread = CurrentThreadId();
  s.Address = address;
}

void NoteRaise(void* object, const void* rawType, void* returnAddress, std::uintptr_t stackPosition,
               std::uintptr_t framePointer) {
  TVigrunProcessState& state = State();
  if (!state.Enabled) return;
  const auto* type = static_cast<const std::type_info*>(rawType);
  TPerThreadState& t = ThisThread();
  if (t.RaiseRunning.test_and_set()) return;
  const int savedErrno = errno;
  // The call instruction is five bytes before the address it returns to.
  void* address = static_cast<char*>(returnAddress) - 5;
  t.Object = object;
  t.Type = type;
  t.Address = address;
  t.ProgramCounter = reinterpret_cast<std::uintptr_t>(address);
  t.StackPosition = stackPosition;
  t.FramePointer = framePointer;
  t.ContextValid = true;
  state.LastObject.store(object);
  state.LastAddress.store(address);
  if (!t.InPipeline && !IsThreadExcluded(CurrentThreadId()) && !IsAbortType(type))
    TakeRawStackSnapshot(stackPosition, address);
  errno = savedErrno;
  t.RaiseRunning.clear();
}
