// Real stacks in real reports: resolved to source lines, other threads walked, the code and the
// registers of the fault, the modules and processes of the running program.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/log_reading.h"

namespace {

// The call-stack rows of a report, each as its cells.
QList<QStringList> StackRows(const QString& report) {
  // Only the text between the call-stack heading and the modules heading is read. Its lines are
  // split on CRLF.
  QList<QStringList> rows;
  const qsizetype start = report.indexOf(QStringLiteral("Call Stack Information:"));
  const qsizetype end = report.indexOf(QStringLiteral("Modules Information:"));
  for (const QString& line : report.mid(start, end - start).split(QStringLiteral("\r\n"))) {
    // Table rows begin with '|', while lines beginning "|-" are separators.
    if (!line.startsWith(QLatin1Char('|')) || line.startsWith(QStringLiteral("|-"))) continue;
    QStringList cells = line.split(QLatin1Char('|'));
    // Splitting "|a|b|" on '|' gives an empty string before the first bar and after the last, so
    // both ends are dropped.
    cells.removeFirst();
    cells.removeLast();
    for (QString& c : cells) c = c.trimmed();
    rows << cells;
  }
  return rows;
}

QString Section(const QString& report, const QString& title, const QString& next) {
  const qsizetype start = report.indexOf(title);
  // The text from `title` up to the next `next` found after it.
  return report.mid(start, report.indexOf(next, start) - start);
}

TEST(StacksInReports, AThrowThreeCallsDeepNamesItsLineThenItsCallersLinesInOrder) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("three-deep")});
  ASSERT_TRUE(run.Finished);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
  QStringList located;
  // In six-cell rows, cell 2 is the unit, cell 4 the procedure and cell 5 a text such as "42[3]".
  // Only the number before '[' is kept, so each located entry reads "Procedure:line".
  for (const QStringList& row : StackRows(reports[0]))
    if (row.size() == 6 && row[2] == QLatin1String("failing_program.cpp") && !row[5].isEmpty()) located << row[4] + QLatin1Char(':') + row[5].section(QLatin1Char('['), 0, 0);
  // The lines of the source: the throw, then each call.
  QFile source(QStringLiteral(VIGRUN_SOURCES "/programs/failing_program.cpp"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
  // QStringList::indexOf with a regular expression needs the whole line to match, so the trailing
  // ".*" turns it into "the line starts with text". The + 1 makes the index a 1-based line number,
  // and a missing line gives 0.
  auto lineOf = [&](const QString& text) { return QString::number(lines.indexOf(QRegularExpression(QRegularExpression::escape(text) + QStringLiteral(".*"))) + 1); };
  ASSERT_GE(located.size(), 3) << reports[0].toStdString();
  // Rows run from the innermost frame outward: the throw first, then each caller at the line of
  // its call.
  EXPECT_EQ(located[0], QStringLiteral("ThirdLevel:") + lineOf(QStringLiteral("  if (n > 0) throw EDerivedFailure(\"three calls deep\");")));
  EXPECT_EQ(located[1], QStringLiteral("SecondLevel:") + lineOf(QStringLiteral("  const int r = ThirdLevel(n + 1);")));
  EXPECT_EQ(located[2], QStringLiteral("FirstLevel:") + lineOf(QStringLiteral("  const int r = SecondLevel(n + 1);")));
  // The library's own frames (the thread's start wrapper, the dispatcher) never show.
  EXPECT_FALSE(reports[0].contains(QStringLiteral("StartWrapper")));
  EXPECT_FALSE(reports[0].contains(QStringLiteral("dispatch.cpp")));
}

// The line of a source file of the test programs that starts with `text`.
int LineOf(const QString& file, const QString& text) {
  // Gives the 1-based number of the first line that starts with `text`, or 0 when the file cannot
  // be opened or no line matches.
  QFile source(QStringLiteral(VIGRUN_SOURCES "/programs/") + file);
  if (!source.open(QIODevice::ReadOnly)) return 0;
  const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(text)) return static_cast<int>(i + 1);
  return 0;
}

