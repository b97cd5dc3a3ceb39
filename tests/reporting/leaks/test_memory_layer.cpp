// The memory layer in real programs: leaks at the end of the run, double frees and overruns at the
// free, and four threads at full speed, each read back from the program's log.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstdlib>
#include <vector>

#include "support/log_reading.h"

namespace {

struct LeakRow {
  QString Type;
  qint64 Size = 0;
  int Count = 0;
  QStringList Rows;  // the entries below the leak's heading
};

// The leak headings of a report's call stack, each with the rows that follow it.
std::vector<LeakRow> Leaks(const QString& report) {
  std::vector<LeakRow> leaks;
  const QString stack = report.section(QStringLiteral("Call Stack Information:"), 1).section(QStringLiteral("Modules Information:"), 0, 0);
  static const QRegularExpression heading(QStringLiteral("^\\|\\+?Memory Leak: Type=([^;]*); Total size=(\\d+); Count=(\\d+)"));
  for (const QString& line : stack.split(QStringLiteral("\r\n"))) {
    const QRegularExpressionMatch m = heading.match(line);
    if (m.hasMatch()) {
      leaks.push_back({m.captured(1), m.captured(2).toLongLong(), m.captured(3).toInt(), {}});
    } else if (!leaks.empty() && line.startsWith(QLatin1Char('|')) && !line.startsWith(QStringLiteral("|-"))) {
      leaks.back().Rows << line;
    }
  }
  return leaks;
}

// The line a program said it did something on ("leak line: 25").
QString SaidLine(const ProgramRun& run, const QString& label) {
  const QRegularExpressionMatch m = QRegularExpression(label + QStringLiteral(" line: (\\d+)")).match(run.Errors);
  return m.hasMatch() ? m.captured(1) : QString();
}

// The numbers of the line a program printed its figures on, matched by `pattern`; empty when no
// line matches.
std::vector<long> SaidNumbers(const ProgramRun& run, const QString& pattern) {
  const QRegularExpressionMatch m = QRegularExpression(pattern).match(run.Errors);
  std::vector<long> numbers;
  for (int i = 1; m.hasMatch() && i <= m.lastCapturedIndex(); ++i) numbers.push_back(m.captured(i).toLong());
  return numbers;
}

ProgramRun RunMemoryProgram(FailingProgram& program, const char* mode) {
  const ProgramRun run = program.Run({QString::fromLatin1(mode)});
  EXPECT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("layer: on"))) << run.Errors.toStdString();
  return run;
}

TEST(MemoryLayer, TenBlocksLeakedAtOnePlaceAreOneLeakWithItsSourceLineCountAndTotalSize) {
  FailingProgram program(QStringLiteral("vigrun_memory"));
  const ProgramRun run = RunMemoryProgram(program, "leak-ten");
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EMemoryLeak"));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.6")), QStringLiteral("Memory Leak: Total size=480 - Count=10."));
  const std::vector<LeakRow> leaks = Leaks(reports[0]);
  ASSERT_EQ(leaks.size(), 1u) << reports[0].toStdString();
  EXPECT_EQ(leaks[0].Type, QStringLiteral("Data"));
  EXPECT_EQ(leaks[0].Size, 480);
  EXPECT_EQ(leaks[0].Count, 10);
  ASSERT_FALSE(leaks[0].Rows.isEmpty());
  // The first entry is the allocation's own line; the blocks freed beside them are not leaks.
  EXPECT_TRUE(leaks[0].Rows[0].contains(QStringLiteral("|LeakOneBlock ")));
  EXPECT_TRUE(leaks[0].Rows[0].contains(QStringLiteral("|") + SaidLine(run, QStringLiteral("leak")) + QLatin1Char('['))) << leaks[0].Rows[0].toStdString();
  EXPECT_TRUE(leaks[0].Rows[1].contains(QStringLiteral("|main "))) << leaks[0].Rows[1].toStdString();
  // The message on standard output: a console program has no dialog to show it in.
  EXPECT_TRUE(run.Output.contains(QStringLiteral("Memory Leak: Total size=480 - Count=10."))) << run.Output.toStdString();
}

