// The log as several processes and odd files at its place meet it: every report kept, nothing blocks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <memory>
#include <vector>

#include "report/log_file.h"
#include "support/log_reading.h"

namespace {

// Reads the program's standard error until `text` appears or the program ends.
bool WaitForText(QProcess& process, const QByteArray& text, QByteArray* seen) {
  while (!seen->contains(text)) {
    if (process.state() != QProcess::Running) return false;
    process.waitForReadyRead(1000);
    *seen += process.readAllStandardError();
  }
  return true;
}

TEST(SharedLog, FourProcessesFaultingTogetherTwentyTimesKeepEveryReport) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  // A log of some size, as one in use for a while: each save takes long enough for the saves of
  // the four processes to overlap.
  constexpr int kStored = 2000;
  QDir().mkpath(program.Folder() + QStringLiteral("/VigrunLog"));
  QFile log(program.LogPath());
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  const QByteArray stored = "VigrunLog 6.0.21\r\n\r\nException:\r\n-----\r\n  2.5 Type : EStored\r\n" + QByteArray(2000, 'x') +
                            "\r\nCall Stack Information:\r\n-----\r\n|Address|\r\n-----\r\n\r\n\r\n";
  for (int i = 0; i < kStored; ++i) log.write(stored);
  log.close();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < 4; ++i) {
      copies.push_back(program.Start({QStringLiteral("segv-on-line")}));
      copies.back()->setReadChannel(QProcess::StandardError);
    }
    for (auto& copy : copies) {
      QByteArray seen;
      ASSERT_TRUE(WaitForText(*copy, "ready\n", &seen)) << seen.toStdString();
    }
    // Each line leaves at once: QProcess would otherwise hold it until that copy is waited for.
    for (auto& copy : copies) {
      copy->write("go\n");
      copy->waitForBytesWritten(5000);
    }
    for (auto& copy : copies) {
      ASSERT_TRUE(copy->waitForFinished(60000));
      EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(copy->exitCode(), 128 + 11) << copy->readAllStandardError().toStdString();
    }
  }
  const QStringList reports = program.Reports();
  EXPECT_EQ(reports.size(), kStored + 80);
  // Whole reports only: none torn, none two in one.
  int faults = 0;
  for (const QString& r : reports) {
    EXPECT_TRUE(r.startsWith(QStringLiteral("VigrunLog 6.0.21\r\n")));
    EXPECT_EQ(r.count(QStringLiteral("VigrunLog 6.0.21")), 1);
    if (ReportItem(r, QStringLiteral("2.5")) == QLatin1String("EAccessViolation")) ++faults;
  }
  EXPECT_EQ(faults, 80);
  // No temporary file of any writer is left beside the log.
  const QStringList beside = QDir(QFileInfo(program.LogPath()).absolutePath()).entryList(QDir::Files | QDir::System);
  EXPECT_EQ(beside, QStringList({QStringLiteral("vigrun_silent.log"), QStringLiteral("vigrun_silent.log.lock")}));
}

// Another process holds the log for longer than a fatal signal's report is given: the report,
// already writing, waits its turn instead of being cut off with the process.
TEST(SharedLog, AFatalReportWaitingForTheLogBehindAnotherWriterIsKept) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(program.LogPath()).absolutePath()));
  const int lock = ::open(QFile::encodeName(program.LogPath() + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  std::unique_ptr<QProcess> copy = program.Start({QStringLiteral("segv-on-line")});
  copy->setReadChannel(QProcess::StandardError);
  QByteArray seen;
  ASSERT_TRUE(WaitForText(*copy, "ready\n", &seen)) << seen.toStdString();
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  copy->write("go\n");
  copy->waitForBytesWritten(5000);
  // The other writer keeps the log past the time the whole report is given (3.5 s).
  QThread::sleep(6);
  EXPECT_EQ(copy->state(), QProcess::Running) << "the report was cut off while it waited for the log";
  ::flock(lock, LOCK_UN);
  ::close(lock);
  ASSERT_TRUE(copy->waitForFinished(30000));
  EXPECT_EQ(copy->exitCode(), 128 + 11);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EAccessViolation"));
}

TEST(SharedLog, AFifoAtTheLogsPlaceNeitherBlocksNorEndsTheProgram) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  program.Environment().insert(QStringLiteral("VIGRUNLOG_DEBUG_OUTPUT"), QStringLiteral("1"));
  // The configured place and the per-user place the log moves to when the first cannot be used.
  const QString fallback = program.Folder() + QStringLiteral("/VigrunLog/vigrun_silent/vigrun_silent.log");
  for (const QString& place : {program.LogPath(), fallback}) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(place).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(place).constData(), 0600), 0);
  }
  const ProgramRun run = program.Run({QStringLiteral("event-handler")}, 30000);
  ASSERT_TRUE(run.Finished) << "the program hung on the FIFO";
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("continued")));
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("eeLogError"))) << run.Errors.toStdString();
  // Both are still FIFOs: nothing was put in their place.
  for (const QString& place : {program.LogPath(), fallback}) {
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(place).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << place.toStdString();
  }
}

}  // namespace
