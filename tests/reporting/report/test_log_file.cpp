// The log file: reading what is there (or is not a log at all), the limit, items, saving safely,
// the variables of its name and the names of the files that travel with a report.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <QTemporaryDir>

#include "report/attachment_names.h"
#include "report/log_file.h"
#include "report/text_1252.h"
#include "report/variables.h"

namespace {

// Report(n) gives item 2.7 as n padded to four digits, so Report(7) yields "0007" and tests can
// tell reports apart by reading that item. Its last line is the "|Address|" table row, which the
// tests treat as the mark of a whole report.
QString Report(int n) {
  return QStringLiteral("VigrunLog 6.0.21\r\n\r\nException:\r\n------------------\r\n  2.7 ID    : %1\r\n  2.8 Count : 1\r\n\r\n"
                        "Call Stack Information:\r\n-----\r\n|Address|\r\n-----\r\n")
      .arg(n, 4, 10, QLatin1Char('0'));
}

// ASSERT_TRUE in a void helper only returns from this helper, so a failed open does not stop the
// calling test by itself.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Each test gets a fresh temporary directory, so the listings that expect only "app.log" see
// nothing left over from other tests.
class LogFile : public ::testing::Test {
 protected:
  QString Path() const { return dir_.filePath(QStringLiteral("app.log")); }
  QTemporaryDir dir_;
};

// A second object reads the three saved reports and adds a fourth under the same limit, so the
// oldest, 0001, is dropped and 0002 to 0004 remain.
TEST_F(LogFile, ALimitOfThreeKeepsTheNewestReports) {
  TLogFile log(Path());
  for (int i = 1; i <= 3; ++i) log.Add(Report(i), 3);
  QString error;
  ASSERT_TRUE(log.Save(&error)) << error.toStdString();
  TLogFile again(Path());
  again.Add(Report(4), 3);
  ASSERT_TRUE(again.Save(&error));
  const QStringList reports = TLogFile(Path()).Reports();
  ASSERT_EQ(reports.size(), 3);
  EXPECT_EQ(TLogFile::Item(reports[0], QStringLiteral("2.7")), QStringLiteral("0002"));
  EXPECT_EQ(TLogFile::Item(reports[2], QStringLiteral("2.7")), QStringLiteral("0004"));
  TLogFile unlimited(Path());
  for (int i = 5; i <= 9; ++i) unlimited.Add(Report(i), -1);
  // The three reports read from the file plus the five added give 8, because a limit of -1 drops
  // nothing.
  EXPECT_EQ(unlimited.Count(), 8);
}

TEST_F(LogFile, ItemsAreFoundReadAndReplaced) {
  TLogFile log(Path());
  log.Add(Report(1), -1);
  log.Add(Report(2), -1);
  // Find returns the index in Reports() of the report whose item has that value, here 1 for 0002,
  // and -1 when none matches.
  EXPECT_EQ(log.Find(QStringLiteral("2.7"), QStringLiteral("0002")), 1);
  EXPECT_EQ(log.Find(QStringLiteral("2.7"), QStringLiteral("9999")), -1);
  const QString changed = TLogFile::SetItem(log.Reports()[0], QStringLiteral("2.8"), QStringLiteral("2"));
  EXPECT_EQ(TLogFile::Item(changed, QStringLiteral("2.8")), QStringLiteral("2"));
  EXPECT_EQ(TLogFile::Item(changed, QStringLiteral("2.7")), QStringLiteral("0001"));
  // Setting an item the report does not have returns the text unchanged.
  EXPECT_EQ(TLogFile::SetItem(changed, QStringLiteral("4.4"), QStringLiteral("x")), changed);
  EXPECT_TRUE(TLogFile::Item(QStringLiteral("garbage"), QStringLiteral("2.7")).isEmpty());
}

TEST_F(LogFile, WhatIsNoLogIsReadAsEmptyOrAsItsWholeReports) {
  // Binary bytes with blank lines but no report in them must read as zero reports.
  Write(Path(), QByteArray("\x00\x01\xff\xfe binary \r\n\r\n\r\n\x7f", 22));
  EXPECT_EQ(TLogFile(Path()).Count(), 0);
  // Truncated in the middle of the second report: the first is whole, the rest holds no table row.
  const QByteArray two = ToCp1252(Report(1) + QLatin1String(kLogSeparator) + Report(2));
  // lastIndexOf finds the second report's "Call Stack", so the cut leaves that report without its
  // table row and only the first counts.
  Write(Path(), two.left(two.lastIndexOf("Call Stack")));
  const TLogFile truncated(Path());
  ASSERT_EQ(truncated.Count(), 1);
  EXPECT_EQ(TLogFile::Item(truncated.Reports()[0], QStringLiteral("2.7")), QStringLiteral("0001"));
  // 50 MB without a single report.
  Write(Path(), QByteArray(50 * 1024 * 1024, 'x'));
  // A large file with no report anywhere must still read as empty.
  EXPECT_EQ(TLogFile(Path()).Count(), 0);
  // Text around the reports is dropped; the last report needs no separator.
  Write(Path(), ToCp1252(QStringLiteral("noise") + QLatin1String(kLogSeparator) + Report(7)));
  ASSERT_EQ(TLogFile(Path()).Count(), 1);
}

// A directory at the log's path makes opening it as a file fail for any user, so the test holds
// regardless of permissions.
TEST_F(LogFile, AnUnreadableLogIsEmptyAndSaysSoSoThatNothingIsWrittenOverIt) {
  // A folder in the log's place cannot be read as a file, whoever runs the test.
  ASSERT_TRUE(QDir().mkpath(Path()));
  const TLogFile log(Path());
  EXPECT_EQ(log.Count(), 0);
  // Readable() separates a log that could not be read from one that is really empty, since Count()
  // is 0 in both.
  EXPECT_FALSE(log.Readable());
}

TEST_F(LogFile, SavingReplacesTheFileWholeAndOnlyItsOwnerCanReadIt) {
  TLogFile log(Path());
  log.Add(Report(1), -1);
  QString error;
  ASSERT_TRUE(log.Save(&error));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &st), 0);
  // Masking with 0777 keeps only the permission bits, dropping the file-type bits that st_mode
  // also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(QFile(Path()).size() > 0);
  // The new file had a name of its own and took the log's place: nothing else is left beside it.
  EXPECT_EQ(QDir(QFileInfo(Path()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("app.log")}));
}

