// The report's text: numbering with hidden items, padding, formats and the tables.
#include <gtest/gtest.h>

#include "report/formats.h"
#include "report/log_file.h"
#include "report/report_builder.h"
#include "report/report_tables.h"

namespace {

// Item i is set to "v" followed by i, so a test sees which item ended up under which number. Item
// 25, for example, reads "v25".
TVigrunReportData SampleData() {
  TVigrunReportData d;
  for (int i = 0; i < kVigrunGeneralItemCount; ++i) d.Items[i] = QStringLiteral("v%1").arg(i);
  d.Items[kItemMessage] = QStringLiteral("Line one.");
  return d;
}

// Hiding all five user items drops the whole User section, yet Computer keeps number 5. Hiding the
// module name leaves 2.3 empty while 2.4 keeps its number and shows v9.
TEST(Report, HiddenItemsAndSectionsKeepTheNumbersOfTheOthers) {
  TVigrunModuleOptions o;
  for (int item : {kItemUserId, kItemUserName, kItemUserEmail, kItemUserCompany, kItemUserPrivileges}) o.ShowItems[item] = false;
  o.ShowItems[kItemModuleName] = false;
  const QString report = BuildReport(SampleData(), o);
  EXPECT_FALSE(report.contains(QStringLiteral("\r\nUser:\r\n")));
  EXPECT_EQ(TLogFile::Item(report, QStringLiteral("5.1")), QStringLiteral("v25"));  // Computer stays 5
  EXPECT_TRUE(TLogFile::Item(report, QStringLiteral("2.3")).isEmpty());
  EXPECT_EQ(TLogFile::Item(report, QStringLiteral("2.4")), QStringLiteral("v9"));
  EXPECT_TRUE(report.contains(QStringLiteral("  2.2 Address")));
}

TEST(Report, ColonsOfASectionLineUpAndTheDashLineIsAsLongAsItsLongestLine) {
  TVigrunModuleOptions o;
  const QString report = BuildReport(SampleData(), o);
  const QStringList lines = report.split(QStringLiteral("\r\n"));
  // The Application title is followed by its dash line, and then by its item lines up to the first
  // empty line.
  const int header = static_cast<int>(lines.indexOf(QStringLiteral("Application:")));
  ASSERT_GE(header, 0);
  int longest = 0;
  qsizetype colon = -1;
  for (int i = header + 2; !lines[i].isEmpty(); ++i) {
    longest = std::max(longest, static_cast<int>(lines[i].size()));
    // The colon position of the first item line is the one that every other line of the section
    // must match.
    if (colon < 0) colon = lines[i].indexOf(QStringLiteral(": "));
    EXPECT_EQ(lines[i].indexOf(QStringLiteral(": ")), colon) << lines[i].toStdString();
  }
  EXPECT_EQ(lines[header + 1], QString(longest, QLatin1Char('-')));
  // A report opens with the version line and a blank line, then the Application section.
  EXPECT_TRUE(report.startsWith(QStringLiteral("VigrunLog 6.0.21\r\n\r\nApplication:\r\n")));
}

TEST(Report, AValueOfSeveralLinesIsIndentedWithItsColonsAndEmptyLinesMarked) {
  TVigrunModuleOptions o;
  TVigrunReportData d = SampleData();
  // The value holds ": " inside a line, an empty line and a lone "\r". The expected text shows the
  // inner ": " written as ":_", the empty line as " .", "\r" treated as a line break, and each
  // later line indented one space.
  d.Items[kItemMessage] = QStringLiteral("First: one\n\nthird\rfourth");
  const QString report = BuildReport(d, o);
  EXPECT_TRUE(report.contains(QStringLiteral(": First:_one\r\n .\r\n third\r\n fourth\r\n"))) << report.toStdString();
}

TEST(Report, InsertedSectionsAreNumberedFromEightBeforeTheCallStack) {
  TVigrunModuleOptions o;
  QString report = BuildReport(SampleData(), o);
  // With false, " Till = 3 " is split at '=' and trimmed into name Till and value 3. With true,
  // the second line is kept whole as the value. Per the results, the last number 0 gives section 8
  // and 1 gives section 9.
  report = InsertSection(report, o.Texts[kTextCustomInformation], {QStringLiteral(" Till = 3 "), QStringLiteral("Shift=night")}, false, 0, o);
  report = InsertSection(report, o.Texts[kTextRequestSection], {QStringLiteral("Clicked save twice")}, true, 1, o);
  EXPECT_EQ(TLogFile::Item(report, QStringLiteral("8.1")), QStringLiteral("3"));
  EXPECT_TRUE(report.contains(QStringLiteral("  8.1 Till ")));
  EXPECT_EQ(TLogFile::Item(report, QStringLiteral("9.1")), QStringLiteral("Clicked save twice"));
  // Inserted sections keep their insertion order and all come before the call stack.
  EXPECT_LT(report.indexOf(QStringLiteral("Request:")), report.indexOf(QStringLiteral("Call Stack Information:")));
  EXPECT_LT(report.indexOf(QStringLiteral("Custom Information:")), report.indexOf(QStringLiteral("Request:")));
}

TEST(Formats, DurationsOffsetsDatesAndMessages) {
  // Seconds are always shown, even when zero. Other units appear only when not zero, in the
  // singular for 0 and 1: 86405 gives "1 day, 5 seconds".
  EXPECT_EQ(Duration(2 * 3600), QStringLiteral("2 hours, 0 second"));
  EXPECT_EQ(Duration(86400 + 5), QStringLiteral("1 day, 5 seconds"));
  EXPECT_EQ(Duration(2 * 86400 + 61), QStringLiteral("2 days, 1 minute, 1 second"));
  // Whole hours are written as a sign and four digits, +HHMM, and zero takes the plus sign.
  EXPECT_EQ(TimeZoneOffset(1), QStringLiteral("+0100"));
  EXPECT_EQ(TimeZoneOffset(-3), QStringLiteral("-0300"));
  EXPECT_EQ(TimeZoneOffset(10), QStringLiteral("+1000"));
  EXPECT_EQ(TimeZoneOffset(0), QStringLiteral("+0000"));
  // A missing final period is added. A control character such as BEL is removed, but a "\r\n" line
  // break stays. An empty message with false becomes the fixed unknown-error text.
  EXPECT_EQ(ReportMessage(QStringLiteral("No point"), true), QStringLiteral("No point."));
  EXPECT_EQ(ReportMessage(QStringLiteral("Has one."), true), QStringLiteral("Has one."));
  EXPECT_EQ(ReportMessage(QStringLiteral("Bell\a here\r\nnext"), true), QStringLiteral("Bell here\r\nnext."));
  EXPECT_EQ(ReportMessage(QString(), false), QStringLiteral("Unknown error message."));
  // Only the day, date and time are compared. What follows them is not fixed by this test.
  EXPECT_TRUE(ReportDate(QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7))).startsWith(QStringLiteral("Sat, 12 Dec 2026 09:05:07 ")));
}

