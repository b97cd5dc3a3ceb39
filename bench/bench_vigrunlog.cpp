// What the library costs a program: a throw caught by the program with the raise-time capture on,
// beside the same throw with it off; and one failure from its throw to its report appended in the
// log (no dialog). Each at several stack depths, to show how the cost grows with the stack.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <stdexcept>

#include "pipeline/process_state.h"
#include "vigrunlog/VigrunLog.h"

namespace {

class EBenchFailure : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

__attribute__((noinline)) int ThrowAtDepth(int depth) {
  if (depth <= 1) throw EBenchFailure("benchmark failure");
  const int below = ThrowAtDepth(depth - 1);
  benchmark::DoNotOptimize(below);
  return below + 1;
}

void ThrowAndCatch(benchmark::State& state, bool capture) {
  const bool enabled = State().Enabled;
  State().Enabled = capture && enabled;
  for (auto _ : state) {
    try {
      ThrowAtDepth(static_cast<int>(state.range(0)));
    } catch (const EBenchFailure& failure) {
      benchmark::DoNotOptimize(&failure);
    }
  }
  State().Enabled = enabled;
  state.SetLabel(capture ? "capture on" : "capture off");
}

void BM_ThrowCaughtByTheProgram(benchmark::State& state) { ThrowAndCatch(state, true); }
void BM_ThrowCaughtWithoutTheLibrary(benchmark::State& state) { ThrowAndCatch(state, false); }
BENCHMARK(BM_ThrowCaughtWithoutTheLibrary)->Arg(1)->Arg(20)->Arg(50)->Arg(100);
BENCHMARK(BM_ThrowCaughtByTheProgram)->Arg(1)->Arg(20)->Arg(50)->Arg(100);

// A failure the program does not catch, handed to the library as the application object does,
// through the handling thread to the log.
void BM_ThrowToReportInTheLog(benchmark::State& state) {
  for (auto _ : state) {
    try {
      ThrowAtDepth(static_cast<int>(state.range(0)));
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      ExceptionManager(&failure, nullptr, 1, nullptr);
    }
  }
  state.SetLabel(VigrunLogLastError() == eeNone ? "logged" : "LOG FAILED");
}
BENCHMARK(BM_ThrowToReportInTheLog)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The log goes into a folder of the run, never the user's own.
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  // A window program (offscreen): a console one would also print every message on standard output.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (!VigrunLogActive()) {
    std::fprintf(stderr, "the library is not active in the benchmark\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
