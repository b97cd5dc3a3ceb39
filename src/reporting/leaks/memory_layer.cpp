// The header's last 16 bytes (a check word and the mark) decide whether a pointer is the layer's:
// for a block of glibc's own they are its chunk header, whose size field's high half never holds
// the mark, so blocks the layer did not hand out are passed on unchanged. A released block keeps
// its mark with a different check word, so that a second free is told apart and never reaches glibc.
#include "memory_layer.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <linux/membarrier.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "leaks/layer_entries.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
extern void* __libc_stack_end;
}

namespace {

struct alignas(16) TLeakBlockHeader {
  TLeakBlockHeader* Previous;
  TLeakBlockHeader* Next;
  void* Base;  // what the previous manager handed out: before the header for aligned blocks
  std::uint64_t Size;
  std::uint8_t State;  // 0 allocated, 1 released
  TBlockKind Kind;
  std::uint8_t List;        // which of the lists holds it
  std::uint8_t RawCount;    // slots of the raw stack taken
  std::uint8_t ChainCount;  // return addresses of the frame chain taken
  std::uint8_t Unused[3];
  std::uint64_t Sequence;  // the block's place in its list's order of allocation
  std::uint64_t RawStack[kLeakRawSlots];
  std::uint64_t FrameChain[kLeakStackEntries];
  TLeakBlockHeader* RemoteNext;  // in its list's queue of blocks released by other threads
  std::uint64_t Check;  // the user address scrambled with the live or the released key
  std::uint32_t Guard;  // where glibc keeps a chunk size's low half, which never has bit 3 set
  std::uint32_t Mark;
};

constexpr std::size_t kHeaderSize = sizeof(TLeakBlockHeader);
constexpr std::size_t kFooterSize = 8;
static_assert(kHeaderSize % 8 == 0, "BlockOverHead size is NOT a multiple of 8.");
static_assert(kFooterSize % 8 == 0, "BlockOverFoot size is NOT a multiple of 8.");
static_assert((kHeaderSize + kFooterSize) % 8 == 0, "BlockOverHead + BlockOverFoot size is NOT a multiple of 8.");
static_assert(kHeaderSize % 16 == 0, "the user data keeps malloc's 16-byte alignment");
static_assert(offsetof(TLeakBlockHeader, Mark) == kHeaderSize - 4);
static_assert(offsetof(TLeakBlockHeader, Check) == kHeaderSize - 16);

constexpr std::uint32_t kGuard = 0x56474C4F;
static_assert(kGuard & 8, "a value no chunk size of glibc's can hold");
constexpr std::uint64_t kLiveKey = 0x56474C65616B4C76ull;
constexpr std::uint64_t kReleasedKey = 0x56474C65616B4672ull;
constexpr std::size_t kMinAlignment = 16;

// After a fatal signal glibc's heap may be damaged and its locks held by the thread that failed:
// from then on every allocation is served from memory reserved at start-up, bump-allocated, and
// nothing is ever handed back to glibc. Pages of the reserve that are never touched cost nothing.
struct alignas(16) TEmergencyHeader {
  std::uint64_t Size;
  std::uint64_t Mark;
};
constexpr std::uint64_t kEmergencyMark = 0x56474C456D657267ull;
std::atomic<bool> emergency{false};
char* emergencyBase = nullptr;
std::size_t emergencySize = 0;
std::atomic<std::size_t> emergencyUsed{0};

bool InEmergencyArena(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const auto base = reinterpret_cast<std::uintptr_t>(emergencyBase);
  return emergencyBase && address >= base && address < base + emergencySize;
}

// Fresh memory from the reserve is zero already: calloc needs nothing more.
void* EmergencyAllocate(std::size_t size, std::size_t alignment) {
  if (alignment < 16) alignment = 16;
  std::size_t used = emergencyUsed.load(std::memory_order_relaxed);
  for (;;) {
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(emergencyBase);
    const std::uintptr_t user = (base + used + sizeof(TEmergencyHeader) + alignment - 1) / alignment * alignment;
    const std::size_t end = user - base + size;
    if (!emergencyBase || size > emergencySize || end > emergencySize) {
      errno = ENOMEM;
      return nullptr;
    }
    if (emergencyUsed.compare_exchange_weak(used, end, std::memory_order_relaxed)) {
      auto* header = reinterpret_cast<TEmergencyHeader*>(user - sizeof(TEmergencyHeader));
      header->Size = size;
      header->Mark = kEmergencyMark;
      return reinterpret_cast<void*>(user);
    }
  }
}

std::atomic<bool> installed{false};
std::atomic<bool> everInstalled{false};
std::uint8_t options = 0;
std::atomic<TBadFreeHook> badFreeHook{nullptr};

// Each thread owns a list of the blocks it allocates and changes it without atomic instructions:
// only the owner links and unlinks there. A block freed by another thread is marked released at
// once and queued on its list, where the owner takes it off at its next allocation or free. The
// rare readers of every list (the leak report, the count, a fork) stop the owners first: they raise
// a flag and make every running thread of the process pass a memory barrier, then wait until no
// owner is inside a change. Threads beyond the owned lists share one list under a spin lock.
constexpr int kOwnedLists = 128;
constexpr int kSharedList = kOwnedLists;
struct alignas(64) TLiveList {
  std::atomic<bool> Busy{false};  // its owner is changing it
  std::atomic<bool> Owned{false};
  std::atomic<bool> LockWord{false};  // the shared list's only
  TLeakBlockHeader* First = nullptr;
  TLeakBlockHeader* Last = nullptr;
  std::size_t Count = 0;
  std::uint64_t Appended = 0;
  std::atomic<TLeakBlockHeader*> Remote{nullptr};  // released by other threads, still linked
  std::atomic<std::size_t> RemoteCount{0};
  std::size_t Kept = 0;  // released blocks its owner keeps linked for reuse
};
TLiveList lists[kOwnedLists + 1];

std::atomic<bool> frozen{false};
std::atomic<bool> freezeLock{false};
// Without the kernel's process-wide barrier every owner's change pays a fence instead.
bool processBarrier = false;
pthread_key_t listKey;
bool listKeyReady = false;

struct TThreadStack {
  std::uintptr_t Low = 0, Top = 0;
  bool Known = false;
};
thread_local TThreadStack threadStack __attribute__((tls_model("initial-exec")));
pthread_t mainThread;
// A frame further below its stack's top than this is on another stack (a signal handler's).
constexpr std::uintptr_t kLargestStack = std::uintptr_t{1} << 26;
// Above 0 while this thread does the layer's own work (finding its stack, reporting a bad free):
// what it allocates meanwhile bypasses the layer. Volatile: the calls that allocate again come back
// through glibc, where the compiler cannot see them read it.
thread_local volatile int bypass __attribute__((tls_model("initial-exec"))) = 0;
// Set while this thread changes a list: a signal handler that allocates or frees on this thread
// must not touch a list its own thread is half-way through changing, nor wait for it.
thread_local volatile bool inLock __attribute__((tls_model("initial-exec"))) = false;
thread_local TLiveList* ownList __attribute__((tls_model("initial-exec"))) = nullptr;
// This thread stopped the owners: it reads and changes the lists itself.
thread_local bool freezing __attribute__((tls_model("initial-exec"))) = false;

// A thread keeps a few of the small blocks it freed, header and all, for its next requests of the
// same size. They stay linked in its list, marked released: the leak report passes them by, a
// second free of one is still told, and reusing one costs neither glibc, nor a fresh header, nor a
// change of the list's links. A small block's memory always has room for its size rounded up to
// 16 bytes, so any block of a class serves any request of that class.
constexpr std::size_t kReusedSizeLimit = 1024;
constexpr std::size_t kReusedClasses = kReusedSizeLimit / 16 + 1;
constexpr std::uint8_t kReusedPerClass = 7;
struct TReusedBlocks {
  TLeakBlockHeader* First[kReusedClasses];  // chained through RemoteNext, which a kept block never needs
  std::uint8_t Count[kReusedClasses];
  bool Closed;  // the thread is ending: what it frees from now on goes straight back
};
thread_local TReusedBlocks reused __attribute__((tls_model("initial-exec")));

int IndexOf(const TLiveList& list) { return static_cast<int>(&list - lists); }

[[gnu::noinline]] TLiveList& ClaimList() {
  for (TLiveList& list : lists) {
    if (&list == &lists[kSharedList]) break;
    if (!list.Owned.load(std::memory_order_relaxed) && !list.Owned.exchange(true, std::memory_order_acquire)) {
      ownList = &list;
      if (listKeyReady) ::pthread_setspecific(listKey, &list);
      return list;
    }
  }
  ownList = &lists[kSharedList];
  return lists[kSharedList];
}

[[gnu::always_inline]] inline TLiveList& OwnList() {
  if (ownList) [[likely]]
    return *ownList;
  return ClaimList();
}

// A holder that lost its processor is waited for without burning this one.
[[gnu::noinline]] void WaitForLock(TLiveList& list) {
  int spins = 0;
  while (list.LockWord.exchange(true, std::memory_order_acquire)) {
    while (list.LockWord.load(std::memory_order_relaxed)) {
      if (++spins < 64) {
        __builtin_ia32_pause();
      } else {
        sched_yield();
        spins = 0;
      }
    }
  }
}

[[gnu::always_inline]] inline void Lock(TLiveList& list) {
  inLock = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!list.LockWord.exchange(true, std::memory_order_acquire)) [[likely]]
    return;
  WaitForLock(list);
}

