// Where the thread's registers are known, its frames are followed by the modules' call-frame
// information first: return addresses that earlier calls left on the stack are never taken for
// calls. The scan's slots are 64-bit. The stack is read in blocks of 400 bytes (one read that cannot
// fault per block, 8 bytes at a time where a block is not readable whole); only values that point
// into a loaded module's segments are looked at further, which keeps the code reads to the real
// candidates.
#include "stack_walk.h"

#include <cstring>
#include <vector>

#include "stack/address_resolver.h"
#include "stack/call_patterns.h"
#include "stack/memory_reader.h"
#include "stack/modules.h"

namespace {

constexpr std::size_t kBlock = 400;

class EntryAdder {
 public:
  EntryAdder(TVigrunStackList& list, const TVigrunModulesList& modules, TAddressResolver& resolver, const TWalkRequest& r)
      : list_(list), modules_(modules), resolver_(resolver), r_(r) {}

  // One entry per level of the address (its inlined functions, innermost first), all of one group.
  void Add(std::uintptr_t address, bool exceptionEntry, bool callTarget = false, bool scanned = false) {
    const TVigrunModuleInfo* module = ModuleOf(modules_, address);
    const std::size_t group = groups_.empty() ? 0 : groups_.back() + 1;
    bool added = false;
    for (const TResolvedAddress& resolved : resolver_.ResolveLevels(address, r_.UseDebug, r_.KeepLibraryFrames)) {
      if (list_.Entries.size() >= kMaxStackEntries) break;
      const int index = index_++;
      if (r_.FirstIndex >= 0 && index < r_.FirstIndex) continue;
      if (r_.MaxCount >= 0 && added_ >= r_.MaxCount) break;
      TVigrunEntryKind kind = resolved.Kind;
      if (kind == TVigrunEntryKind::Hidden && module) kind = TVigrunEntryKind::ModuleOnly;
      if (!(r_.KindMask & (1u << static_cast<unsigned>(kind)))) continue;
      TVigrunStackEntry e = EntryOf(resolved, kind, module, address, r_.Thread);
      e.ThreadRole = r_.Role;
      e.ExceptionEntry = exceptionEntry && !added;
      e.Scanned = scanned;
      list_.Entries.push_back(std::move(e));
      groups_.push_back(group);
      ++added_;
      added = true;
    }
    if (added && callTarget) targets_.push_back(group);
  }

  // The entries of called procedures' first instructions, by their group.
  const std::vector<std::size_t>& CallTargets() const { return targets_; }
  // For each entry added, the group of the address it belongs to.
  const std::vector<std::size_t>& Groups() const { return groups_; }

