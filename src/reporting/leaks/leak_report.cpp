// The sections run in order and each names itself first, so that a failure of the leak processing
// says where it happened and leaves the remaining blocks alone. The stacks are turned into call
// sites here, at the end, and only once per distinct return address.
#include "leak_report.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <unordered_map>
#include <vector>

#include "core/exception_info.h"
#include "core/process_state.h"
#include "leaks/object_class.h"
#include "leaks/program_end.h"
#include "pipeline/dispatch.h"
#include "stack/address_resolver.h"
#include "stack/call_patterns.h"
#include "stack/memory_reader.h"
#include "stack/modules.h"
#include "vigrunlog/TVigrunStackList.h"
#include "vigrunlog/VigrunExceptions.h"

namespace {

constexpr std::size_t kMaxLeaks = 1025;
// A block made by an object's constructor is called from just after the object's allocation.
constexpr std::uintptr_t kConstructorCallReach = 256;

struct TLeakGroup {
  std::vector<std::uintptr_t> Stack;  // call sites, the allocation's own first
  std::uint64_t BlockSize = 0;
  std::int64_t TotalSize = 0;
  int Count = 0;
  TBlockKind Kind = TBlockKind::Data;
  std::uintptr_t User = 0;
  QString ClassName;  // of an object made with `new`, when its type information says
  bool Dropped = false;
};

class TCallSites {
 public:
  explicit TCallSites(const TVigrunModulesList& modules) : modules_(modules) {}

  // The call instruction a return address follows; 0 when the address follows none.
  std::uintptr_t Of(std::uintptr_t returnAddress) {
    if (returnAddress < 8 || !ModuleOf(modules_, returnAddress)) return 0;
    auto [known, fresh] = sites_.try_emplace(returnAddress, 0);
    if (!fresh) return known->second;
    std::uint8_t before[7];
    if (ReadMemory(returnAddress - 7, before, sizeof before)) {
      const TCallMatch m = MatchCall(before, returnAddress, [](std::uintptr_t a, std::size_t n) { return IsReadable(a, n); });
      if (m.Matched) known->second = m.CallAddress;
    }
    return known->second;
  }

 private:
  const TVigrunModulesList& modules_;
  std::unordered_map<std::uintptr_t, std::uintptr_t> sites_;
};

template <std::size_t Count>
std::vector<std::uintptr_t> CallSitesOf(const std::uint64_t (&words)[Count], TCallSites& sites) {
  std::vector<std::uintptr_t> result;
  for (std::uint64_t slot : words)
    if (const std::uintptr_t site = slot ? sites.Of(slot) : 0) result.push_back(site);
  return result;
}

struct TGroupKey {
  std::uintptr_t First;
  std::uint64_t Size;
  bool operator==(const TGroupKey&) const = default;
};
struct TGroupKeyHash {
  std::size_t operator()(const TGroupKey& k) const { return std::hash<std::uintptr_t>()(k.First * 31 + k.Size); }
};

// The frame chain is exact where frame pointers are kept (the whole program is built so); the
// raw stack serves when the chain gives nothing. Blocks with the same first call site and size
// form one group, in allocation order.
std::vector<TLeakGroup> CountAllLeaks(const std::vector<TLeakBlock>& blocks, TCallSites& sites) {
  std::vector<TLeakGroup> groups;
  std::unordered_map<TGroupKey, std::size_t, TGroupKeyHash> index;
  for (const TLeakBlock& b : blocks) {
    std::vector<std::uintptr_t> stack = CallSitesOf(b.FrameChain, sites);
    if (stack.empty()) stack = CallSitesOf(b.RawStack, sites);
    if (stack.empty()) continue;
    const TGroupKey key{stack.front(), b.Size};
    if (auto found = index.find(key); found != index.end()) {
      TLeakGroup& g = groups[found->second];
      g.TotalSize += static_cast<std::int64_t>(b.Size);
      ++g.Count;
      continue;
    }
    index.emplace(key, groups.size());
    TLeakGroup& g = groups.emplace_back();
    g.Stack = std::move(stack);
    g.BlockSize = b.Size;
    g.TotalSize = static_cast<std::int64_t>(b.Size);
    g.Count = 1;
    g.Kind = b.Kind;
    g.User = b.User;
  }
  return groups;
}

// A block is a son of a leaked object when it was made inside a constructor of the object's class
// run just after the object's allocation: its stack passes through a call site a little after the
// allocation's own, in the same caller, with a constructor of that class at or just before it
// (inlined constructors share their caller's frame).
bool IsSonOf(const TLeakGroup& son, const TLeakGroup& object, TAddressResolver& resolver) {
  const std::uintptr_t made = object.Stack[0], caller = object.Stack[1];
  const QString constructor = object.ClassName.section(QStringLiteral("::"), -1);
  auto inConstructor = [&](std::uintptr_t address) {
    for (const TResolvedAddress& r : resolver.ResolveLevels(address, true, true))
      if (r.Procedure == constructor && r.Class.section(QStringLiteral("::"), -1) == constructor) return true;
    return false;
  };
  for (std::size_t k = 0; k + 1 < son.Stack.size(); ++k) {
    const std::uintptr_t site = son.Stack[k];
    if (son.Stack[k + 1] != caller || site <= made || site - made > kConstructorCallReach) continue;
    if (inConstructor(site) || (k > 0 && inConstructor(son.Stack[k - 1]))) return true;
  }
  return false;
}

void RemoveLeaksSons(std::vector<TLeakGroup>& groups, TAddressResolver& resolver) {
  std::vector<int> parent(groups.size(), -1);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const TLeakGroup& object = groups[i];
    if (object.Dropped || object.ClassName.isEmpty() || object.Stack.size() < 2) continue;
    for (std::size_t j = 0; j < groups.size(); ++j)
      if (j != i && !groups[j].Dropped && parent[j] < 0 && IsSonOf(groups[j], object, resolver)) parent[j] = static_cast<int>(i);
  }
  std::vector<std::int64_t> own(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) own[i] = groups[i].TotalSize;
  for (std::size_t j = 0; j < groups.size(); ++j) {
    if (parent[j] < 0) continue;
    int root = parent[j];
    std::size_t steps = 0;
    while (parent[root] >= 0 && steps++ < groups.size()) root = parent[root];
    if (parent[root] >= 0) continue;  // sons of each other: neither is folded
    groups[root].TotalSize += own[j];
    groups[j].Dropped = true;
  }
}

