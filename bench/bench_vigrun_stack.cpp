// Resolving stacks: 30 addresses of the real tessaly binary with the library, cold (a new session
// that reads the debug information) and warm, beside elfutils' eu-addr2line on the same addresses;
// the raw scan of 100 KB of stack; and collecting five other threads' stacks.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <atomic>
#include <thread>
#include <vector>

#include "core/process_state.h"
#include "stack/address_resolver.h"
#include "stack/modules.h"
#include "stack/stack_walk.h"
#include "stack/thread_stacks.h"

namespace {

const QString kTessaly = QStringLiteral(TESSALY_EXECUTAVEL);

// Addresses inside tessaly's own functions, one per function, in the order of its symbol table.
const QStringList& AllAddresses() {
  // The list is built once, on the first call, and kept for every benchmark of the run, so nm runs
  // only once.
  static const QStringList addresses = [] {
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("--defined-only"), kTessaly});
    nm.waitForFinished(60000);
    QStringList functions;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      // Keeps only lines of exactly three fields ("address type name") whose symbol lies in the
      // text section, as global T or local t, and whose name is a mangled nested C++ name (prefix
      // _ZN).
      if (f.size() == 3 && (f[1] == "T" || f[1] == "t") && f[2].startsWith("_ZN")) functions << QString::fromLatin1(f[0]);
    }
    QStringList all;
    // Adds 4 so the address falls inside the function rather than on its first byte; a symbol at
    // 0000000000401a30 becomes "0x401a34".
    for (const QString& f : functions) all << QStringLiteral("0x%1").arg(f.toULongLong(nullptr, 16) + 4, 0, 16);
    return all;
  }();
  return addresses;
}

// The 30 addresses of the stack: spread over the symbol table.
const QStringList& Addresses() {
  // Spreads the 30 picks evenly with index i * size / 30: with 3,000 functions they are 0, 100, …,
  // 2900; with only 10 some repeat (0, 0, 0, 1, …); with none the list stays empty.
  static const QStringList picked = [] {
    QStringList p;
    const QStringList& all = AllAddresses();
    for (int i = 0; i < 30 && !all.isEmpty(); ++i) p << all[(i * all.size()) / 30];
    return p;
  }();
  return picked;
}

void ResolveAll(TAddressResolver& resolver) {
  int lines = 0;
  // Counts the addresses that came back with a line number; DoNotOptimize keeps the resolving from
  // being dropped as unused.
  for (const QString& a : Addresses()) lines += resolver.Resolve(a.toULongLong(nullptr, 16)).Line > 0;
  benchmark::DoNotOptimize(lines);
}

void BM_ResolveTessalyStackCold(benchmark::State& state) {
  for (auto _ : state) {
    // A new resolver each iteration, so every pass pays for reading the debug information again.
    TAddressResolver resolver(kTessaly);
    ResolveAll(resolver);
  }
}
BENCHMARK(BM_ResolveTessalyStackCold)->Unit(benchmark::kMillisecond);

void BM_ResolveTessalyStackWarm(benchmark::State& state) {
  TAddressResolver resolver(kTessaly);
  // One untimed pass first, so the timed loop only meets what the session has already loaded.
  ResolveAll(resolver);
  int lines = 0;
  // A second pass only to count how many addresses get a line, shown as the with_line counter.
  for (const QString& a : Addresses()) lines += resolver.Resolve(a.toULongLong(nullptr, 16)).Line > 0;
  state.counters["with_line"] = lines;
  for (auto _ : state) ResolveAll(resolver);
}
BENCHMARK(BM_ResolveTessalyStackWarm)->Unit(benchmark::kMillisecond);

