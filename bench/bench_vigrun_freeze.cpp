// A frozen main thread, from the moment it stopped answering to its report in the log, in a real
// program with a time-out of 1 s (the dialog left out: it waits for a person). Goal: under the
// time-out plus 100 ms. The time-out itself is printed beside it as the reference.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

void BM_FrozenMainThreadToLoggedReport(benchmark::State& state) {
  double worst = 0;
  for (auto _ : state) {
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VIGRUNLOG_DIALOG_HELPER"), QStringLiteral("/nonexistent/vigrun_dialog"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VIGRUN_FREEZE_PROGRAM), {QStringLiteral("freeze")});
    program.waitForFinished(30000);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("logged after (\\d+) ms")).match(QString::fromUtf8(program.readAllStandardError()));
    if (!m.hasMatch()) {
      state.SkipWithError("no report was logged");
      return;
    }
    const double seconds = m.captured(1).toDouble() / 1000.0;
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["timeout_ms"] = 1000;
  state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_FrozenMainThreadToLoggedReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