[[gnu::always_inline]] inline void Unlock(TLiveList& list) {
  list.LockWord.store(false, std::memory_order_release);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  inLock = false;
}

[[gnu::always_inline]] inline void OwnerFence() {
  if (processBarrier) [[likely]]
    std::atomic_signal_fence(std::memory_order_seq_cst);
  else
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

[[gnu::noinline]] void WaitWhileFrozen(TLiveList& list) {
  for (;;) {
    list.Busy.store(false, std::memory_order_release);
    while (frozen.load(std::memory_order_acquire)) sched_yield();
    list.Busy.store(true, std::memory_order_relaxed);
    OwnerFence();
    if (!frozen.load(std::memory_order_relaxed)) return;
  }
}

// The owner's side of the change of its list: no atomic read-modify-write, no fence the processor
// executes when the kernel's barrier serves the readers.
[[gnu::always_inline]] inline void Enter(TLiveList& list) {
  inLock = true;
  list.Busy.store(true, std::memory_order_relaxed);
  OwnerFence();
  if (frozen.load(std::memory_order_relaxed) && !freezing) [[unlikely]]
    WaitWhileFrozen(list);
}

[[gnu::always_inline]] inline void Leave(TLiveList& list) {
  list.Busy.store(false, std::memory_order_release);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  inLock = false;
}

// Every running thread passes a full memory barrier before this returns: an owner either shows
// its Busy flag now or sees the frozen flag at its next change.
void ProcessWideBarrier() {
  if (processBarrier && ::syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Stops every owner outside its changes, so that all the lists can be read and changed here.
void Freeze() {
  while (freezeLock.exchange(true, std::memory_order_acquire)) sched_yield();
  freezing = true;
  Lock(lists[kSharedList]);
  frozen.store(true, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  ProcessWideBarrier();
  for (int i = 0; i < kOwnedLists; ++i)
    while (&lists[i] != ownList && lists[i].Busy.load(std::memory_order_acquire)) sched_yield();
}

void Unfreeze() {
  frozen.store(false, std::memory_order_release);
  Unlock(lists[kSharedList]);
  freezing = false;
  freezeLock.store(false, std::memory_order_release);
}

[[gnu::always_inline]] inline void Append(TLiveList& list, TLeakBlockHeader* h) {
  h->Next = nullptr;
  h->Previous = list.Last;
  if (list.Last)
    list.Last->Next = h;
  else
    list.First = h;
  list.Last = h;
  ++list.Count;
  h->Sequence = ++list.Appended;
}

// False when the block's links do not agree with its neighbours' (its header's start was
// overwritten); the block is then found by walking its list.
bool Unlink(TLiveList& list, TLeakBlockHeader* h) {
  const bool consistent =
      (h->Previous ? h->Previous->Next == h : list.First == h) && (h->Next ? h->Next->Previous == h : list.Last == h);
  if (!consistent) {
    TLeakBlockHeader* before = nullptr;
    TLeakBlockHeader* after = nullptr;
    bool found = list.First == h;
    for (TLeakBlockHeader* b = list.First; b; b = b->Next) {
      if (b->Next == h) {
        before = b;
        found = true;
      }
      if (b->Previous == h) after = b;
      if (b == h) break;
    }
    if (!found) return false;
    if (!after && list.Last != h)
      for (TLeakBlockHeader* b = list.Last; b; b = b->Previous)
        if (b->Previous == h) {
          after = b;
          break;
        }
    h->Previous = before;
    h->Next = after;
  }
  if (h->Previous)
    h->Previous->Next = h->Next;
  else
    list.First = h->Next;
  if (h->Next)
    h->Next->Previous = h->Previous;
  else
    list.Last = h->Previous;
  --list.Count;
  return consistent;
}

// The stack's top without asking glibc (whose pthread_getattr_np allocates under the thread's own
// lock, and may be what is allocating right now): the main thread's stack ends where the process
// started, and glibc keeps every other thread's descriptor just above its stack.
const TThreadStack& CurrentThreadStack() {
  TThreadStack& t = threadStack;
  if (t.Known) return t;
  const pthread_t self = pthread_self();
  t.Top = pthread_equal(self, mainThread) ? reinterpret_cast<std::uintptr_t>(__libc_stack_end) : static_cast<std::uintptr_t>(self);
  t.Low = t.Top > kLargestStack ? t.Top - kLargestStack : 0;
  t.Known = true;
  return t;
}

// The stack above the allocation request and the return addresses of the saved frame-pointer
// chain. Only memory between the request's frame and the thread's stack top is read: a frame
// pointer that leaves it, or does not climb, ends the chain.
[[gnu::always_inline]] inline void CaptureStacks(TLeakBlockHeader* h, const void* frame) {
  const TThreadStack& t = CurrentThreadStack();
  std::uintptr_t fp = reinterpret_cast<std::uintptr_t>(frame);
  std::size_t raw = 0, chain = 0;
  if (t.Top > 16 && fp >= t.Low && fp <= t.Top - 16) {
    const std::uintptr_t from = fp + 8;
    raw = std::min<std::size_t>(kLeakRawSlots, (t.Top - from) / 8);
    // A copy of constant length is a few vector moves; one of variable length a slow string move.
    if (raw == kLeakRawSlots) [[likely]]
      std::memcpy(h->RawStack, reinterpret_cast<const void*>(from), sizeof h->RawStack);
    else
      std::memcpy(h->RawStack, reinterpret_cast<const void*>(from), raw * 8);
    while (chain < kLeakStackEntries) {
      const auto* f = reinterpret_cast<const std::uintptr_t*>(fp);
      h->FrameChain[chain++] = f[1];
      const std::uintptr_t next = f[0];
      if (next <= fp || next > t.Top - 16 || (next & 7) != 0) break;  // written so that no sum wraps
      fp = next;
    }
  }
  h->RawCount = static_cast<std::uint8_t>(raw);
  h->ChainCount = static_cast<std::uint8_t>(chain);
}

TLeakBlockHeader* HeaderOf(std::uintptr_t user) { return reinterpret_cast<TLeakBlockHeader*>(user - kHeaderSize); }

void SetFooter(std::uintptr_t user, std::uint64_t size) {
  const std::uint64_t footer = kLeakMark;
  std::memcpy(reinterpret_cast<void*>(user + size), &footer, kFooterSize);
}

bool FooterIntact(std::uintptr_t user, std::uint64_t size) {
  std::uint32_t mark;
  std::memcpy(&mark, reinterpret_cast<const void*>(user + size), sizeof mark);
  return mark == kLeakMark;
}

[[gnu::always_inline]] inline void Fill(TLeakBlockHeader* h, void* base, std::size_t size, TBlockKind kind, const void* frame) {
  const std::uintptr_t user = reinterpret_cast<std::uintptr_t>(h) + kHeaderSize;
  h->Base = base;
  h->Size = size;
  h->State = 0;
  h->Kind = kind;
  h->List = static_cast<std::uint8_t>(IndexOf(OwnList()));
  CaptureStacks(h, frame);
  h->Check = user ^ kLiveKey;
  h->Guard = kGuard;
  h->Mark = kLeakMark;
  SetFooter(user, size);
}

enum class TOwner { Foreign, Live, Released, Damaged };

bool PageMapped(std::uintptr_t address) {
  unsigned char resident;
  return ::mincore(reinterpret_cast<void*>(address & ~std::uintptr_t{4095}), 4096, &resident) == 0;
}

// The pages a thread last found mapped before a page-aligned pointer: a block that keeps coming
// back at a page's start (a kept block, or glibc's cache handing out the same chunk) would
// otherwise cost a system call at each free. Before any pointer glibc or the layer handed out lies
// its chunk's own header, mapped as long as the block lives; only a pointer from nowhere could meet
// a page unmapped since.
constexpr int kMappedPagesRemembered = 4;
thread_local std::uintptr_t mappedPages[kMappedPagesRemembered] __attribute__((tls_model("initial-exec")));

bool PageBeforeMapped(std::uintptr_t user) {
  const std::uintptr_t page = (user - 16) & ~std::uintptr_t{4095};
  std::uintptr_t& remembered = mappedPages[(page >> 12) % kMappedPagesRemembered];
  if (remembered == page && page != 0) return true;
  if (!PageMapped(page)) return false;
  remembered = page;
  return true;
}

// The mark decides: for a block of glibc's own the 4 bytes before it are its size's high half,
// which never holds the mark. The check word alone decides nothing, since glibc lends the 8 bytes
// before a chunk's size to the chunk before it, which may hold anything, a stale check word too;
// with the guard beside it (a place glibc keeps a size), it tells a block whose mark was overwritten.
[[gnu::always_inline]] inline TOwner Classify(std::uintptr_t user) {
  if (user & (kMinAlignment - 1)) return TOwner::Foreign;
  // The 16 bytes before a page-aligned pointer lie on the page before, which may not exist.
  if ((user & 4095) < 16 && !PageBeforeMapped(user)) [[unlikely]]
    return TOwner::Foreign;
  std::uint64_t check;
  std::uint32_t guard, mark;
  std::memcpy(&check, reinterpret_cast<const void*>(user - 16), sizeof check);
  std::memcpy(&guard, reinterpret_cast<const void*>(user - 8), sizeof guard);
  std::memcpy(&mark, reinterpret_cast<const void*>(user - 4), sizeof mark);
  const bool live = check == (user ^ kLiveKey), released = check == (user ^ kReleasedKey);
  if (mark != kLeakMark) return guard == kGuard && (live || released) ? TOwner::Damaged : TOwner::Foreign;
  if (live) return TOwner::Live;
  return released ? TOwner::Released : TOwner::Damaged;
}

void Report(TBadFree what, const void* frame) {
  if (!(options & kLeakCheckOverruns)) return;
  const TBadFreeHook hook = badFreeHook.load();
  if (!hook) return;
  const auto* f = static_cast<const std::uintptr_t*>(frame);
  bypass = bypass + 1;
  hook(what, f[1], reinterpret_cast<std::uintptr_t>(frame) + 16);
  bypass = bypass - 1;
}

void* Plain(std::size_t size, std::size_t alignment, bool zero) {
  if (alignment <= kMinAlignment) return zero ? __libc_calloc(1, size) : __libc_malloc(size);
  void* p = __libc_memalign(alignment, size);
  if (p && zero) std::memset(p, 0, size);
  return p;
}

bool Tracking() { return installed.load(std::memory_order_relaxed) && bypass == 0 && !inLock; }

std::size_t RoundedSize(std::size_t size) { return (size + kMinAlignment - 1) & ~(kMinAlignment - 1); }
std::size_t ReusedClass(std::size_t size) { return RoundedSize(size) / kMinAlignment; }

// Takes the queue of blocks other threads released off the owner's list and gives them back.
void TakeRemoteReleases(TLiveList& list) {
  TLeakBlockHeader* h = list.Remote.exchange(nullptr, std::memory_order_acquire);
  std::size_t taken = 0;
  while (h) {
    TLeakBlockHeader* next = h->RemoteNext;
    void* base = h->Base;
    Unlink(list, h);
    __libc_free(base);
    h = next;
    ++taken;
  }
  list.RemoteCount.fetch_sub(taken, std::memory_order_relaxed);
}

[[gnu::always_inline]] inline void Link(TLeakBlockHeader* h) {
  TLiveList& list = lists[h->List];
  if (h->List == kSharedList) {
    Lock(list);
    Append(list, h);
    Unlock(list);
    return;
  }
  Enter(list);
  if (list.Remote.load(std::memory_order_relaxed)) [[unlikely]]
    TakeRemoteReleases(list);
  Append(list, h);
  Leave(list);
}

[[gnu::always_inline]] inline void TakeOffHeld(TLiveList& list, TLeakBlockHeader* h, std::uintptr_t user) {
  Unlink(list, h);
  h->State = 1;
  h->Check = user ^ kReleasedKey;
}

enum class TTaken { Done, Kept, Queued, AlreadyReleased };

// A block of another thread's list: marked released here (the mark decides between two frees
// racing), then queued for its owner; a list whose thread has ended is taken over meanwhile.
[[gnu::noinline]] TTaken TakeOffElsewhere(TLiveList& list, TLeakBlockHeader* h, std::uintptr_t user) {
  std::atomic_ref<std::uint64_t> check(h->Check);
  std::uint64_t live = user ^ kLiveKey;
  if (!check.compare_exchange_strong(live, user ^ kReleasedKey, std::memory_order_acq_rel)) return TTaken::AlreadyReleased;
  h->State = 1;
  if (!list.Owned.load(std::memory_order_relaxed) && !list.Owned.exchange(true, std::memory_order_acquire)) {
    Enter(list);
    TakeRemoteReleases(list);
    Unlink(list, h);
    Leave(list);
    list.Owned.store(false, std::memory_order_release);
    return TTaken::Done;
  }
  h->RemoteNext = list.Remote.load(std::memory_order_relaxed);
  list.RemoteCount.fetch_add(1, std::memory_order_relaxed);
  while (!list.Remote.compare_exchange_weak(h->RemoteNext, h, std::memory_order_release, std::memory_order_relaxed)) {
  }
  return TTaken::Queued;
}

// A small block of the thread's own list, while its class has room, is kept there for reuse.
// Its check word is already the released one.
[[gnu::always_inline]] inline bool Keep(TLiveList& list, TLeakBlockHeader* h) {
  if (h->Base != h || h->Size > kReusedSizeLimit || reused.Closed || !installed.load(std::memory_order_relaxed)) return false;
  const std::size_t c = ReusedClass(h->Size);
  if (reused.Count[c] >= kReusedPerClass) return false;
  h->State = 1;
  h->RemoteNext = reused.First[c];
  reused.First[c] = h;
  ++reused.Count[c];
  ++list.Kept;
  return true;
}

// Marks the block released and takes it off its list. Kept: it stays in the thread's own list for
// reuse; Queued: another thread's list holds it and its owner gives the memory back;
// AlreadyReleased: a free racing this one came first.
[[gnu::always_inline]] inline TTaken TakeOff(TLeakBlockHeader* h, std::uintptr_t user, bool mayKeep) {
  TLiveList& list = lists[h->List];
  if (&list == ownList && h->List != kSharedList) [[likely]] {
    Enter(list);
    if (list.Remote.load(std::memory_order_relaxed)) [[unlikely]]
      TakeRemoteReleases(list);
    // The mark decides between this free and another thread's free of the same block racing it.
    std::atomic_ref<std::uint64_t> check(h->Check);
    std::uint64_t live = user ^ kLiveKey;
    TTaken taken = TTaken::AlreadyReleased;
    if (check.compare_exchange_strong(live, user ^ kReleasedKey, std::memory_order_acq_rel)) {
      taken = mayKeep && Keep(list, h) ? TTaken::Kept : TTaken::Done;
      if (taken == TTaken::Done) TakeOffHeld(list, h, user);
    }
    Leave(list);
    return taken;
  }
  if (h->List != kSharedList) return TakeOffElsewhere(list, h, user);
  Lock(list);
  const bool live = h->Check == (user ^ kLiveKey);
  if (live) TakeOffHeld(list, h, user);
  Unlock(list);
  return live ? TTaken::Done : TTaken::AlreadyReleased;
}

std::size_t RealUsableSize(void* p) {
  using Function = std::size_t (*)(void*);
  static const Function real = [] {
    bypass = bypass + 1;
    auto found = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, "malloc_usable_size"));
    bypass = bypass - 1;
    return found;
  }();
  return real ? real(p) : 0;
}

std::size_t AlignmentFor(std::size_t requested) {
  std::size_t alignment = kMinAlignment;
  while (alignment < requested && alignment != 0) alignment <<= 1;
  return alignment;
}

}  // namespace

void* LayerAllocate(std::size_t size, std::size_t alignment, TBlockKind kind, const void* frame, bool zero) {
  if (emergency.load(std::memory_order_relaxed)) [[unlikely]]
    return EmergencyAllocate(size, alignment);
  if (!Tracking()) return Plain(size, alignment, zero);
  const bool small = alignment <= kMinAlignment && size <= kReusedSizeLimit;
  if (small && reused.First[ReusedClass(size)]) [[likely]] {
    // Only the owner's own list holds kept blocks, so the list is the thread's. A signal handler may
    // have taken the last one before Enter marked the change.
    TLiveList& list = *ownList;
    const std::size_t c = ReusedClass(size);
    Enter(list);
    if (TLeakBlockHeader* h = reused.First[c]) [[likely]] {
      reused.First[c] = h->RemoteNext;
      --reused.Count[c];
      --list.Kept;
      const std::uintptr_t user = reinterpret_cast<std::uintptr_t>(h) + kHeaderSize;
      if (zero) std::memset(reinterpret_cast<void*>(user), 0, size);
      Fill(h, h, size, kind, frame);
      h->Sequence = ++list.Appended;
      Leave(list);
      return reinterpret_cast<void*>(user);
    }
    Leave(list);
  }
  const std::size_t lead = alignment <= kMinAlignment ? kHeaderSize : (kHeaderSize + alignment - 1) / alignment * alignment;
  if (size > SIZE_MAX - lead - kFooterSize - kMinAlignment) {
    errno = ENOMEM;
    return nullptr;
  }
  // Room for the size rounded up, as glibc gives anyway: a small block may serve its class later.
  const std::size_t total = lead + (small ? RoundedSize(size) : size) + kFooterSize;
  void* base = alignment <= kMinAlignment ? (zero ? __libc_calloc(1, total) : __libc_malloc(total)) : __libc_memalign(alignment, total);
  if (!base) return nullptr;
  const std::uintptr_t user = reinterpret_cast<std::uintptr_t>(base) + lead;
  if (zero && alignment > kMinAlignment) std::memset(reinterpret_cast<void*>(user), 0, size);
  TLeakBlockHeader* h = HeaderOf(user);
  Fill(h, base, size, kind, frame);
  Link(h);
  return reinterpret_cast<void*>(user);
}

void LayerRelease(void* p, const void* frame) {
  // After a fatal signal nothing goes back: the reserve is never reused, glibc's heap never touched.
  if (!p || emergency.load(std::memory_order_relaxed)) return;
  if (!everInstalled.load(std::memory_order_relaxed)) {
    __libc_free(p);
    return;
  }
  const std::uintptr_t user = reinterpret_cast<std::uintptr_t>(p);
  switch (Classify(user)) {
    case TOwner::Foreign:
      __libc_free(p);
      return;
    case TOwner::Damaged:
      // Its header cannot be trusted to say where the block begins: it is kept.
      Report(TBadFree::DamagedHeader, frame);
      return;
    case TOwner::Released:
      // Handing it back again would corrupt the previous manager's lists.
      Report(TBadFree::MultiFree, frame);
      return;
    case TOwner::Live:
      break;
  }
  TLeakBlockHeader* h = HeaderOf(user);
  if (inLock) {
    // A signal handler that interrupted this thread's change of the list: the block is marked
    // released and its memory kept.
    h->State = 1;
    h->Check = user ^ kReleasedKey;
    return;
  }
  const bool overrun = !FooterIntact(user, h->Size);
  void* base = h->Base;
  const TTaken taken = TakeOff(h, user, true);
  if (taken == TTaken::AlreadyReleased) {
    Report(TBadFree::MultiFree, frame);
    return;
  }
  if (overrun) Report(TBadFree::Overrun, frame);
  if (taken == TTaken::Done) __libc_free(base);
}

namespace {

// The old block's size without asking glibc: its chunk header, or the layer's or the reserve's own.
std::size_t KnownSize(void* p) {
  const std::uintptr_t user = reinterpret_cast<std::uintptr_t>(p);
  if (InEmergencyArena(p)) return reinterpret_cast<const TEmergencyHeader*>(user - sizeof(TEmergencyHeader))->Size;
  if (everInstalled.load(std::memory_order_relaxed) && Classify(user) == TOwner::Live) return HeaderOf(user)->Size;
  const std::uint64_t chunk = *reinterpret_cast<const std::uint64_t*>(user - 8);
  const std::uint64_t bytes = chunk & ~std::uint64_t{7};
  return bytes > 16 ? static_cast<std::size_t>(bytes - 16) : 0;
}

void* LayerReallocate(void* p, std::size_t size, const void* frame) {
  if (!p) return LayerAllocate(size, kMinAlignment, TBlockKind::Data, frame, false);
  if (emergency.load(std::memory_order_relaxed)) [[unlikely]] {
    void* q = EmergencyAllocate(size, kMinAlignment);
    if (q) std::memcpy(q, p, std::min(KnownSize(p), size));
    return q;
  }
  if (!everInstalled.load(std::memory_order_relaxed)) return __libc_realloc(p, size);
  const std::uintptr_t user = reinterpret_cast<std::uintptr_t>(p);
  switch (Classify(user)) {
    case TOwner::Foreign:
      return __libc_realloc(p, size);
    case TOwner::Damaged:
      Report(TBadFree::DamagedHeader, frame);
      errno = ENOMEM;
      return nullptr;
    case TOwner::Released:
      Report(TBadFree::MultiFree, frame);
      errno = ENOMEM;
      return nullptr;
    case TOwner::Live:
      break;
  }
  if (size == 0) {
    LayerRelease(p, frame);
    return nullptr;
  }
  TLeakBlockHeader* h = HeaderOf(user);
  if (!Tracking() || h->Base != static_cast<void*>(h) || &lists[h->List] != &OwnList() ||
      size > SIZE_MAX - kHeaderSize - kFooterSize - kMinAlignment) {
    // An aligned block, another thread's, or one reallocated where the layer stands aside: a new
    // block and a copy.
    void* q = Tracking() ? LayerAllocate(size, kMinAlignment, h->Kind, frame, false) : Plain(size, kMinAlignment, false);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min<std::uint64_t>(h->Size, size));
    LayerRelease(p, frame);
    return q;
  }
  const bool overrun = !FooterIntact(user, h->Size);
  if (TakeOff(h, user, false) == TTaken::AlreadyReleased) {
    Report(TBadFree::MultiFree, frame);
    errno = ENOMEM;
    return nullptr;
  }
  if (overrun) Report(TBadFree::Overrun, frame);
  const TBlockKind kind = h->Kind;
  void* base = __libc_realloc(h, kHeaderSize + RoundedSize(size) + kFooterSize);
  if (!base) {
    h->State = 0;
    h->Check = user ^ kLiveKey;
    Link(h);
    return nullptr;
  }
  auto* moved = static_cast<TLeakBlockHeader*>(base);
  Fill(moved, base, size, kind, frame);
  Link(moved);
  return static_cast<char*>(base) + kHeaderSize;
}

void* AlignedEntry(std::size_t alignment, std::size_t size, const void* frame) {
  return LayerAllocate(size, AlignmentFor(alignment), TBlockKind::Data, frame, false);
}

bool RegisterProcessBarrier() { return ::syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0; }

// A thread that ends gives back the blocks it kept and hands its list on: the next new thread
// takes it over with its blocks.
void ThreadEnds(void* value) {
  // After a fatal signal nothing goes back to glibc, whose heap may be damaged and locked.
  if (emergency.load(std::memory_order_relaxed)) return;
  auto* list = static_cast<TLiveList*>(value);
  if (ownList == list) {
    Enter(*list);
    TakeRemoteReleases(*list);
    reused.Closed = true;
    // Only the blocks this thread kept: a list taken over in a forked child may hold others, kept
    // by a thread the child does not have.
    for (std::size_t c = 0; c < kReusedClasses; ++c) {
      while (TLeakBlockHeader* h = reused.First[c]) {
        reused.First[c] = h->RemoteNext;
        Unlink(*list, h);
        --list->Kept;
        __libc_free(h);
      }
      reused.Count[c] = 0;
    }
    Leave(*list);
    ownList = nullptr;
  }
  list->Owned.store(false, std::memory_order_release);
}

// A child forked while another thread changed its list would find that list half-changed.
void PrepareFork() { Freeze(); }
void ParentAfterFork() { Unfreeze(); }
// Only the forking thread lives on in the child: the other lists have no owner any more.
void ChildAfterFork() {
  for (int i = 0; i < kOwnedLists; ++i)
    if (&lists[i] != ownList) {
      lists[i].Busy.store(false);
      lists[i].Owned.store(false);
    }
  lists[kSharedList].LockWord.store(false);
  frozen.store(false);
  freezeLock.store(false);
  freezing = false;
  inLock = false;
  processBarrier = processBarrier && RegisterProcessBarrier();
}

}  // namespace