TEST(StacksInReports, AFailureInInlinedCodeNamesEachInlineLevelAtTheSameAddressInnermostFirst) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("inlined")});
  ASSERT_TRUE(run.Finished);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
  const QList<QStringList> rows = StackRows(reports[0]);
  const int throwLine = LineOf(QStringLiteral("inlined_check.h"), QStringLiteral("  if (parts == 0) throw"));
  const int callLine = LineOf(QStringLiteral("failing_program.cpp"), QStringLiteral("  const int share = CheckedRatio"));
  const int checkStart = LineOf(QStringLiteral("inlined_check.h"), QStringLiteral("inline __attribute__((always_inline)) int CheckedRatio"));
  const int callerStart = LineOf(QStringLiteral("failing_program.cpp"), QStringLiteral("extern \"C\" __attribute__((noinline)) int ShareOut"));
  // These checks make sure every line was found and each statement lies after its function's first
  // line. Without them the offsets below could be negative or meaningless.
  ASSERT_GT(throwLine, checkStart);
  ASSERT_GT(callLine, callerStart);
  ASSERT_GT(checkStart, 0);
  ASSERT_GT(callerStart, 0);
  // The inlined check at its own line, then the program's function at the line of the inlined call,
  // at the same address; the first line of each function is what the offset counts from.
  qsizetype at = -1;
  // Finds the first row naming the inlined template instance. Its caller's row must follow right
  // after it.
  for (qsizetype i = 0; i < rows.size() && at < 0; ++i)
    if (rows[i].size() == 6 && rows[i][4] == QLatin1String("CheckedRatio<EDerivedFailure>")) at = i;
  ASSERT_GE(at, 0) << reports[0].toStdString();
  ASSERT_LT(at + 1, rows.size());
  const QStringList& inner = rows[at];
  const QStringList& outer = rows[at + 1];
  EXPECT_EQ(inner[2], QStringLiteral("inlined_check.h"));
  EXPECT_EQ(inner[5], QStringLiteral("%1[%2]").arg(throwLine).arg(throwLine - checkStart)) << reports[0].toStdString();
  // Cell 0 is the address, and both inline levels are reported at the same one.
  EXPECT_EQ(outer[0], inner[0]) << reports[0].toStdString();
  EXPECT_EQ(outer[2], QStringLiteral("failing_program.cpp"));
  EXPECT_EQ(outer[4], QStringLiteral("ShareOut"));
  EXPECT_EQ(outer[5], QStringLiteral("%1[%2]").arg(callLine).arg(callLine - callerStart)) << reports[0].toStdString();
}

TEST(StacksInReports, AThrowThreeCallsDeepOverAStaleReturnAddressGivesExactlyTheRealChainOfFrames) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("stale-chain")});
  ASSERT_TRUE(run.Finished);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
  QStringList chain;
  // In these rows a trailing '?' in cell 0 would mark a frame found by scanning.
  for (const QStringList& row : StackRows(reports[0])) {
    if (row.size() != 6) continue;
    // The failing thread's frames all come from the chain: none was taken from the scan.
    EXPECT_FALSE(row[0].endsWith(QLatin1Char('?'))) << reports[0].toStdString();
    if (row[2] == QLatin1String("failing_program.cpp")) chain << row[4] + QLatin1Char(':') + row[5].section(QLatin1Char('['), 0, 0);
  }
  // Builds the line number, as text, of the line in failing_program.cpp that starts with `text`.
  auto at = [](const char* text) {
    return QString::number(LineOf(QStringLiteral("failing_program.cpp"), QString::fromLatin1(text)));
  };
  // LeaveTrace's return address into EarlierCall lies in ChainMiddle's unwritten buffer: a raw scan
  // takes it for a call between ChainBottom and ChainMiddle.
  EXPECT_EQ(chain, QStringList({QStringLiteral("ChainBottom:") + at("  if (n > 0) throw EDerivedFailure(\"three calls deep over"),
                                QStringLiteral("ChainMiddle:") + at("  const int r = ChainBottom("),
                                QStringLiteral("ChainTop:") + at("  const int r = ChainMiddle("),
                                QStringLiteral("operator():") + at("    std::thread([] { std::fprintf(stderr, \"result %d\\n\", ChainTop(0)); }).join();")}))
      << reports[0].toStdString();
}

// The stripped build's own rows would carry its module name followed by '|', and its function
// names contain "Level". Neither may appear, yet the failing thread's header must still show.
TEST(StacksInReports, WithoutDebugInformationTheProgramsOwnFramesAreLeftOut) {
  FailingProgram program(QStringLiteral("vigrun_stripped"));
  const ProgramRun run = program.Run({QStringLiteral("three-deep")});
  ASSERT_TRUE(run.Finished);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
  const QString stack = Section(reports[0], QStringLiteral("Call Stack Information:"), QStringLiteral("Modules Information:"));
  EXPECT_FALSE(stack.contains(QStringLiteral("vigrun_stripped|"))) << stack.toStdString();
  EXPECT_FALSE(stack.contains(QStringLiteral("Level")));
  EXPECT_TRUE(stack.contains(QStringLiteral("*Exception Thread: ID=")));
}