TEST(MemoryLayer, LeakedObjectsAreNamedByTheirClassWithTheBlocksTheirConstructorsMadeFoldedIn) {
  FailingProgram program(QStringLiteral("vigrun_memory"));
  const ProgramRun run = RunMemoryProgram(program, "leak-objects");
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
  const std::vector<LeakRow> leaks = Leaks(reports[0]);
  ASSERT_EQ(leaks.size(), 2u) << reports[0].toStdString();
  // Three objects of 16 bytes, each with a block of 64 made by its inlined constructor; two of a
  // class whose constructor is called and allocates 100 bytes one call further down.
  EXPECT_EQ(leaks[0].Type, QStringLiteral("(anonymous namespace)::TLeakyObject"));
  EXPECT_EQ(leaks[0].Size, 3 * (16 + 64));
  EXPECT_EQ(leaks[0].Count, 3);
  EXPECT_TRUE(leaks[0].Rows[0].contains(QStringLiteral("|") + SaidLine(run, QStringLiteral("object")) + QLatin1Char('[')));
  EXPECT_EQ(leaks[1].Type, QStringLiteral("(anonymous namespace)::TLeakyParent"));
  EXPECT_EQ(leaks[1].Size, 2 * (16 + 100));
  EXPECT_EQ(leaks[1].Count, 2);
  EXPECT_TRUE(leaks[1].Rows[0].contains(QStringLiteral("|") + SaidLine(run, QStringLiteral("parent")) + QLatin1Char('[')));
}

TEST(MemoryLayer, NoReportWhenNothingLeaksOnlyCodeWithoutSourceLinesDoesOrTheProgramIsEndedFromInside) {
  for (const char* mode : {"no-leak", "unlined", "exit-inside"}) {
    SCOPED_TRACE(mode);
    FailingProgram program(QStringLiteral("vigrun_memory"));
    const ProgramRun run = RunMemoryProgram(program, mode);
    EXPECT_TRUE(program.Reports().isEmpty()) << program.Reports().value(0).left(3000).toStdString();
    EXPECT_FALSE(run.Output.contains(QStringLiteral("Memory Leak"))) << run.Output.toStdString();
  }
}

TEST(MemoryLayer, ABadFreeIsReportedAtTheLineOfTheFreeAndTheProgramGoesOn) {
  struct Case {
    const char* Mode;
    const char* Label;
    const char* Type;
    const char* Message;
    const char* Function;
  };
  const Case cases[] = {
      {"double-free", "second free", "EMultiFree", "Multi Free memory leak.", "FreeTwice"},
      {"overrun", "overrun free", "EMemoryOverrun", "Memory Overrun leak.", "WritePastTheEnd"},
      // The 4 bytes before the block are its mark: the block is reported and kept, never handed
      // to glibc with a header it would misread.
      {"underrun", "underrun free", "EMemoryOverrun", "Memory Overrun leak.", "WriteBeforeTheStart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mode);
    FailingProgram program(QStringLiteral("vigrun_memory"));
    const ProgramRun run = RunMemoryProgram(program, c.Mode);
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("continued")));
    const QStringList reports = program.Reports();
    ASSERT_GE(reports.size(), 1);
    EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QString::fromLatin1(c.Type));
    EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.6")), QString::fromLatin1(c.Message));
    const QString stack = reports[0].section(QStringLiteral("Call Stack Information:"), 1).section(QStringLiteral("Modules Information:"), 0, 0);
    const QString first = stack.section(QStringLiteral("*Exception Thread"), 1).section(QStringLiteral("\r\n"), 2, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("|%1 ").arg(QLatin1String(c.Function)))) << stack.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("|") + SaidLine(run, QString::fromLatin1(c.Label)) + QLatin1Char('['))) << first.toStdString();
  }
}

TEST(MemoryLayer, AFatalSignalsReportIsMadeInItsHandlerThroughTheLayer) {
  FailingProgram program(QStringLiteral("vigrun_memory"));
  const ProgramRun run = program.Run({QStringLiteral("segv")});
  ASSERT_TRUE(run.Finished);
  EXPECT_TRUE(run.Crashed || run.ExitCode != 0) << run.Errors.toStdString();
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EAccessViolation"));
}