void SetBadFreeHook(TBadFreeHook hook) { badFreeHook.store(hook); }

void InstallMemoryLayer(std::uint8_t flags) {
  if (!(flags & kLeakCatch) || installed.load()) return;
  options = flags;
  mainThread = pthread_self();
  processBarrier = RegisterProcessBarrier();
  listKeyReady = ::pthread_key_create(&listKey, ThreadEnds) == 0;
  // A child forked while another thread held the lock would otherwise never get it.
  ::pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork);
  everInstalled.store(true);
  installed.store(true);
}

bool MemoryLayerInstalled() { return installed.load(); }
std::uint8_t MemoryLayerFlags() { return options; }

std::vector<TLeakBlock> TakeLiveBlocks() {
  installed.store(false);
  std::vector<TLeakBlock> blocks;
  // The owners are stopped while the lists are copied: the vector's memory now comes from the previous manager.
  Freeze();
  std::size_t count = 0;
  for (const TLiveList& list : lists) count += list.Count;
  blocks.reserve(count);
  for (const TLiveList& list : lists)
    for (const TLeakBlockHeader* h = list.First; h; h = h->Next) {
      if (h->State != 0) continue;
      TLeakBlock& b = blocks.emplace_back();
      b.User = reinterpret_cast<std::uintptr_t>(h) + kHeaderSize;
      b.Size = h->Size;
      b.Kind = h->Kind;
      b.Sequence = h->Sequence;
      std::memcpy(b.RawStack, h->RawStack, std::min<std::size_t>(h->RawCount, kLeakRawSlots) * 8);
      std::memcpy(b.FrameChain, h->FrameChain, std::min<std::size_t>(h->ChainCount, kLeakStackEntries) * 8);
    }
  Unfreeze();
  // Each list is in its own order of allocation; the lists' blocks are interleaved by it.
  std::stable_sort(blocks.begin(), blocks.end(), [](const TLeakBlock& a, const TLeakBlock& b) { return a.Sequence < b.Sequence; });
  return blocks;
}