// The C and C++ run-time libraries keep some memory for the whole run (the time zone's data, the
// network interfaces' cache of name lookups, the locale's names): a block they allocated themselves
// is theirs, whoever called them. (Where their debug information is not installed they have no
// source lines, and such blocks are left out anyway.)
bool RunTimeModule(const TVigrunModuleInfo* module) {
  static const QStringList runTime{QStringLiteral("libc.so.6"), QStringLiteral("libm.so.6"), QStringLiteral("ld-linux-x86-64.so.2"),
                                   QStringLiteral("libstdc++.so.6"), QStringLiteral("libgcc_s.so.1")};
  return module && runTime.contains(module->FileName());
}

bool AddLeak(TVigrunStackList& list, const TLeakGroup& g, const QString& type, const TVigrunModulesList& modules,
             TAddressResolver& resolver, std::uint32_t thread, bool dropRunTime) {
  std::vector<TVigrunStackEntry> entries;
  for (std::uintptr_t address : g.Stack)
    for (const TResolvedAddress& r : resolver.ResolveLevels(address, true, true)) {
      if (r.Kind < TVigrunEntryKind::ProcedureOnly) continue;
      if (entries.empty() && (r.Kind != TVigrunEntryKind::Full || IsLibraryCode(r))) return false;
      if (IsLibraryCode(r)) continue;
      entries.push_back(EntryOf(r, r.Kind, ModuleOf(modules, address), address, thread));
    }
  if (entries.empty()) return false;
  if (dropRunTime && RunTimeModule(entries.front().Module)) return false;
  entries.front().Leak = true;
  entries.front().LeakType = type;
  entries.front().LeakSize = g.TotalSize;
  entries.front().LeakCount = g.Count;
  for (TVigrunStackEntry& e : entries) list.Entries.push_back(std::move(e));
  return true;
}

QString section;

void Section(const char* name) { section = QString::fromLatin1(name); }

void SectionFailed() {
  const QByteArray text = QStringLiteral("Error in VLeaks \"%1\" section.").arg(section).toLocal8Bit();
  std::fprintf(stderr, "Error: %s\n", text.constData());
}

