// A thread that does not answer within 200 ms is left out of the report, never waited on.
#include "stack_collection.h"

#include <mutex>

#include "stack/address_resolver.h"
#include "stack/assembler.h"
#include "stack/stack_walk.h"
#include "stack/thread_stacks.h"

namespace {

constexpr int kThreadAnswerMs = 200;

// A non-positive id is stored as 0. The `known` flag from ThreadNameAndPriority is not used.
TVigrunStackThread DescribeThread(pid_t id, bool failing) {
  TVigrunStackThread t;
  t.Id = static_cast<std::uint32_t>(id > 0 ? id : 0);
  t.Failing = failing;
  t.Main = id == State().MainThread;
  bool known = false;
  ThreadNameAndPriority(id, &t.Name, &t.Priority, &known);
  return t;
}

}  // namespace

TCollectedStacks CollectStacks(const TExceptNotifyParams& p, const TVigrunModuleOptions& o, const std::vector<TThreadEntry>& threads,
                               const TVigrunModulesList& modules, TVigrunStackList& stack) {
  TCollectedStacks result;
  TAddressResolver& resolver = ProcessResolver();
  resolver.Refresh();

  // The copy of the stack taken at the raise, when it belongs to this failure.
  std::vector<std::uint8_t> copy;
  std::uintptr_t copyStart = 0;
  {
    // The copy is taken only under the snapshot's lock, and only when it is for this thread and
    // this address. A copy left by another failure would describe a stack that is not this one.
    TRawStackSnapshot& snapshot = State().Snapshot;
    std::lock_guard guard(snapshot.Lock);
    if (snapshot.Length > 0 && snapshot.Thread == p.ThreadId && snapshot.Address == p.Address) {
      copy.assign(snapshot.Buffer.begin(), snapshot.Buffer.begin() + static_cast<std::ptrdiff_t>(snapshot.Length));
      copyStart = snapshot.Start;
    }
  }
  TWalkRequest failing;
  failing.ExceptionAddress = reinterpret_cast<std::uintptr_t>(p.Address);
  failing.Thread = static_cast<std::uint32_t>(p.ThreadId);
  failing.Context = &p.Context;
  // With a copy, the walk is bounded by the copy itself. For example, 4096 bytes copied from
  // 0x7000 give Start 0x7000 and Top 0x8000, in place of the live stack position and top.
  if (!copy.empty()) {
    failing.Copy = copy.data();
    failing.CopyStart = copyStart;
    failing.CopyLength = copy.size();
    failing.Start = copyStart;
    failing.Top = copyStart + copy.size();
  } else {
    failing.Start = p.StackPosition;
    failing.Top = p.StackTop;
  }
  // The failing thread is pushed and walked first, so it heads the thread list.
  stack.Threads.push_back(DescribeThread(p.ThreadId, true));
  WalkStack(stack, modules, resolver, failing);

  if (o.StacksOfRunTimeThreads || o.StacksOfSystemThreads) {
    for (const TThreadEntry& t : threads) {
      // The failing thread is skipped because it was walked above. The main thread, threads with
      // no known stack top and excluded threads are skipped too.
      if (t.Id == p.ThreadId || t.Main || t.StackTop == 0 || IsThreadExcluded(t.Id)) continue;
      TThreadCapture capture;
      // A thread that cannot be stopped within kThreadAnswerMs is left out, with no entry in the
      // list.
      if (!CaptureThread(t.Id, t.StackTop, kThreadAnswerMs, &capture)) continue;
      TWalkRequest other;
      other.Thread = static_cast<std::uint32_t>(t.Id);
      other.Copy = capture.Stack.data();
      other.CopyStart = capture.StackStart;
      other.CopyLength = capture.Stack.size();
      other.Start = capture.StackStart;
      other.Top = capture.StackStart + capture.Stack.size();
      // The instruction it was stopped at heads its stack.
      other.ExceptionAddress = capture.Context.Registers[kRegRip];
      other.Context = &capture.Context;
      stack.Threads.push_back(DescribeThread(t.Id, false));
      WalkStack(stack, modules, resolver, other);
    }
  }

  if (o.AddAssemblerAndCPU) {
    // With no copy from the raise, a null buffer and zero length are passed.
    result.Cpu = ProcessorState(p.Context, failing.ExceptionAddress, copy.empty() ? nullptr : copy.data(), copyStart, copy.size());
    result.Assembler = DecodeAround(failing.ExceptionAddress, resolver);
  }
  // The walks go into `stack`; the result holds only the CPU and assembler parts, left empty when
  // AddAssemblerAndCPU is off.
  return result;
}