std::size_t LiveBlockCount() {
  Freeze();
  std::size_t count = 0;
  for (const TLiveList& list : lists) count += list.Count - list.Kept - list.RemoteCount.load(std::memory_order_relaxed);
  Unfreeze();
  return count;
}

std::uintptr_t LayerThreadStackTop() { return CurrentThreadStack().Top; }

void ReserveEmergencyMemory(std::size_t bytes) {
  if (emergencyBase) return;
  void* area = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return;
  emergencySize = bytes;
  emergencyBase = static_cast<char*>(area);
}

void UseEmergencyMemory() {
  if (emergencyBase) emergency.store(true);
}

// The allocator of the process. Each entry passes its own frame, so that the stacks begin at its caller.
#define VIGRUN_ENTRY extern "C" __attribute__((visibility("default"), noinline))

VIGRUN_ENTRY void* malloc(std::size_t size) {
  return LayerAllocate(size, kMinAlignment, TBlockKind::Data, __builtin_frame_address(0), false);
}

VIGRUN_ENTRY void free(void* p) { LayerRelease(p, __builtin_frame_address(0)); }

VIGRUN_ENTRY void* calloc(std::size_t count, std::size_t size) {
  std::size_t total;
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return LayerAllocate(total, kMinAlignment, TBlockKind::Data, __builtin_frame_address(0), true);
}