// The reduction of the live blocks to the report's leak entries; `totalSize` and `totalCount` sum
// what is reported.
TVigrunStackList LeakEntries(const std::vector<TLeakBlock>& blocks, std::uint8_t flags, TVigrunModulesList& modules,
                             std::int64_t* totalSize, int* totalCount) {
  *totalSize = 0;
  *totalCount = 0;
  TVigrunStackList list;
  Section("PurgeCallStacks");
  TCallSites sites(modules);
  Section("CountAllLeaks");
  std::vector<TLeakGroup> groups = CountAllLeaks(blocks, sites);
  Section("RemoveExtraLeaks");
  if (groups.size() > kMaxLeaks) groups.resize(kMaxLeaks);
  for (TLeakGroup& g : groups)
    if (g.Kind == TBlockKind::Object) g.ClassName = ObjectClassName(g.User, g.BlockSize);
  TAddressResolver& resolver = ProcessResolver();
  resolver.Refresh();
  if (flags & kLeakFoldSons) {
    Section("RemoveLeaksSons");
    RemoveLeaksSons(groups, resolver);
  }
  Section("HandleAnyLeak");
  const std::uint32_t thread = static_cast<std::uint32_t>(CurrentThreadId());
  for (const TLeakGroup& g : groups) {
    if (g.Dropped) continue;
    const QString type = g.ClassName.isEmpty() ? QStringLiteral("Data") : g.ClassName;
    if (!AddLeak(list, g, type, modules, resolver, thread, flags & kLeakDropKnown)) continue;
    *totalSize += g.TotalSize;
    *totalCount += g.Count;
  }
  return list;
}

}  // namespace

void ReportLeaksAtExit() {
  // A program ended from inside its run still had its objects in use: nothing is reported, and the
  // layer stays in place for what remains of the end.
  if (!MemoryLayerInstalled() || EndedByExitCall()) return;
  TVigrunProcessState& s = State();
  try {
    Section("Lock AllocatedList_Lock");
    const std::vector<TLeakBlock> blocks = TakeLiveBlocks();
    if (blocks.empty() || !s.Enabled) return;
    RefreshModules(s.Modules);
    std::int64_t totalSize = 0;
    int totalCount = 0;
    const TVigrunStackList leaks = LeakEntries(blocks, MemoryLayerFlags(), s.Modules, &totalSize, &totalCount);
    if (totalSize == 0 || leaks.Entries.empty()) return;

    // One address for the whole report when every leak was made at the same place.
    std::uintptr_t address = 0;
    for (const TVigrunStackEntry& e : leaks.Entries) {
      if (!e.Leak) continue;
      if (address == 0) {
        address = e.Address;
      } else if (address != e.Address) {
        address = 0;
        break;
      }
    }
    Section("ShowLeaks");
    const TVigrunModuleOptions& o = s.Options;
    const QString message =
        QStringLiteral("%1: %2=%3 - %4=%5").arg(o.Texts[kTextMemoryLeak], o.Texts[kTextLeakTotalSize]).arg(totalSize).arg(o.Texts[kTextLeakCount]).arg(totalCount);
    s.Options.AddAssemblerAndCPU = false;
    TExceptNotifyParams p;
    p.Exception = DescribeException(std::make_exception_ptr(EMemoryLeak(message.toStdString())));
    p.Address = reinterpret_cast<void*>(address);
    p.Kind = TEntryKind::Leak;
    p.ReadyStack = &leaks;
    p.QuietEvents = true;
    DispatchException(std::move(p));
  } catch (...) {
    SectionFailed();
  }
}

void ReportBadFree(TBadFree what, std::uintptr_t returnAddress, std::uintptr_t stackPosition) {
  TVigrunProcessState& s = State();
  if (!s.Enabled) return;
  try {
    TExceptNotifyParams p;
    const std::string text = (what == TBadFree::MultiFree ? s.Options.Texts[kTextMultiFree] : s.Options.Texts[kTextOverrun]).toStdString();
    p.Exception = what == TBadFree::MultiFree ? DescribeException(std::make_exception_ptr(EMultiFree(text)))
                                              : DescribeException(std::make_exception_ptr(EMemoryOverrun(text)));
    // The call instruction of the free, so that its line is the one named.
    p.Address = reinterpret_cast<void*>(returnAddress - 1);
    p.Kind = TEntryKind::Leak;
    p.StackPosition = stackPosition;
    p.StackTop = LayerThreadStackTop();
    DispatchException(std::move(p));
  } catch (...) {
  }
}
