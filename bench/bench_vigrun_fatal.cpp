// A fatal signal in a real program's main thread, from the fault to the process's end (the report
// is in the log by then), right after start-up: the debug information is not yet loaded. Goal:
// under 1 s, and no more than twice the time of the report made inside the signal handler, which
// measured a median of 712 ms (380 to 1063 ms) on the same machine before the reporting thread
// replaced it; that path is gone and cannot run beside this one.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void BM_MainThreadFaultToLoggedReport(benchmark::State& state) {
  double worst = 0;
  for (auto _ : state) {
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setReadChannel(QProcess::StandardError);
    program.start(QStringLiteral(VIGRUN_CRASHING_PROGRAM), {QStringLiteral("segv-main")});
    QByteArray seen;
    while (!seen.contains("fault-line") && program.waitForReadyRead(30000)) seen += program.readAllStandardError();
    QElapsedTimer clock;
    clock.start();
    program.waitForFinished(30000);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (program.exitCode() != 139 || !QFile::exists(home.filePath(QStringLiteral("VigrunLog/vigrun_crashing.log")))) {
      state.SkipWithError("the program left no report");
      return;
    }
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["before_ms_median"] = 712;
  state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_MainThreadFaultToLoggedReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