// Warm, but every iteration asks for 30 addresses the session has not resolved before.
void BM_ResolveTessalyNewAddressesWarm(benchmark::State& state) {
  TAddressResolver resolver(kTessaly);
  ResolveAll(resolver);
  const QStringList& all = AllAddresses();
  qsizetype next = 0;
  for (auto _ : state) {
    int lines = 0;
    // Steps through the whole list by 7, wrapping around: with 1,000 functions the order is 0, 7,
    // …, 994, then 1.
    for (int i = 0; i < 30; ++i, next = (next + 7) % all.size()) lines += resolver.Resolve(all[next].toULongLong(nullptr, 16)).Line > 0;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["functions"] = static_cast<double>(all.size());
}
// 30 iterations of 30 addresses stay within the program's functions: none is asked twice.
BENCHMARK(BM_ResolveTessalyNewAddressesWarm)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_EuAddr2lineSameAddresses(benchmark::State& state) {
  for (auto _ : state) {
    QProcess tool;
    // -f asks for function names, -i for inlined frames, -e names the binary; a new process per
    // iteration, so its start-up and debug reading are timed like the cold case.
    tool.start(QStringLiteral("eu-addr2line"), QStringList{QStringLiteral("-f"), QStringLiteral("-i"), QStringLiteral("-e"), kTessaly} + Addresses());
    tool.waitForFinished(60000);
    benchmark::DoNotOptimize(tool.readAllStandardOutput());
  }
}
BENCHMARK(BM_EuAddr2lineSameAddresses)->Unit(benchmark::kMillisecond);

// 100 KB of stack-like words: mostly data, with return addresses of this program among them.
void BM_RawScanOf100KB(benchmark::State& state) {
  TVigrunModulesList modules;
  RefreshModules(modules);
  std::vector<std::uintptr_t> words(kMaxStackScan / sizeof(std::uintptr_t));
  QRandomGenerator random(7);
  const auto code = reinterpret_cast<std::uintptr_t>(&BM_RawScanOf100KB);
  // One word in 40 (i = 0, 40, 80, …) points up to 400 bytes past the start of this function, the
  // others are random 64-bit values; the fixed seed 7 gives the same words on every run.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = i % 40 == 0 ? code + random.bounded(400) : random.generate64();
  TWalkRequest r;
  r.Copy = reinterpret_cast<const std::uint8_t*>(words.data());
  // The walk treats the copied words as lying from CopyStart up to Top, so only their values
  // matter, not where the vector really is.
  r.CopyStart = 0x7f0000000000;
  r.CopyLength = kMaxStackScan;
  r.Start = r.CopyStart;
  r.Top = r.CopyStart + kMaxStackScan;
  r.UseDebug = false;
  r.ResolveTargets = false;
  for (auto _ : state) {
    TVigrunStackList list;
    // A fresh list each iteration, so entries do not pile up across iterations.
    WalkStack(list, modules, ProcessResolver(), r);
    benchmark::DoNotOptimize(list.Entries.size());
  }
}
BENCHMARK(BM_RawScanOf100KB)->Unit(benchmark::kMillisecond);

// noinline keeps this frame on each sleeping thread's stack; the 5 ms naps keep the threads asleep
// while they are captured.
__attribute__((noinline)) void Sleeper(std::atomic<bool>* stop) {
  while (!stop->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void BM_FiveOtherThreadsStacks(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) threads.emplace_back(Sleeper, &stop);
  // Gives the five threads time to begin before the first capture.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  TVigrunModulesList modules;
  RefreshModules(modules);
  std::size_t walked = 0;
  for (auto _ : state) {
    TVigrunStackList list;
    // The main thread is skipped, and a thread whose capture fails is neither walked nor counted.
    for (const TThreadEntry& t : State().Threads.Snapshot()) {
      if (t.Main) continue;
      TThreadCapture capture;
      if (!CaptureThread(t.Id, t.StackTop, 200, &capture)) continue;
      TWalkRequest r;
      r.Copy = capture.Stack.data();
      r.CopyStart = capture.StackStart;
      r.CopyLength = capture.Stack.size();
      r.Start = capture.StackStart;
      r.Top = capture.StackStart + capture.Stack.size();
      r.Thread = static_cast<std::uint32_t>(t.Id);
      WalkStack(list, modules, ProcessResolver(), r);
      ++walked;
    }
    benchmark::DoNotOptimize(list.Entries.size());
  }
  // Walked stacks per iteration: 50 walks over 10 iterations shows 5.
  state.counters["threads"] = static_cast<double>(walked) / static_cast<double>(state.iterations());
  // The stop flag must be set before the joins, or each join would wait for a loop that never
  // ends.
  stop = true;
  for (std::thread& t : threads) t.join();
}
BENCHMARK(BM_FiveOtherThreadsStacks)->Unit(benchmark::kMillisecond);

}  // namespace