TEST(Tables, TheCallStackShowsThreadHeadersAndLineOffsetsFromWhatItIsGiven) {
  TVigrunModuleOptions o;
  TVigrunModuleInfo module{.Handle = 0x400000, .Path = QStringLiteral("/opt/tessaly/bin/tessaly")};
  TVigrunStackList stack;
  // Thread 7 is both main and failing. Thread 9 has a name and is neither.
  stack.Threads = {{.Id = 7, .Priority = 0, .Main = true, .Failing = true}, {.Id = 9, .Priority = 5, .Name = QStringLiteral("sender")}};
  stack.Entries = {{.Kind = TVigrunEntryKind::Full, .Module = &module, .Thread = 7, .Address = 0x401234,
                    .Unit = QStringLiteral("form.cpp"), .Class = QStringLiteral("TForm"), .Procedure = QStringLiteral("Click"), .Line = 42, .Offset = 3},
                   {.Kind = TVigrunEntryKind::ModuleOnly, .Module = &module, .Thread = 7, .Address = 0x401300},
                   {.Kind = TVigrunEntryKind::ProcedureOnly, .Module = &module, .Thread = 9, .Address = 0x402000, .Procedure = QStringLiteral("Run")}};
  const QString section = CallStackSection(stack, o);
  // The failing thread's header starts with '*' and ends with [Main]. A named thread shows its
  // name in parentheses.
  EXPECT_TRUE(section.contains(QStringLiteral("|*Exception Thread: ID=7; Priority=0; [Main]"))) << section.toStdString();
  EXPECT_TRUE(section.contains(QStringLiteral("|Running Thread: ID=9; Priority=5 (sender)")));
  EXPECT_TRUE(section.contains(QStringLiteral("|0000000000401234|tessaly|form.cpp|TForm|Click           |42[3]|")));
  EXPECT_FALSE(section.contains(QStringLiteral("0000000000401300")));  // module-only entries are not shown
  const QStringList lines = section.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // Every line after the title must be as wide as the first table line, which shows that all
  // columns are padded to one width.
  for (const QString& line : lines.mid(1)) EXPECT_EQ(line.size(), lines[1].size()) << line.toStdString();
}

