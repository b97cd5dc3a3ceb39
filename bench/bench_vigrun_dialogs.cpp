// How long the detailed dialog takes to be built and painted for an ordinary report and for a
// hostile one (1025 stack entries, lines of 10,000 characters, control characters everywhere), beside
// the plain message box as the reference. Goal: under 200 ms for a hostile report.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>

#include "dialogs/detailed_dialog.h"
#include "report/report_tables.h"

namespace {

// Builds sixty modules, and only the first gets longLine extra characters in its path; entries
// cycle over modules 1 to 59, and the first half runs on the failing main thread.
QString Report(int entries, int longLine) {
  TVigrunModuleOptions o;
  TVigrunModulesList modules;
  for (int m = 0; m < 60; ++m)
    modules.push_back({.Handle = 0x400000u + 0x100000u * m, .Path = QStringLiteral("/usr/lib/libm%1.so").arg(m) + QString(m ? 0 : longLine, QLatin1Char('p'))});
  TVigrunStackList stack;
  stack.Threads = {{.Id = 7, .Main = true, .Failing = true}, {.Id = 8}};
  for (int i = 0; i < entries; ++i)
    stack.Entries.push_back({.Kind = TVigrunEntryKind::Full, .Module = &modules[1 + i % 59], .Thread = i < entries / 2 ? 7u : 8u,
                             .Address = 0x401000u + 16u * i, .Unit = QStringLiteral("unidade.cpp"),
                             .Procedure = QStringLiteral("Passo\x01\t%1").arg(i), .Line = i + 1});
  // The message carries control characters and longLine repeated characters, so longLine sets both
  // the longest message line and the longest module path.
  return QStringLiteral("VigrunLog 6.0.21\r\n\r\nException:\r\n-----\r\n  2.6 Message : \x07\x1b[31m") + QString(longLine, QLatin1Char('x')) +
         QStringLiteral("\r\n\r\n") + CallStackSection(stack, o) + ModulesSection(modules, o) +
         QStringLiteral("Assembler Information:\r\n---\r\nmov rax, rbx\r\n\r\nRegisters:\r\n---\r\nRAX: 0\r\n");
}

// The report is built once, outside the loop; each timed iteration builds the dialog, shows it,
// runs pending events, repaints at once and hides it, and the dialog's destruction at the end of
// the iteration is timed too.
void ShowDetailed(benchmark::State& state, int entries, int longLine) {
  const QString report = Report(entries, longLine);
  TVigrunModuleOptions o;
  o.StayOnTop = false;
  TVigrunDialogSettings settings;
  TVigrunDialogContext context;
  context.Message = QStringLiteral("Access violation\x07 at address 0x401000.");
  context.Report = report;
  context.DetailedMode = true;
  for (auto _ : state) {
    TVigrunDetailedDialog dialog(o, context, settings, QStringLiteral("/nonexistent/VigrunLog.ini"));
    dialog.show();
    QApplication::processEvents();
    dialog.repaint();
    benchmark::DoNotOptimize(dialog.isVisible());
    dialog.hide();
  }
  // The report size in UTF-16 characters divided by 1024.
  state.counters["report_KB"] = report.size() / 1024.0;
}

// 40 entries and 80-character lines make the ordinary report; the next three raise the entries,
// the line length or both.
void BM_DetailedDialogOrdinaryReport(benchmark::State& state) { ShowDetailed(state, 40, 80); }
void BM_DetailedDialog1025Entries(benchmark::State& state) { ShowDetailed(state, 1025, 80); }
void BM_DetailedDialog10000CharacterLines(benchmark::State& state) { ShowDetailed(state, 40, 10000); }
void BM_DetailedDialogBothAtOnce(benchmark::State& state) { ShowDetailed(state, 1025, 10000); }

// The same show, events, repaint and hide steps on a plain message box give the floor for the
// dialogs.
void BM_MessageBoxReference(benchmark::State& state) {
  for (auto _ : state) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error occurred"), QStringLiteral("Access violation at address 0x401000."));
    box.show();
    QApplication::processEvents();
    box.repaint();
    box.hide();
  }
}

BENCHMARK(BM_MessageBoxReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailedDialogOrdinaryReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailedDialog1025Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailedDialog10000CharacterLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailedDialogBothAtOnce)->Unit(benchmark::kMillisecond);

}  // namespace
