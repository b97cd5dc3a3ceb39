// The memory layer against glibc's allocator alone, side by side in one process: a malloc and free
// pair of 64 bytes and of 4 KB, from one thread and from four (goal: at most 2.5 times glibc), the
// 64-byte pair for a block at a page's start, and blocks of mixed sizes freed in random order. Then
// the end of a real program that leaked 10,000 blocks at 2,000 places (goal: the leak report under
// 1 s), beside the same program leaking nothing.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "leaks/memory_layer.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
}

namespace {

void BM_GlibcMallocFree(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* p = __libc_malloc(size);
    benchmark::DoNotOptimize(p);
    __libc_free(p);
  }
}

void BM_LayerMallocFree(benchmark::State& state) {
  if (!MemoryLayerInstalled()) {
    state.SkipWithError("the memory layer is not installed");
    return;
  }
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}

// First, while glibc's heap is alike for both: the later ones leave it laid out differently.
BENCHMARK(BM_GlibcMallocFree)->Arg(64)->Arg(4096);
BENCHMARK(BM_LayerMallocFree)->Arg(64)->Arg(4096);
BENCHMARK(BM_GlibcMallocFree)->Arg(64)->Arg(4096)->Threads(4)->UseRealTime();
BENCHMARK(BM_LayerMallocFree)->Arg(64)->Arg(4096)->Threads(4)->UseRealTime();

// The same pair for a block that begins at a page's start, which the layer must not take for a
// pointer it never handed out without looking at the page before.
void BM_LayerMallocFreeAtAPageStart(benchmark::State& state) {
  if (!MemoryLayerInstalled()) {
    state.SkipWithError("the memory layer is not installed");
    return;
  }
  std::vector<void*> others;
  void* p = nullptr;
  for (int tries = 0; tries < 4096; ++tries) {
    void* q = std::malloc(64);
    if (reinterpret_cast<std::uintptr_t>(q) % 4096 == 0) {
      p = q;
      break;
    }
    others.push_back(q);
    // Such blocks lie a multiple of 64 bytes apart, which may never meet a page's start: a smaller
    // block now and then moves them along.
    if (tries % 64 == 63) others.push_back(std::malloc(16));
  }
  if (!p) {
    for (void* other : others) std::free(other);
    state.SkipWithError("no block began at a page's start");
    return;
  }
  // The blocks allocated on the way stay live, so that the freed block is the next one handed out.
  for (auto _ : state) {
    std::free(p);
    p = std::malloc(64);
    benchmark::DoNotOptimize(p);
  }
  if (reinterpret_cast<std::uintptr_t>(p) % 4096 != 0) state.SkipWithError("the block did not come back at its page's start");
  std::free(p);
  for (void* other : others) std::free(other);
}
BENCHMARK(BM_LayerMallocFreeAtAPageStart);

// A program's way rather than a loop's: 1,024 blocks live at once, each step frees one picked at
// random and allocates one of a random size between 16 bytes and 2 KB in its place.
struct TRandomSteps {
  std::vector<std::uint16_t> Slot, Size;
  TRandomSteps() {
    std::mt19937 random(7);
    for (int i = 0; i < 65536; ++i) {
      Slot.push_back(static_cast<std::uint16_t>(random() % 1024));
      Size.push_back(static_cast<std::uint16_t>(16 + random() % 2033));
    }
  }
};

template <void* (*Allocate)(std::size_t), void (*Release)(void*)>
void MixedSizes(benchmark::State& state) {
  static const TRandomSteps steps;
  std::vector<void*> live(1024, nullptr);
  std::size_t i = 0;
  for (auto _ : state) {
    void*& slot = live[steps.Slot[i]];
    Release(slot);
    slot = Allocate(steps.Size[i]);
    benchmark::DoNotOptimize(slot);
    i = (i + 1) & 65535;
  }
  for (void* p : live) Release(p);
}

void BM_GlibcMixedSizes(benchmark::State& state) { MixedSizes<__libc_malloc, __libc_free>(state); }

void BM_LayerMixedSizes(benchmark::State& state) {
  if (!MemoryLayerInstalled()) {
    state.SkipWithError("the memory layer is not installed");
    return;
  }
  MixedSizes<std::malloc, std::free>(state);
}

BENCHMARK(BM_GlibcMixedSizes);
BENCHMARK(BM_LayerMixedSizes);

// From the end of the program's main to the end of its process: the leak report (reduction, report,
// log) for `mode` "leak-many", nothing of the kind for "no-leak".
void BM_ProgramEnd(benchmark::State& state, const char* mode) {
  for (auto _ : state) {
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VIGRUN_MEMORY_PROGRAM), {QString::fromLatin1(mode)});
    if (!program.waitForFinished(60000)) {
      state.SkipWithError("the program did not end");
      return;
    }
    const qint64 ended = QDateTime::currentMSecsSinceEpoch();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("main ends at (\\d+)")).match(QString::fromUtf8(program.readAllStandardError()));
    if (!m.hasMatch()) {
      state.SkipWithError("the program did not say when its main ended");
      return;
    }
    state.SetIterationTime(static_cast<double>(ended - m.captured(1).toLongLong()) / 1000.0);
  }
}
BENCHMARK_CAPTURE(BM_ProgramEnd, no_leak, "no-leak")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ProgramEnd, ten_thousand_leaks, "leak-many")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