// Writes past this size fail (EFBIG) while the object lives, as on a full disk.
class FileSizeLimit {
 public:
  // The old limit and SIGXFSZ handler are saved first so the destructor can restore them. SIGXFSZ
  // is ignored because by default a write past RLIMIT_FSIZE ends the process; ignored, the write
  // fails with EFBIG instead. Only the soft limit is lowered, so it can be raised back without
  // privilege.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit before the handler, so SIGXFSZ is still ignored while the limit is raised
  // back.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(LogFile, AFullDiskInTheMiddleOfASaveKeepsTheStoredReportsAndLeavesNoTemporaryFile) {
  TLogFile log(Path());
  log.Add(Report(1), -1);
  QString error;
  ASSERT_TRUE(log.Save(&error));
  // A snapshot of the bytes as saved, compared with the file after the failed save.
  const QByteArray before = [&] { QFile f(Path()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
  TLogFile more(Path());
  for (int i = 2; i < 40; ++i) more.Add(Report(i), -1);
  {
    // The new file cannot grow past half of what it must hold.
    const FileSizeLimit full(static_cast<rlim_t>(ToCp1252(more.Text()).size() / 2));
    // The limit lives only in this block, so the later reads and the directory listing run without
    // it.
    EXPECT_FALSE(more.Save(&error));
  }
  // The error message must name the log it failed to write.
  EXPECT_TRUE(error.contains(QStringLiteral("app.log"))) << error.toStdString();
  QFile after(Path());
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  EXPECT_EQ(QDir(QFileInfo(Path()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("app.log")}));
}

// Reads a whole file for byte-by-byte comparison with the expected contents.
QByteArray Contents(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// The inode shows whether Save wrote into the existing file or replaced it with a new one.
ino_t Inode(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_ino;
}

TEST_F(LogFile, AReportIsAppendedToTheFileInPlaceUnlessStoredReportsGoOrTheFileIsCutShort) {
  const QByteArray separator(kLogSeparator);
  // As the log stores a report: without the line break that closes it.
  const QString stored1 = Report(1).chopped(2), stored9 = Report(9).chopped(2);
  // In each case the file starts as before, one report is added under limit, and after and inPlace
  // give the expected bytes and whether the file kept its inode. Appending writes the new report
  // without its closing line break. A rewrite stores the reports read back without it, but the new
  // report as given.
  const struct {
    const char* name;
    QByteArray before;  // the file as found
    int limit;
    bool inPlace;
    QByteArray after;
  } cases[] = {
      {"room under the limit", ToCp1252(stored1) + separator, 3, true, ToCp1252(stored1 + QLatin1String(kLogSeparator) + stored9 + QLatin1String(kLogSeparator))},
      {"no limit", ToCp1252(stored1) + separator, -1, true, ToCp1252(stored1 + QLatin1String(kLogSeparator) + stored9 + QLatin1String(kLogSeparator))},
      {"the oldest goes", ToCp1252(stored1) + separator, 1, false, ToCp1252(Report(9)) + separator},
      {"a line break before the separator", ToCp1252(Report(1)) + separator, -1, false,
       ToCp1252(stored1 + QLatin1String(kLogSeparator) + Report(9) + QLatin1String(kLogSeparator))},
      // Read as a whole report without its last line break, as the reading rule splits it.
      {"the last report has no separator", ToCp1252(Report(1)), -1, false,
       ToCp1252(stored1 + QLatin1String(kLogSeparator) + Report(9) + QLatin1String(kLogSeparator))},
  };
  for (const auto& c : cases) {
    // Removing first gives each case a newly created file, so its inode is taken fresh.
    QFile::remove(Path());
    Write(Path(), c.before);
    const ino_t inode = Inode(Path());
    TLogFile log(Path());
    log.Add(Report(9), c.limit);
    QString error;
    ASSERT_TRUE(log.Save(&error)) << c.name << ": " << error.toStdString();
    EXPECT_EQ(Contents(Path()), c.after) << c.name;
    // Equal inodes mean the report was appended in place. Different ones mean the file was
    // replaced.
    EXPECT_EQ(Inode(Path()) == inode, c.inPlace) << c.name;
  }
}

TEST_F(LogFile, AFullDiskInTheMiddleOfAnAppendLeavesTheFileAsItWas) {
  TLogFile log(Path());
  for (int i = 1; i < 3; ++i) log.Add(Report(i), -1);
  QString error;
  ASSERT_TRUE(log.Save(&error));
  const QByteArray before = Contents(Path());
  TLogFile more(Path());
  // Twenty copies added as one text make the append far longer than the 100 bytes of room below.
  more.Add(Report(3).repeated(20), -1);
  {
    // The append can start but not finish, so leaving the file as before means the partly written
    // bytes are undone.
    const FileSizeLimit full(static_cast<rlim_t>(before.size() + 100));
    EXPECT_FALSE(more.Save(&error));
  }
  EXPECT_TRUE(error.contains(QStringLiteral("app.log"))) << error.toStdString();
  EXPECT_EQ(Contents(Path()), before);
  EXPECT_EQ(TLogFile(Path()).Count(), 2);
}

TEST_F(LogFile, DeletingRemovesAReadOnlyLogToo) {
  Write(Path(), ToCp1252(Report(1)));
  // Owner read only: Delete must remove the file even without write permission.
  QFile::setPermissions(Path(), QFileDevice::ReadOwner);
  EXPECT_TRUE(TLogFile::Delete(Path()));
  EXPECT_FALSE(QFile::exists(Path()));
  // Deleting a log that no longer exists still counts as success.
  EXPECT_TRUE(TLogFile::Delete(Path()));
}

TEST(Variables, NamesAreExpandedWithoutRegardToCaseAndOtherPercentSignsStay) {
  // Per the cases, %AppData% comes from XDG_DATA_HOME and both %TEMP% and %tmp% come from TMPDIR.
  qputenv("XDG_DATA_HOME", "/home/ana/.data");
  qputenv("TMPDIR", "/var/tmp/ana");
  TVigrunVariables v;
  v.MainModuleName = QStringLiteral("tessaly");
  v.ExceptMsg = QStringLiteral("Boom.");
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"%AppData%/VigrunLog/%_MainModuleName%.log", "/home/ana/.data/VigrunLog/tessaly.log"},
               {"%appdata%|%TEMP%|%tmp%", "/home/ana/.data|/var/tmp/ana|/var/tmp/ana"},
               {"100% sure", "100% sure"},
               {"%_ExceptMsg%%_LineBreak%", "Boom.\r\n"},
               {"%NoSuchVariableHere% %", "%NoSuchVariableHere% %"},
               {"%%_MainModuleName%%", "%tessaly%"}};
  // Names match in any case. An unknown name and a lone percent sign stay as written. In
  // "%%_MainModuleName%%" the outer signs stay and the name between them expands, giving
  // "%tessaly%".
  for (const auto& c : cases) EXPECT_EQ(ExpandVariables(QString::fromLatin1(c.in), v), QString::fromLatin1(c.out)) << c.in;
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("TMPDIR");
}

TEST(AttachmentNames, DecorationsGoBeforeTheExtension) {
  // Going by the results, the first flag adds "__" and the name, and the second adds "__" and the
  // time as yyyyMMddhhmmss. Both go before the extension.
  const QDateTime when(QDate(2026, 12, 12), QTime(17, 5, 9));
  EXPECT_EQ(DecoratedFileName(QStringLiteral("/tmp/BugReport.zip"), QStringLiteral("caixa1"), when, true, true),
            QStringLiteral("/tmp/BugReport__caixa1__20261212170509.zip"));
  EXPECT_EQ(DecoratedFileName(QStringLiteral("Screenshot.png"), QStringLiteral("caixa1"), when, false, true),
            QStringLiteral("Screenshot__20261212170509.png"));
  // The dot in the folder "a.b" is not taken as an extension, so the name is added at the end of
  // "notes".
  EXPECT_EQ(DecoratedFileName(QStringLiteral("/tmp/a.b/notes"), QStringLiteral("pc"), when, true, false), QStringLiteral("/tmp/a.b/notes__pc"));
  EXPECT_EQ(XmlExportFileName(QStringLiteral("/logs/tessaly.log")), QStringLiteral("tessaly.xml"));
  // Each number is written as eight zero-padded uppercase hex digits, followed by ".bin".
  EXPECT_EQ(DataFileName(0x1234, 0xABCDEF), QStringLiteral("0000123400ABCDEF.bin"));
}

TEST(Cp1252, TheTypographicCharactersTravelAndWhatTheCodePageLacksBecomesAQuestionMark) {
  const QString text = QStringLiteral("Preço € “x” ✓");
  const QByteArray bytes = ToCp1252(text);
  // ç, € and the curly quotes have one byte each in code page 1252. The check mark has none, so it
  // becomes '?' and cannot come back.
  EXPECT_EQ(bytes, QByteArray("Pre\xe7o \x80 \x93x\x94 ?"));
  EXPECT_EQ(FromCp1252(bytes), QStringLiteral("Preço € “x” ?"));
}

TEST(Cp1252, EveryByteComesBackAsItWentIncludingTheFiveUndefinedOnes) {
  // All 256 byte values must survive decoding and encoding. The five bytes without a 1252
  // character map to the code points of the same value, as the next line checks.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
  EXPECT_EQ(FromCp1252(QByteArray("\x81\x8D\x8F\x90\x9D")), QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D"));
}

}  // namespace
