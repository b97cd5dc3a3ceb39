// The leak-catching memory layer: every allocation of the process passes through it and on to
// glibc's allocator, enlarged by a header that records where it was made and a footer that shows
// an overrun. The live blocks sit in per-thread lists (threads past the first 128 share one more),
// read together at the end of the run for the leak report. Each thread keeps a few of the small
// blocks it freed for its next requests of their size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The leak options: bits of the flags byte in the library data block's plain header.
constexpr std::uint8_t kLeakCatch = 0x01;
constexpr std::uint8_t kLeakFoldSons = 0x02;
constexpr std::uint8_t kLeakDropKnown = 0x04;
constexpr std::uint8_t kLeakCheckOverruns = 0x10;

constexpr int kLeakStackEntries = 35;
// The raw stack is the 140 bytes above the allocation request, in whole 64-bit slots.
constexpr int kLeakRawSlots = 18;
constexpr std::uint32_t kLeakMark = 0x100FAB10;

enum class TBlockKind : std::uint8_t { Data = 0, Object = 1 };

// What the leak report is made from: a copy of a live block's header.
struct TLeakBlock {
  std::uintptr_t User = 0;
  std::uint64_t Size = 0;
  TBlockKind Kind = TBlockKind::Data;
  std::uint64_t Sequence = 0;  // order of allocation within the allocating thread's list
  std::uint64_t RawStack[kLeakRawSlots] = {};
  std::uint64_t FrameChain[kLeakStackEntries] = {};
};

enum class TBadFree { Overrun, MultiFree, DamagedHeader };

// Called at the free of a damaged or already freed block, in the freeing thread and outside the
// list's lock; what the thread allocates meanwhile bypasses the layer. `returnAddress` is where the
// free returns to in its caller, `stackPosition` the caller's stack just above it.
using TBadFreeHook = void (*)(TBadFree what, std::uintptr_t returnAddress, std::uintptr_t stackPosition);
void SetBadFreeHook(TBadFreeHook hook);

// Installs the layer with the leak options (once, before the program's own code runs).
void InstallMemoryLayer(std::uint8_t flags);
bool MemoryLayerInstalled();
std::uint8_t MemoryLayerFlags();

// Takes the layer out of the way of new allocations (the previous manager serves them from now on)
// and returns a copy of every block still live, in allocation order (unused stack slots are 0). Blocks of the layer freed
// later are still recognised and handed back.
std::vector<TLeakBlock> TakeLiveBlocks();

// The number of live blocks (for tests and benchmarks).
std::size_t LiveBlockCount();

// The current thread's stack top, as the layer knows it (0 when unknown).
std::uintptr_t LayerThreadStackTop();

// Reserves (without touching it) the memory that serves every allocation after a fatal signal.
void ReserveEmergencyMemory(std::size_t bytes);
// From now on every allocation of the process comes from the reserve and no block is given back:
// async-signal-safe, called by the fatal-signal handler.
void UseEmergencyMemory();
