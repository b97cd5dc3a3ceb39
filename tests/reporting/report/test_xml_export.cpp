// The XML export of a stored log parses with a real XML parser and escapes what it must.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "report/report_builder.h"
#include "report/xml_export.h"

namespace {

// The message holds every character XML must escape, plus a tab and a non-ASCII ç, so the parse
// can show that each comes back whole. The stack entry points at module.
QString SampleReport() {
  TVigrunModuleOptions o;
  TVigrunReportData d;
  for (int i = 0; i < kVigrunGeneralItemCount; ++i) d.Items[i] = QStringLiteral("v%1").arg(i);
  d.Items[kItemMessage] = QStringLiteral("Quote \" amp & apos ' lt < gt > tab\tpreço.");
  static TVigrunModuleInfo module{.Handle = 0x1000, .Path = QStringLiteral("/bin/tessaly")};
  d.Stack.Threads = {{.Id = 5, .Main = true, .Failing = true}};
  d.Stack.Entries = {{.Kind = TVigrunEntryKind::Full, .Module = &module, .Thread = 5, .Address = 0x1234,
                      .Unit = QStringLiteral("a.cpp"), .Class = QStringLiteral("TA"), .Procedure = QStringLiteral("Run"), .Line = 10, .Offset = 2}};
  d.Modules = {module};
  d.Cpu.Valid = true;
  d.Cpu.Memory = {0x41, 0x42};
  QString report = BuildReport(d, o);
  // Inserted with true, the request line is kept whole as the section's value.
  return InsertSection(report, o.Texts[kTextRequestSection], {QStringLiteral("I pressed F5")}, true, 0, o);
}

TEST(XmlExport, EscapesControlAndSpecialCharactersAsThreeDigitEntities) {
  // Each escaped character becomes &#NNN; with three decimal digits. Non-ASCII characters use
  // their code page 1252 byte, so ç gives 231 and € gives 128.
  EXPECT_EQ(XmlEscape(QStringLiteral("a\"&'<>\x01\x7f\u00e7\u20ac")), QByteArray("a&#034;&#038;&#039;&#060;&#062;&#001;&#127;&#231;&#128;"));
}

TEST(XmlExport, TheExportOfAStoredLogParsesAndCarriesItsSections) {
  TVigrunModuleOptions o;
  // Two copies of the report must become two Log elements in one Doc.
  const QByteArray xml = LogToXml({SampleReport(), SampleReport()}, o);
  EXPECT_TRUE(xml.startsWith("<Doc>\r\n  <Log Version=\"6.0.21\">\r\n"));
  EXPECT_TRUE(xml.endsWith("</Doc>"));
  EXPECT_TRUE(xml.contains("Value=\"Quote &#034; amp &#038; apos &#039; lt &#060; gt &#062; tab&#009;pre&#231;o.\""));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("log.xml"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(xml);
  out.close();
  // Python's expat reads it back: two logs, the exception's message decoded, the call-stack line and the request.
  QProcess python;
  // The script prints six lines: the log count, the value of item 2.6, the failing thread's
  // attributes, the first module's name, the request text, and the first five characters of the
  // dump bytes.
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                               "d = E.parse(sys.argv[1]).getroot()\n"
                               "logs = d.findall('Log')\n"
                               "print(len(logs))\n"
                               "print([l.get('Value') for l in logs[0].iter('Line') if l.get('ID') == '2.6'][0])\n"
                               "t = logs[0].find('CallStack/ExceptionThread')\n"
                               "print(t.get('ID'), t.get('MainThread'), t.find('Line').get('Procedure'), t.find('Line').get('Number'), t.find('Line').get('Offset'))\n"
                               "print(logs[0].find('Modules/Module').get('Name'))\n"
                               "print(logs[0].find('HoToReproduce').get('Text'))\n"
                               "print(logs[0].find('CPU/MemoryDump/Line').get('Bytes')[:5])"),
                file});
  // Waits at most 30 seconds for the script to end.
  ASSERT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[0], QStringLiteral("2"));
  EXPECT_EQ(lines[1], QStringLiteral("Quote \" amp & apos ' lt < gt > tab\tpreço."));
  // Python prints the MainThread attribute's text, which reads "True".
  EXPECT_EQ(lines[2], QStringLiteral("5 True Run 10 2"));
  EXPECT_EQ(lines[3], QStringLiteral("tessaly"));
  EXPECT_EQ(lines[4], QStringLiteral("I pressed F5"));
  EXPECT_EQ(lines[5], QStringLiteral("41 42"));
}

}  // namespace