VIGRUN_ENTRY void* realloc(void* p, std::size_t size) { return LayerReallocate(p, size, __builtin_frame_address(0)); }

VIGRUN_ENTRY void* reallocarray(void* p, std::size_t count, std::size_t size) {
  std::size_t total;
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return LayerReallocate(p, total, __builtin_frame_address(0));
}

VIGRUN_ENTRY void* memalign(std::size_t alignment, std::size_t size) {
  return AlignedEntry(alignment, size, __builtin_frame_address(0));
}

VIGRUN_ENTRY void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return AlignedEntry(alignment, size, __builtin_frame_address(0));
}

VIGRUN_ENTRY int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = LayerAllocate(size, alignment, TBlockKind::Data, __builtin_frame_address(0), false);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

VIGRUN_ENTRY void* valloc(std::size_t size) {
  return LayerAllocate(size, static_cast<std::size_t>(::getpagesize()), TBlockKind::Data, __builtin_frame_address(0), false);
}

VIGRUN_ENTRY void* pvalloc(std::size_t size) {
  const std::size_t page = static_cast<std::size_t>(::getpagesize());
  if (size > SIZE_MAX - page) {
    errno = ENOMEM;
    return nullptr;
  }
  const std::size_t rounded = size == 0 ? page : (size + page - 1) / page * page;
  return LayerAllocate(rounded, page, TBlockKind::Data, __builtin_frame_address(0), false);
}

VIGRUN_ENTRY std::size_t malloc_usable_size(void* p) {
  if (!p) return 0;
  if (InEmergencyArena(p)) return KnownSize(p);
  const std::uintptr_t user = reinterpret_cast<std::uintptr_t>(p);
  const TOwner owner = everInstalled.load(std::memory_order_relaxed) ? Classify(user) : TOwner::Foreign;
  if (owner == TOwner::Foreign) return RealUsableSize(p);
  return owner == TOwner::Live ? HeaderOf(user)->Size : 0;
}