TEST(Tables, SectionsWithoutDataOrLeftOutByTheOptionsKeepTheirTitles) {
  TVigrunModuleOptions o;
  // An empty stack still gives the title and its dash line.
  const QString empty = CallStackSection({}, o);
  EXPECT_TRUE(empty.startsWith(QStringLiteral("Call Stack Information:\r\n---")));
  o.AddModulesAndProcesses = false;
  o.AddAssemblerAndCPU = false;
  // With the options off, each section is reduced to its title and a dash line of the same length,
  // here 20 characters. Modules and Processes end with a blank line and Registers does not.
  EXPECT_EQ(ModulesSection({}, o), QStringLiteral("Modules Information:\r\n--------------------\r\n\r\n"));
  EXPECT_EQ(ProcessesSection({}, o), QStringLiteral("Processes Information:\r\n----------------------\r\n\r\n"));
  EXPECT_EQ(ProcessorSection({}, o), QStringLiteral("Registers:\r\n----------\r\n"));
}

TEST(Tables, ModulesAndProcessesAreTablesOfTheirColumns) {
  TVigrunModuleOptions o;
  TVigrunModulesList modules{{.Handle = 0x7f0000001000, .Path = QStringLiteral("/usr/lib/libQt6Core.so.6"), .Version = QStringLiteral("6.4.2"),
                              .Size = 6000000, .Modified = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))}};
  const QString text = ModulesSection(modules, o);
  // The handle is written as 16 uppercase hex digits and the name column as the file name of Path.
  // The full path comes last, after the size and a yyyy-MM-dd hh:mm:ss date.
  EXPECT_TRUE(text.contains(QStringLiteral("|00007F0000001000|libQt6Core.so.6|")));
  EXPECT_TRUE(text.contains(QStringLiteral("|6000000|2025-01-02 03:04:05|/usr/lib/libQt6Core.so.6|")));
  TVigrunProcessesList processes{{.Id = 42, .Path = QStringLiteral("/usr/bin/tessaly"), .Priority = QStringLiteral("Normal"), .Memory = 1024, .Threads = 3}};
  EXPECT_TRUE(ProcessesSection(processes, o).contains(QStringLiteral("|42|tessaly|")));
}

TEST(Tables, TheProcessorSectionShowsTheSavedRegistersAndTheMemoryDump) {
  TVigrunModuleOptions o;
  TVigrunCpuState cpu;
  cpu.Valid = true;
  cpu.Registers[kRegRax] = 0x1122334455667788ULL;
  cpu.MemoryAddress = 0x1000;
  cpu.Memory = {'A', 'B', 0x00, 0xFF};
  const QString text = ProcessorSection(cpu, o);
  // Registers are printed in pairs three spaces apart, and one never set reads as zeros.
  EXPECT_TRUE(text.contains(QStringLiteral("RAX: 1122334455667788   RDI: 0000000000000000"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("0000000000001000: 41 42 00 FF ?? ")));
  // The text column shows printable bytes as characters, 0x00 and 0xFF as '.', and missing bytes
  // as '?'.
  EXPECT_TRUE(text.contains(QStringLiteral(" AB..????")));
  EXPECT_TRUE(ProcessorSection({}, o).contains(QStringLiteral("RAX: ????            ")));
}

}  // namespace