TEST(MemoryLayer, FourThreadsAllocatingAtFullSpeedLoseNoBlockAndRaiseNoFalseReport) {
  FailingProgram program(QStringLiteral("vigrun_memory"));
  const ProgramRun run = RunMemoryProgram(program, "threads");
  const std::vector<long> said =
      SaidNumbers(run, QStringLiteral("operations: (\\d+) damaged: (\\d+) live before: (\\d+) after: (\\d+)"));
  ASSERT_FALSE(said.empty()) << run.Errors.toStdString();
  EXPECT_GT(said[0], 100000);
  EXPECT_EQ(said[1], 0);
  // Every block the threads freed left the list: what remains is the threads' own bookkeeping
  // (glibc keeps a finished thread's stack and its thread-local table for the next one).
  EXPECT_LE(said[3] - said[2], 8);
  EXPECT_TRUE(program.Reports().isEmpty()) << program.Reports().value(0).left(3000).toStdString();
}

TEST(MemoryLayer, TheSmallBlocksAThreadKeptForReuseGoBackWhenItEnds) {
  FailingProgram program(QStringLiteral("vigrun_memory"));
  const ProgramRun run = RunMemoryProgram(program, "threads-end");
  const std::vector<long> said = SaidNumbers(run, QStringLiteral("held before: (\\d+) after: (\\d+)"));
  ASSERT_FALSE(said.empty()) << run.Errors.toStdString();
  // Kept and never given back, each thread's blocks would hold about 3 MB.
  EXPECT_LT(said[1] - said[0], 1 << 20);
  EXPECT_TRUE(program.Reports().isEmpty()) << program.Reports().value(0).left(3000).toStdString();
}

TEST(MemoryLayer, BlocksKeptByAThreadAForkedChildDoesNotHaveNeverCountAsLive) {
  FailingProgram program(QStringLiteral("vigrun_memory"));
  const ProgramRun run = RunMemoryProgram(program, "fork-kept");
  const std::vector<long> said = SaidNumbers(run, QStringLiteral("child live before: (\\d+) after: (\\d+)"));
  ASSERT_FALSE(said.empty()) << run.Errors.toStdString();
  // The new threads' own bookkeeping at most; the 70 blocks the parent's thread kept would show.
  EXPECT_LE(said[1] - said[0], 8);
}

TEST(MemoryLayer, TwoThreadsFreeingOneBlockAtOnceGiveItBackOnceAndReportTheSecondFree) {
  FailingProgram program(QStringLiteral("vigrun_memory"));
  const ProgramRun run = RunMemoryProgram(program, "racing-free");
  const std::vector<long> said = SaidNumbers(run, QStringLiteral("rounds: 200 live before: (\\d+) after: (\\d+)"));
  ASSERT_FALSE(said.empty()) << run.Errors.toStdString();
  // The helper thread's bookkeeping at most: a block both frees took would be counted or lost.
  EXPECT_LE(std::abs(said[1] - said[0]), 8);
  const QStringList reports = program.Reports();
  ASSERT_FALSE(reports.isEmpty());
  for (const QString& report : reports) EXPECT_EQ(ReportItem(report, QStringLiteral("2.5")), QStringLiteral("EMultiFree"));
}

TEST(MemoryLayer, AWindowProgramsLeaksAreShownByTheHelperOnceItsWindowIsGone) {
  FailingProgram program(QStringLiteral("vigrun_memory_dialog"));
  program.Environment().insert(QStringLiteral("VIGRUNLOG_DIALOG_HELPER"), QStringLiteral(VIGRUN_DIALOG_HELPER));
  program.Environment().insert(QStringLiteral("VIGRUNLOG_UNATTENDED"), QStringLiteral("1"));
  const ProgramRun run = RunMemoryProgram(program, "window-leak");
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("helper shows: Error occurred|Memory Leak: Total size=48 - Count=1.")))
      << run.Errors.toStdString();
  ASSERT_EQ(program.Reports().size(), 1);
}

}  // namespace