TEST(StacksInReports, AFaultInOneThreadWalksTheSleepingOnesSkipsOneThatDoesNotAnswerAndAllRunOnAfterwards) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("segv-among-threads")});
  ASSERT_TRUE(run.Finished);
  // The program is expected to exit with status 128 + signal number, 11 being SIGSEGV.
  EXPECT_EQ(run.ExitCode, 128 + 11);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
  const QString stack = Section(reports[0], QStringLiteral("Call Stack Information:"), QStringLiteral("Modules Information:"));
  // Exactly one thread header marks the fault. The two running-thread headers are the sleeping
  // threads, since the thread that blocks all signals cannot be walked.
  EXPECT_EQ(stack.count(QStringLiteral("|*Exception Thread: ID=")), 1) << stack.toStdString();
  EXPECT_EQ(stack.count(QStringLiteral("|Running Thread: ID=")), 2) << "the thread that blocks every signal is left out";
  EXPECT_FALSE(stack.contains(QStringLiteral("[Main]"))) << "the main thread did not fail: it is not walked";
  // Each sleeping thread shows its own sleep.
  for (const QString& part : stack.split(QStringLiteral("|Running Thread: ID=")).mid(1))
    EXPECT_TRUE(part.contains(QStringLiteral("nanosleep")) && part.contains(QStringLiteral("vigrun_silent|"))) << part.toStdString();
  // They ticked on after the report was written.
  const qsizetype logged = run.Errors.indexOf(QStringLiteral("logged\n"));
  ASSERT_GE(logged, 0);
  EXPECT_GE(run.Errors.indexOf(QStringLiteral("tick "), logged), 0) << run.Errors.toStdString();
}

TEST(StacksInReports, TheAssemblerAndProcessorSectionsShowTheFaultingInstructionAndItsRegisters) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("segv")});
  ASSERT_TRUE(run.Finished);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  // The program prints the source line of its null write on stderr. That line number is then
  // looked for in the assembler comments.
  const QString line = QRegularExpression(QStringLiteral("null-write-line (\\d+)")).match(run.Errors).captured(1);
  ASSERT_FALSE(line.isEmpty());
  // Item 2.2 of the report holds the fault's address, in the same form as the assembler lines
  // begin with.
  const QString address = ReportItem(reports[0], QStringLiteral("2.2"));
  const QString assembler = Section(reports[0], QStringLiteral("Assembler Information:"), QStringLiteral("Registers:"));
  const QStringList asmLines = assembler.split(QStringLiteral("\r\n"));
  const qsizetype at = asmLines.indexOf(QRegularExpression(QStringLiteral("^") + address + QStringLiteral("  mov .*<-- EXCEPTION$")));
  ASSERT_GE(at, 0) << assembler.toStdString();
  // The comment block above it names the line of the null write.
  qsizetype comment = at;
  while (comment > 0 && !asmLines[comment].startsWith(QStringLiteral("; "))) --comment;
  EXPECT_TRUE(asmLines[comment - 1].contains(QStringLiteral("(Line=") + line + QStringLiteral(" - "))) << assembler.toStdString();
  // At least eleven instruction lines, each starting with a 16-digit hex address.
  EXPECT_GE(asmLines.filter(QRegularExpression(QStringLiteral("^[0-9A-F]{16}  "))).size(), 11);
  // The registers are the faulting thread's: the instruction pointer is the fault's address.
  EXPECT_TRUE(reports[0].contains(QStringLiteral("RIP: ") + address)) << reports[0].toStdString();
  // The memory dump starts at the faulting instruction: the store of 0x5E6F is in its bytes.
  const QRegularExpressionMatch dump = QRegularExpression(address + QStringLiteral(": ((?:[0-9A-F]{2} ){16})")).match(reports[0]);
  ASSERT_TRUE(dump.hasMatch());
  // The constant is stored little-endian, so its low byte 6F comes first in the dumped bytes.
  EXPECT_TRUE(dump.captured(1).contains(QStringLiteral("6F 5E 00 00"))) << dump.captured(1).toStdString();
}

