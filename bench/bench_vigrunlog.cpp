// What the library costs a program: a throw caught by the program with the raise-time capture on,
// beside the same throw with it off; and one failure from its throw to its report appended in the
// log (no dialog), beside what the disk asks at least for it: one file of the report's size written
// and flushed in the log's folder. Each at several stack depths, to show how the cost grows with the stack.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

#include "core/process_state.h"
#include "pipeline/report_pipeline.h"
#include "report/log_file.h"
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

// The physical floor of a report kept through a power cut: a new file as large as the last report
// in the log, written and flushed to the disk, in the log's own folder.
void BM_FlushOfAReportSizedFile(benchmark::State& state) {
  const QString log = LogFilePath(State().Options);
  const TLogFile stored(log);
  const QByteArray report(stored.Count() ? stored.Reports().last().size() + 6 : 8192, 'x');
  const QByteArray path = QFileInfo(log).absolutePath().toLocal8Bit() + "/flush-floor.tmp";
  for (auto _ : state) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, report.constData(), report.size()) != report.size() || ::fsync(fd) != 0) {
      if (fd >= 0) ::close(fd);
      state.SkipWithError("the file could not be written");
      break;
    }
    ::close(fd);
    state.PauseTiming();
    ::unlink(path.constData());
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(report.size());
}
BENCHMARK(BM_FlushOfAReportSizedFile)->Unit(benchmark::kMillisecond);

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
