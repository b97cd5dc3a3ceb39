// The stack walk's parts in process: the call patterns, the entry limit, names, the readers of the
// system's files and the network values.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/mman.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

#include "stack/address_resolver.h"
#include "stack/call_patterns.h"
#include "stack/memory_reader.h"
#include "stack/modules.h"
#include "stack/stack_walk.h"
#include "system/proc_readers.h"
#include "system/processes.h"
#include "system/system_values.h"

namespace {

// Seven bytes ending at R, from the instruction bytes given (right-aligned).
std::array<std::uint8_t, 7> Before(std::initializer_list<std::uint8_t> bytes) {
  // Fills all seven slots with 0x90 and then copies the given bytes into the last slots, so they
  // end right before R. For example, Before({0xFF, 0xD3}) starts copying at index 5 and leaves
  // five fill bytes in front. At most seven bytes fit.
  std::array<std::uint8_t, 7> b{0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
  std::size_t at = 7 - bytes.size();
  for (std::uint8_t x : bytes) b[at++] = x;
  return b;
}

// Each case is matched against R = 0x100000. A match must report its call as starting `length`
// bytes before R, and a refused case must report no match at all.
TEST(CallPatterns, EachCallFormIsTakenAtItsLengthAndTheRefusedOnesAreNot) {
  const std::uintptr_t r = 0x100000;
  // Readability predicates, taking an address and a size, that answer yes to every query or no to
  // every query. The matcher uses them to decide whether a call's target or pointer can be read.
  const auto all = [](std::uintptr_t, std::size_t) { return true; };
  const auto none = [](std::uintptr_t, std::size_t) { return false; };
  // `readable` picks the predicate for the case, `matched` is the expected verdict, and `length`
  // is the expected size of the call instruction, used only when it matches.
  const struct {
    std::array<std::uint8_t, 7> bytes;
    bool readable;
    bool matched;
    std::uintptr_t length;
  } cases[] = {
      {Before({0xE8, 0x10, 0x00, 0x00, 0x00}), true, true, 5},
      {Before({0xE8, 0x10, 0x00, 0x00, 0x00}), false, false, 0},  // an accidental E8: its target cannot be read
      {Before({0xFF, 0xD3}), true, true, 2},
      {Before({0xFF, 0x16}), true, true, 2},
      {Before({0xFF, 0x14}), true, false, 0},  // 14 needs the stack byte
      {Before({0xFF, 0x90, 0x00, 0x40, 0x00, 0x00}), true, true, 6},   // displacement 0x4000
      {Before({0xFF, 0x90, 0x00, 0x50, 0x00, 0x00}), true, false, 0},  // displacement 0x5000
      {Before({0xFF, 0x91, 0x00, 0xC0, 0xFF, 0xFF}), true, true, 6},   // -0x4000
      {Before({0xFF, 0x14, 0x24}), true, true, 3},
      {Before({0xFF, 0x54, 0x24, 0x08}), true, true, 4},
      {Before({0xFF, 0x94, 0x24, 0x00, 0x01, 0x00, 0x00}), true, true, 7},
      {Before({0xFF, 0x15, 0x00, 0x10, 0x00, 0x00}), true, true, 6},
      {Before({0xFF, 0x15, 0x00, 0x10, 0x00, 0x00}), false, false, 0},
      {Before({0x8B, 0x45, 0x08, 0xFF, 0x50, 0x10}), true, true, 3},  // a load, then a call through it
      {Before({0x90, 0x90, 0x90, 0xFF, 0x50, 0x10}), true, false, 0},  // no load before it
      {Before({0x48, 0x89, 0xC7}), true, false, 0},
  };
  // Counts the cases, so each failure message names the case that failed.
  int n = 0;
  for (const auto& c : cases) {
    // The two lambdas have different types, so wrapping one arm in std::function gives the
    // conditional a common type to convert the other arm to.
    const TCallMatch m = MatchCall(c.bytes.data(), r, c.readable ? std::function<bool(std::uintptr_t, std::size_t)>(all) : none);
    EXPECT_EQ(m.Matched, c.matched) << "case " << n;
    if (c.matched) {
      // For the six-byte forms this is 0x100000 - 6 = 0xFFFFA. For the leading 5-byte case it is
      // 0xFFFFB.
      EXPECT_EQ(m.CallAddress, r - c.length) << "case " << n;
    }
    ++n;
  }
  // A matched direct call must also report its target. Here the test expects r - 0x10 = 0xFFFF0.
  const TCallMatch direct = MatchCall(Before({0xE8, 0xF0, 0xFF, 0xFF, 0xFF}).data(), r, all);
  EXPECT_TRUE(direct.Direct);
  EXPECT_EQ(direct.Target, r - 0x10);
}

TEST(MemoryReader, AnUnmappedOrProtectedAddressIsAFailedReadNotAFault) {
  // One anonymous page with no access rights, so any touch of it faults in hardware. ReadMemory
  // has to turn that into a false result rather than a crash.
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  std::uint64_t value = 0;
  EXPECT_FALSE(ReadMemory(reinterpret_cast<std::uintptr_t>(page), &value, 8));
  // Addresses 0 and 8 lie in the lowest page, which is normally unmapped.
  EXPECT_FALSE(ReadMemory(0, &value, 8));
  EXPECT_FALSE(ReadMemory(8, &value, 8));
  const std::uint64_t here = 42;
  // A readable local, to check that a good read copies all 8 bytes.
  EXPECT_TRUE(ReadMemory(reinterpret_cast<std::uintptr_t>(&here), &value, 8));
  EXPECT_EQ(value, 42u);
  ::munmap(page, 4096);
}

// One module list shared by every test in this file.
TVigrunModulesList& Modules() {
  // The static is built once, on the first call, by the lambda; the language makes that first
  // initialisation thread-safe. Later calls get the same snapshot, and nothing here refreshes it.
  static TVigrunModulesList modules = [] {
    TVigrunModulesList m;
    RefreshModules(m);
    return m;
  }();
  return modules;
}

// Kept out of line so it has its own frame. The walk then begins at this function's frame address.
__attribute__((noinline)) std::size_t WalkHere() {
  std::uintptr_t low = 0;
  TVigrunStackList list;
  TWalkRequest r;
  // The walk starts at this frame and runs up to the stack's top.
  r.Start = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // The whole rest of this thread's stack, whatever its size.
  pthread_attr_t attributes;
  void* base = nullptr;
  std::size_t size = 0;
  pthread_getattr_np(pthread_self(), &attributes);
  // pthread_attr_getstack gives the lowest address and the size. The stack grows down from low +
  // size, which is therefore the walk's upper bound.
  pthread_attr_getstack(&attributes, &base, &size);
  pthread_attr_destroy(&attributes);
  low = reinterpret_cast<std::uintptr_t>(base);
  r.Top = low + size;
  // Only the count of entries matters here, so call targets are not resolved.
  r.ResolveTargets = false;
  WalkStack(list, Modules(), ProcessResolver(), r);
  return list.Entries.size();
}

// Each level recurses once, so Deep(n) leaves n frames of itself above WalkHere.
__attribute__((noinline)) std::size_t Deep(int depth) {
  if (depth == 0) return WalkHere();
  const std::size_t found = Deep(depth - 1);
  // Code after the recursive call keeps that call out of tail position. Each level therefore keeps
  // its frame and return address instead of being turned into a jump.
  asm volatile("" ::: "memory");
  return found;
}

// 1500 levels exceed the limit, so the walk must stop at exactly kMaxStackEntries. Twenty levels
// stay under the limit, yet each level must still give at least one entry.
TEST(StackWalk, ADeepRecursionGivesAtMost1025Entries) {
  EXPECT_EQ(Deep(1500), kMaxStackEntries);
  EXPECT_LT(Deep(20), kMaxStackEntries);
  EXPECT_GE(Deep(20), 20u);
}

// The cases pin down the expected split. Leading namespaces are dropped, so "tessaly::TDm" gives
// TDm. "dm::Abrir" in dm.cpp gives no class. Template arguments containing "::" stay whole in the
// class. A leading '@' becomes '_'.
TEST(Names, QualifiedNamesPartIntoClassAndProcedure) {
  const struct {
    const char* qualified;
    const char* unit;
    const char* className;
    const char* procedure;
  } cases[] = {{"TFormMorvane::BotSalvaClick", "form_morvane.cpp", "TFormMorvane", "BotSalvaClick"},
               {"tessaly::TDm::Abrir", "dm.cpp", "TDm", "Abrir"},
               {"dm::Abrir", "dm.cpp", "", "Abrir"},
               {"(anonymous namespace)::Helper", "x.cpp", "", "Helper"},
               {"std::vector<a::b, std::allocator<a::b> >::push_back", "v.h", "vector<a::b, std::allocator<a::b> >", "push_back"},
               {"main", "main.cpp", "", "main"},
               {"@Init", "u.cpp", "", "_Init"}};
  for (const auto& c : cases) {
    QString className, procedure;
    SplitQualifiedName(QString::fromLatin1(c.qualified), QString::fromLatin1(c.unit), &className, &procedure);
    EXPECT_EQ(className, QString::fromLatin1(c.className)) << c.qualified;
    EXPECT_EQ(procedure, QString::fromLatin1(c.procedure)) << c.qualified;
  }
}

// Kept out of line so it has an address of its own, for the resolver and module tests to look up.
__attribute__((noinline)) int KnownFunction(int x) { return x * 7 + 3; }

TEST(Resolver, AnAddressOfThisTestResolvesToItsFileAndFunctionAndTheLibraryKeepsItsOwnFramesOut) {
  // The + 4 points inside the function's body rather than at its first byte.
  const auto address = reinterpret_cast<std::uintptr_t>(&KnownFunction) + 4;
  const TResolvedAddress r = ProcessResolver().Resolve(address);
  EXPECT_EQ(r.Kind, TVigrunEntryKind::Full);
  EXPECT_EQ(r.Unit, QStringLiteral("test_stack_walk.cpp"));
  EXPECT_EQ(r.Procedure, QStringLiteral("KnownFunction"));
  // An address inside the library itself (ReadMemory) must come back with its module only and an
  // empty procedure. Passing true for both extra arguments keeps the name. Passing false as the
  // second argument reduces even this test's own function to ModuleOnly, and an address as low as
  // 0x10, outside any module, is Hidden.
  const TResolvedAddress own = ProcessResolver().Resolve(reinterpret_cast<std::uintptr_t>(&ReadMemory) + 4);
  EXPECT_EQ(own.Kind, TVigrunEntryKind::ModuleOnly);
  EXPECT_TRUE(own.Procedure.isEmpty());
  const TResolvedAddress kept = ProcessResolver().Resolve(reinterpret_cast<std::uintptr_t>(&ReadMemory) + 4, true, true);
  EXPECT_EQ(kept.Procedure, QStringLiteral("ReadMemory"));
  EXPECT_EQ(ProcessResolver().Resolve(address, false).Kind, TVigrunEntryKind::ModuleOnly);
  EXPECT_EQ(ProcessResolver().Resolve(0x10).Kind, TVigrunEntryKind::Hidden);
}

// A copy of the test module whose debug information is overwritten with garbage half-way.
QString ModuleWithDamagedDwarf(const QString& folder) {
  // Copies the test module, then lists its section headers with objdump -h. In each row, field 1
  // is the section name, field 2 is the size in hex, and field 5 is the file offset.
  const QString original = QStringLiteral(VIGRUN_PROGRAMS "/libvigrun_module.so");
  const QString damaged = folder + QStringLiteral("/libdamaged.so");
  QFile::copy(original, damaged);
  QProcess objdump;
  objdump.start(QStringLiteral("objdump"), {QStringLiteral("-h"), damaged});
  objdump.waitForFinished(30000);
  for (const QByteArray& line : objdump.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    // Header lines and flag lines have fewer than six fields and are skipped. Only the .debug_info
    // and .debug_line rows are damaged.
    if (f.size() < 6 || (f[1] != ".debug_info" && f[1] != ".debug_line")) continue;
    const qint64 size = f[2].toLongLong(nullptr, 16);
    const qint64 offset = f[5].toLongLong(nullptr, 16);
    QFile file(damaged);
    file.open(QIODevice::ReadWrite);
    // The middle half of the section is overwritten with 0xFF. For example, a size of 0x400 writes
    // 0x200 bytes starting at offset + 0x100.
    file.seek(offset + size / 4);
    file.write(QByteArray(static_cast<int>(size / 2), '\xff'));
  }
  return damaged;
}

TEST(Resolver, AModuleWithDamagedDebugInformationStillGivesAnAnswerWithoutFaulting) {
  QTemporaryDir dir;
  const QString damaged = ModuleWithDamagedDwarf(dir.path());
  void* handle = dlopen(QFile::encodeName(damaged).constData(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(handle) << dlerror();
  void* function = dlsym(handle, "FailInModule");
  ASSERT_TRUE(function);
  // The module was loaded after the resolver's last look at the process, so it is refreshed before
  // the lookup.
  ProcessResolver().Refresh();
  // The damaged module must still be found by its address, even if its names and lines are lost.
  const TResolvedAddress r = ProcessResolver().Resolve(reinterpret_cast<std::uintptr_t>(function) + 4);
  EXPECT_NE(r.Kind, TVigrunEntryKind::Hidden) << "the module is known whatever its debug information says";
  // Resolves straight from the damaged file. The result is discarded: the test only requires that
  // this returns without faulting.
  TResolvedAddress offline = TAddressResolver(damaged).Resolve(0x1000);
  (void)offline;
  dlclose(handle);
}

TEST(Modules, TheListHoldsTheTestSortedWithSizesAndTheVersionOfItsFileName) {
  const TVigrunModulesList& m = Modules();
  ASSERT_FALSE(m.empty());
  // Modules are expected in non-decreasing order of start address.
  for (std::size_t i = 1; i < m.size(); ++i) EXPECT_LE(m[i - 1].Start, m[i].Start);
  // The module that contains KnownFunction must be the test executable, with a non-zero size.
  const TVigrunModuleInfo* self = ModuleOf(m, reinterpret_cast<std::uintptr_t>(&KnownFunction));
  ASSERT_TRUE(self);
  EXPECT_TRUE(self->Path.endsWith(QStringLiteral("test_vigrun_stack")));
  EXPECT_GT(self->Size, 0);
  // The version is the tail of the file name after ".so.". A name with no such tail gives an empty
  // version.
  EXPECT_EQ(VersionFromFileName(QStringLiteral("libQt6Core.so.6.4.2")), QStringLiteral("6.4.2"));
  EXPECT_TRUE(VersionFromFileName(QStringLiteral("tessaly")).isEmpty());
}

TEST(Processes, AHiddenExecutableGivesTheWholeNameFromCommAndTheIdsAreInNumericOrder) {
  const TVigrunProcessesList list = ReadProcesses();
  ASSERT_GT(list.size(), 1u);
  // Process ids must be strictly increasing, so a duplicate id also fails.
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].Id, list[i].Id) << list[i - 1].Id << " before " << list[i].Id;
  int slashed = 0;
  for (const TVigrunProcessInfo& p : list) {
    const QString folder = QStringLiteral("/proc/%1").arg(p.Id);
    // Only processes whose executable path could not be read are checked against their comm file.
    if (p.Path.startsWith(QLatin1Char('/'))) continue;  // its executable was seen
    QFile comm(folder + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly)) continue;  // ended meanwhile
    const QString name = QString::fromUtf8(comm.readAll()).trimmed();
    // A kernel worker's name goes on after "-" with the work it does now, which changes meanwhile.
    EXPECT_EQ(p.FileName().section(QLatin1Char('-'), 0, 0), name.section(QLatin1Char('-'), 0, 0)) << p.Id;
    // Counts names containing '/', such as kernel workers. Without any, the check above never met
    // the case the test is named for, so the test is skipped.
    if (name.contains(QLatin1Char('/'))) ++slashed;
  }
  if (slashed == 0) GTEST_SKIP() << "no process seen here has a \"/\" in its name (kernel threads are hidden)";
}

TEST(ProcReaders, StatLinesOsReleaseResolverAndMeminfo) {
  // The process name contains both parentheses and spaces, so it must be taken whole, up to its
  // closing ')'. Counting fields after it as proc(5) does, field 18 (priority) is 20, field 19
  // (nice) is 0, field 20 (threads) is 7, and field 41 (policy) is 0.
  const auto stat = ParseProcStat("1234 (my (odd) name) S 1 1234 1234 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 7 0 100 1000 50 "
                                  "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 1 0 0 0 0 0");
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->Name, QStringLiteral("my (odd) name"));
  EXPECT_EQ(stat->Priority, 20);
  EXPECT_EQ(stat->Threads, 7);
  EXPECT_EQ(PriorityClass(*stat), QStringLiteral("Normal"));
  // The refused lines are: an empty line, one with no name, one with an unclosed name, one with
  // too few fields, and one whose fields are not numbers.
  for (const char* bad : {"", "123", "1 (x", "1 (x) S 1 2", "1 (x) S a b c d e f g h i j k l m n o p q r s t"})
    EXPECT_FALSE(ParseProcStat(bad)) << bad;
  TProcStat s;
  const struct {
    int nice;
    unsigned policy;
    const char* text;
  } classes[] = {{0, 0, "Normal"}, {5, 0, "Below-Normal"}, {19, 0, "Low"}, {-5, 0, "Above-Normal"}, {-20, 0, "High"}, {0, 1, "Real-Time"}};
  for (const auto& c : classes) {
    s.Nice = c.nice;
    s.Policy = c.policy;
    EXPECT_EQ(PriorityClass(s), QString::fromLatin1(c.text));
  }
  EXPECT_EQ(OsReleaseValue("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "PRETTY_NAME"),
            QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
  // Single quotes are stripped too, and backslash-escaped quotes inside them are unescaped.
  EXPECT_EQ(OsReleaseValue("PRETTY_NAME='A \\\"quoted\\\" one'", "PRETTY_NAME"), QStringLiteral("A \"quoted\" one"));
  EXPECT_TRUE(OsReleaseValue("NAME=x", "PRETTY_NAME").isEmpty());
  EXPECT_EQ(NameServers("# c\nnameserver 10.0.0.1\nnameserver ::1\nnameserver 300.1.1.1\n  nameserver   8.8.4.4  \nsearch x"),
            QStringList({QStringLiteral("10.0.0.1"), QStringLiteral("8.8.4.4")}));
  EXPECT_EQ(MemInfoKb("MemTotal:       16318432 kB\nMemAvailable:    8000000 kB\n", "MemAvailable"), 8000000);
  // A value that is not a number gives -1.
  EXPECT_EQ(MemInfoKb("MemTotal: x kB", "MemTotal"), -1);
}

TEST(Network, AddressesHaveThreeDigitNumbersAndMissingOnesAreZeros) {
  // The top byte of the value is the first number, and each number is padded to three digits.
  EXPECT_EQ(ThreeDigitAddress(0xC0A8010Au), QStringLiteral("192.168.001.010"));
  EXPECT_EQ(ThreeDigitAddress(0u), QStringLiteral("000.000.000.000"));
  EXPECT_EQ(ThreeDigitAddress(QStringLiteral("8.8.4.4")), QStringLiteral("008.008.004.004"));
  EXPECT_EQ(ThreeDigitAddress(QStringLiteral("not an address")), QStringLiteral("000.000.000.000"));
  // Each adapter gives its address, mask, gateway and an on/off flag. The second adapter has no
  // gateway and is off.
  const std::vector<TNetworkAdapter> adapters = {{0xC0A8010Au, 0xFFFFFF00u, 0xC0A80101u, true}, {0x0A000005u, 0xFF000000u, 0, false}};
  const auto v = NetworkValues(adapters, {QStringLiteral("192.168.1.1")});
  // Each row lists its value for every adapter in order, each followed by " - ". Rows 3 and 4 are
  // the first and second name server from the list. With only one server given, row 4 is zeros for
  // both adapters.
  EXPECT_EQ(v[0], QStringLiteral("192.168.001.010 - 010.000.000.005 - "));
  EXPECT_EQ(v[1], QStringLiteral("255.255.255.000 - 255.000.000.000 - "));
  EXPECT_EQ(v[2], QStringLiteral("192.168.001.001 - 000.000.000.000 - "));
  EXPECT_EQ(v[3], QStringLiteral("192.168.001.001 - 192.168.001.001 - "));
  EXPECT_EQ(v[4], QStringLiteral("000.000.000.000 - 000.000.000.000 - "));
  EXPECT_EQ(v[5], QStringLiteral("ON              - OFF             - "));
  // Only bits set in the first mask are listed, and each is ON if the second mask also has it.
  // Here bit 0 is in both masks and is ON. Bit 2 is only in the first and is OFF. The lines are
  // joined by CRLF.
  EXPECT_EQ(PrivilegeLines(0b101, 0b001), QStringLiteral("cap_chown                       - ON\r\ncap_dac_read_search             - OFF"));
}

}  // namespace