TEST(StacksInReports, TheModulesAndProcessesListsNameTheProgramQtAndThisProcess) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  const ProgramRun run = program.Run({QStringLiteral("event-handler")});
  ASSERT_TRUE(run.Finished);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  const QString modules = Section(reports[0], QStringLiteral("Modules Information:"), QStringLiteral("Processes Information:"));
  const QFileInfo self(program.Program());
  // The program's version is its build stamp's.
  const QString stamped = QRegularExpression::escape(QStringLiteral(VIGRUN_PROJECT_VERSION "+")) + QStringLiteral("\\S+");
  // The program's row reads: name, an empty cell, the stamped version, then the size of the
  // program file in bytes.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\|vigrun_basic *\\| *\\|%1 *\\|%2 *\\|").arg(stamped).arg(self.size())).match(modules).hasMatch())
      << modules.toStdString();
  EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(self.canonicalFilePath()) + QStringLiteral(" *\\|")).match(modules).hasMatch());
  // Captures Qt Core's version, its size and the path in the row's last cell. The size must equal
  // the size of the file at that path.
  const QRegularExpressionMatch qt = QRegularExpression(QStringLiteral("\\|libQt6Core\\.so\\.6 *\\| *\\|([0-9.]*) *\\|(\\d+) *\\|[^|]*\\|([^|]+)\\|")).match(modules);
  ASSERT_TRUE(qt.hasMatch()) << modules.toStdString();
  EXPECT_EQ(qt.captured(2).toLongLong(), QFileInfo(qt.captured(3).trimmed()).size());
  EXPECT_TRUE(qt.captured(1).startsWith(QStringLiteral("6.")));
  const QString processes = Section(reports[0], QStringLiteral("Processes Information:"), QStringLiteral("Assembler Information:"));
  // The failing program itself, with its threads (the main one and the handling thread at least).
  const QRegularExpressionMatch own = QRegularExpression(QStringLiteral("\\|\\d+ *\\|vigrun_basic *\\|[^|]*\\|[^|]*\\|\\d+ *\\|Normal *\\|(\\d+) *\\|")).match(processes);
  ASSERT_TRUE(own.hasMatch()) << processes.toStdString();
  EXPECT_GE(own.captured(1).toInt(), 2);
}

TEST(StacksInReports, TheNetworkItemsComeFromTheAdaptersAndTheResolverFileWithMissingServersAsZeros) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  QTemporaryDir dir;
  QFile resolver(dir.filePath(QStringLiteral("resolv.conf")));
  ASSERT_TRUE(resolver.open(QIODevice::WriteOnly));
  resolver.write("# one server only\nnameserver 10.1.2.3\nsearch example\n");
  resolver.close();
  // Points the program at this one-server resolver file instead of the system's.
  program.Environment().insert(QStringLiteral("VIGRUNLOG_RESOLV_CONF"), resolver.fileName());
  ASSERT_TRUE(program.Run({QStringLiteral("std-thread")}).Finished);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  const QString ip = ReportItem(reports[0], QStringLiteral("7.1"));
  // Each adapter's entry in item 7.1 ends with " - ", so counting that separator gives the number
  // of adapters.
  const int adapters = static_cast<int>(ip.count(QStringLiteral(" - ")));
  // With one server given, item 7.4 repeats it for each adapter and item 7.5, the second server,
  // is zeros.
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("7.4")).trimmed(), QStringLiteral("010.001.002.003 - ").repeated(adapters).trimmed());
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("7.5")).trimmed(), QStringLiteral("000.000.000.000 - ").repeated(adapters).trimmed());
  // Trimming drops the last entry's trailing space, so one is put back. An empty item still
  // matches, as zero entries.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^((\\d{3}\\.){3}\\d{3} - )*$")).match(ip.trimmed() + (ip.isEmpty() ? QString() : QStringLiteral(" "))).hasMatch())
      << ip.toStdString();
  // The machine's own facts are there.
  EXPECT_FALSE(ReportItem(reports[0], QStringLiteral("5.7")).isEmpty());  // processor
  // The memory item must end with " Mb".
  EXPECT_TRUE(ReportItem(reports[0], QStringLiteral("5.2")).endsWith(QStringLiteral(" Mb")));
  EXPECT_FALSE(ReportItem(reports[0], QStringLiteral("6.1")).isEmpty());  // operating system
}

}  // namespace