 private:
  TVigrunStackList& list_;
  const TVigrunModulesList& modules_;
  TAddressResolver& resolver_;
  const TWalkRequest& r_;
  int index_ = 0;
  int added_ = 0;
  std::vector<std::size_t> targets_;
  std::vector<std::size_t> groups_;
};

bool InModule(const TVigrunModulesList& modules, std::uintptr_t address) { return ModuleOf(modules, address) != nullptr; }

// A jump through an import slot (FF 25, relative on x86-64) leads to the real target.
std::uintptr_t FollowImportJump(std::uintptr_t target) {
  std::uint8_t code[6];
  if (!ReadMemory(target, code, sizeof code)) return target;
  std::size_t at = 0;
  if (code[0] == 0xF3 && code[1] == 0x0F) return target;  // an end-branch marker first: leave it
  if (code[at] != 0xFF || code[at + 1] != 0x25) return target;
  std::int32_t displacement;
  std::memcpy(&displacement, code + 2, sizeof displacement);
  std::uintptr_t destination = 0;
  if (!ReadMemory(target + 6 + displacement, &destination, sizeof destination)) return target;
  return destination;
}

// A word of the walked stack: from its copy where the copy holds it, else live memory read safely.
bool ReadStackWord(const TWalkRequest& r, std::uintptr_t address, std::uint64_t* value) {
  if (r.Copy && address >= r.CopyStart && address + 8 <= r.CopyStart + r.CopyLength) {
    std::memcpy(value, r.Copy + (address - r.CopyStart), 8);
    return true;
  }
  return ReadMemory(address, value, 8);
}

// The call instruction a return address comes back from, as the scan would find it; just before the
// return address when its bytes match no call form.
std::uintptr_t CallBefore(std::uintptr_t returnAddress) {
  std::uint8_t before[7];
  const auto readable = [](std::uintptr_t address, std::size_t size) { return IsReadable(address, size); };
  if (returnAddress > 7 && ReadMemory(returnAddress - 7, before, sizeof before))
    if (const TCallMatch call = MatchCall(before, returnAddress, readable); call.Matched) return call.CallAddress;
  return returnAddress - 1;
}

// The frames above the stopped one by the modules' call-frame information; where the chain breaks
// off, the scan goes on from the last frame reached. Returns where the scan must start (the stack's
// top when the chain reached the thread's first frame).
std::uintptr_t WalkFrames(const TWalkRequest& r, TAddressResolver& resolver, EntryAdder& adder) {
  if (!r.Context || !r.Context->Valid || r.Context->Registers[kRegRip] != r.ExceptionAddress) return r.Start;
  const TFrameChain chain = resolver.FrameChain(r.Context->Registers, r.Thread,
                                                [&r](std::uintptr_t address, std::uint64_t* value) { return ReadStackWord(r, address, value); });
  for (const TFrameChain::Frame& f : chain.Callers) adder.Add(f.Activation ? f.ProgramCounter : CallBefore(f.ProgramCounter), false);
  if (chain.Complete) return r.Top;
  return chain.Callers.empty() ? r.Start : std::max(r.Start, static_cast<std::uintptr_t>(chain.LastStackPointer));
}

void Scan(const TWalkRequest& r, std::uintptr_t from, const TVigrunModulesList& modules, EntryAdder& adder) {
  std::uintptr_t start = from & ~std::uintptr_t{7};
  std::uintptr_t top = r.Top;
  if (top <= start) return;
  if (top - start > kMaxStackScan) top = start + kMaxStackScan;
  const auto readable = [](std::uintptr_t address, std::size_t size) { return IsReadable(address, size); };
  std::uint8_t block[kBlock];
  for (std::uintptr_t at = start; at < top; at += kBlock) {
    const std::size_t length = std::min<std::uintptr_t>(kBlock, top - at);
    bool whole = false;
    std::vector<bool> slotRead;
    if (r.Copy && at >= r.CopyStart && at + length <= r.CopyStart + r.CopyLength) {
      std::memcpy(block, r.Copy + (at - r.CopyStart), length);
      whole = true;
    } else if (!r.Copy) {
      whole = ReadMemory(at, block, length);
    }
    for (std::size_t offset = 0; offset + 8 <= length; offset += 8) {
      std::uintptr_t value = 0;
      if (whole) {
        std::memcpy(&value, block + offset, 8);
      } else if (r.Copy || !ReadMemory(at + offset, &value, 8)) {
        continue;
      }
      if (value < 8 || !InModule(modules, value)) continue;
      std::uint8_t before[7];
      if (!ReadMemory(value - 7, before, sizeof before)) continue;
      const TCallMatch call = MatchCall(before, value, readable);
      if (!call.Matched) continue;
      if (call.Direct && r.ResolveTargets) {
        const std::uintptr_t target = FollowImportJump(call.Target);
        std::uint8_t first = 0;
        if (ReadMemory(target, &first, 1) && first != 0xE8 && InModule(modules, target)) adder.Add(target, false, true, true);
      }
      adder.Add(call.CallAddress, false, false, true);
    }
  }
}

bool Visible(const TVigrunStackEntry& e) {
  return e.Kind == TVigrunEntryKind::ProcedureOnly || e.Kind == TVigrunEntryKind::UnitAndProcedure || e.Kind == TVigrunEntryKind::Full;
}

// The entries of one address (its inline levels) are one group, hidden or kept whole: [Begin, End).
struct EntryGroup {
  std::size_t Begin = 0, End = 0;
};

std::vector<EntryGroup> GroupsOf(std::size_t first, const std::vector<std::size_t>& groupOfEntry) {
  std::vector<EntryGroup> groups;
  for (std::size_t k = 0; k < groupOfEntry.size(); ++k) {
    if (groups.empty() || groupOfEntry[k] != groupOfEntry[k - 1]) groups.push_back({first + k, first + k});
    groups.back().End = first + k + 1;
  }
  return groups;
}

// Hides the repeats a raw scan finds: the same call seen twice close together, and a procedure's
// first line right after an entry of that same procedure.
void PostFilter(std::vector<TVigrunStackEntry>& entries, std::size_t first, const std::vector<std::size_t>& groupOfEntry,
                const std::vector<std::size_t>& callTargets) {
  const std::vector<EntryGroup> groups = GroupsOf(first, groupOfEntry);
  auto visible = [&](const EntryGroup& g) {
    for (std::size_t k = g.Begin; k < g.End; ++k)
      if (Visible(entries[k])) return true;
    return false;
  };
  auto hide = [&](const EntryGroup& g) {
    for (std::size_t k = g.Begin; k < g.End; ++k) entries[k].Kind = TVigrunEntryKind::Hidden;
  };
  if (groups.size() >= 2) {
    for (std::size_t i = groups.size() - 1; i-- > 0;) {
      const EntryGroup& g = groups[i];
      // A frame of the chain is a real call, a recursion's included: only the scan's finds repeat.
      if (!visible(g) || !entries[g.Begin].Scanned) continue;
      int seen = 0;
      for (std::size_t j = i + 1; j < groups.size() && seen < 2; ++j) {
        const EntryGroup& later = groups[j];
        if (!visible(later)) continue;
        ++seen;
        if (entries[later.Begin].Module == entries[g.Begin].Module && entries[later.Begin].Address == entries[g.Begin].Address) {
          hide(g);
          break;
        }
      }
    }
  }
  // A procedure's first line, found by resolving a call's target, says less than the entry of the
  // same procedure just before it (where that procedure really was): the first line goes. The
  // procedure called is the target's outermost level; the one before is the previous group's.
  for (std::size_t t : callTargets) {
    const EntryGroup& g = groups[t];
    const TVigrunStackEntry& called = entries[g.End - 1];
    if (g.Begin <= first || called.Kind != TVigrunEntryKind::Full) continue;
    for (std::size_t j = g.Begin; j-- > first;) {
      const TVigrunStackEntry& before = entries[j];
      if (before.Kind == TVigrunEntryKind::Hidden) continue;
      if (before.Thread == called.Thread && before.Unit == called.Unit && before.Class == called.Class &&
          before.Procedure == called.Procedure)
        hide(g);
      break;
    }
  }
}

}  // namespace

void WalkStack(TVigrunStackList& list, const TVigrunModulesList& modules, TAddressResolver& resolver, const TWalkRequest& r) {
  const std::size_t first = list.Entries.size();
  EntryAdder adder(list, modules, resolver, r);
  if (r.ExceptionAddress) adder.Add(r.ExceptionAddress, true);
  Scan(r, WalkFrames(r, resolver, adder), modules, adder);
  PostFilter(list.Entries, first, adder.Groups(), adder.CallTargets());
}
