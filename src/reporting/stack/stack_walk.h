// Rebuilding a call stack from raw stack memory: every slot that holds an address just after a call
// instruction is a return address.
#pragma once

#include <cstdint>
#include <vector>

#include "report/report_data.h"
#include "vigrunlog/TVigrunStackList.h"

class TAddressResolver;

constexpr std::size_t kMaxStackScan = 102400;
constexpr std::size_t kMaxStackEntries = 1025;

struct TWalkRequest {
  std::uintptr_t ExceptionAddress = 0;  // resolved first, when not 0
  // The thread's registers at the exception address, when known: its frames are then followed by
  // the modules' call-frame information, and the stack is scanned only where that chain ends.
  const TVigrunCpuState* Context = nullptr;
  std::uintptr_t Start = 0, Top = 0;    // the stack range to scan
  // A copy of the stack taken earlier (at the raise, or while a thread was suspended): slots are
  // read from it instead of live memory. `CopyStart` is the stack address of its first byte.
  const std::uint8_t* Copy = nullptr;
  std::uintptr_t CopyStart = 0;
  std::size_t CopyLength = 0;
  unsigned KindMask = 0x1F;  // bit n keeps entries of kind n
  int FirstIndex = -1, MaxCount = -1;
  bool ResolveTargets = true;
  bool UseDebug = true;
  bool KeepLibraryFrames = false;
  std::uint8_t Role = 1;
  std::uint32_t Thread = 0;
};

// Appends the entries of one walk to the list, then filters them (duplicates, target entries).
void WalkStack(TVigrunStackList& list, const TVigrunModulesList& modules, TAddressResolver& resolver,
               const TWalkRequest& request);
