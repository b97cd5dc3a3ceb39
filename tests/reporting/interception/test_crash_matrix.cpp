// Real programs that end by real fatal signals, in the places where a crash reporter is tried
// hardest: inside the allocator, beside a held loader lock or mutex, out of stack, two at once.
// Each leaves exactly one whole report that names the failing source line, and ends with 128 + the
// signal. The whole report is made by a thread started in advance, so none is the minimal one.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <unistd.h>

#include <csignal>
#include <string>

#include "support/log_reading.h"

namespace {

struct TCrashCase {
  const char* Mode;
  int Signal;
  const char* Type;
};

// The call-stack row of the program's own frame at that line of its source (and, when given, with
// that offset in brackets).
bool HasSourceLine(const QString& report, const QString& line, const QString& offset = QString()) {
  const QString stack = report.section(QStringLiteral("Call Stack Information:"), 1).section(QStringLiteral("Modules Information:"), 0, 0);
  return stack.contains(QRegularExpression(QStringLiteral("\\|crashing_program\\.cpp *\\|[^|]*\\|[^|]*\\|") + line + QStringLiteral("\\[") +
                                            (offset.isEmpty() ? QString() : offset + QStringLiteral("\\]"))));
}

TEST(CrashMatrix, EveryFatalSignalLeavesOneWholeReportWithItsSourceLineAndEndsWith128PlusTheSignal) {
  const TCrashCase cases[] = {
      {"segv-main", SIGSEGV, "EAccessViolation"},   {"segv-worker", SIGSEGV, "EAccessViolation"},
      {"abort-in-malloc", SIGABRT, "EAbortSignal"}, {"abort-in-free", SIGABRT, "EAbortSignal"},
      {"loader-lock", SIGSEGV, "EAccessViolation"}, {"qmutex-held", SIGSEGV, "EAccessViolation"},
      {"overflow", SIGSEGV, "EAccessViolation"},    {"two-threads", SIGSEGV, "EAccessViolation"},
      {"sigbus", SIGBUS, "EAccessViolation"},       {"sigill", SIGILL, "EPrivilege"},
      {"sigfpe", SIGFPE, "EDivByZero"},
  };
  for (const TCrashCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    FailingProgram program(QStringLiteral("vigrun_crashing"));
    const ProgramRun run = program.Run({QString::fromLatin1(c.Mode), QStringLiteral(VIGRUN_PROGRAMS)}, 30000);
    ASSERT_TRUE(run.Finished) << "the program hung";
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, 128 + c.Signal) << run.Errors.toStdString();
    const QStringList reports = program.Reports();
    ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
    EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QString::fromLatin1(c.Type));
    EXPECT_FALSE(reports[0].contains(QStringLiteral("raw frames only"))) << reports[0].left(3000).toStdString();
    const QString line = QRegularExpression(QStringLiteral("fault-line (\\d+)")).match(run.Errors).captured(1);
    ASSERT_FALSE(line.isEmpty()) << run.Errors.toStdString();
    EXPECT_TRUE(HasSourceLine(reports[0], line)) << reports[0].section(QStringLiteral("Modules Information:"), 0, 0).toStdString();
    // The offset in brackets counts from the function's first line, also when it is split in hot and cold parts.
    const QString first = QRegularExpression(QStringLiteral("function-line (\\d+)")).match(run.Errors).captured(1);
    if (!first.isEmpty())
      EXPECT_TRUE(HasSourceLine(reports[0], line, QString::number(line.toInt() - first.toInt())))
          << reports[0].section(QStringLiteral("Modules Information:"), 0, 0).toStdString();
  }
}

// Also when only the minimal report can be made (a stuck handler of the program's).
TEST(CrashMatrix, ASignalSentByAnotherProcessIsDescribedAsSentWithItsSenderAndNoFaultAddress) {
  const struct {
    int Signal;
    const char* Option;
    const char* Name;
    const char* Mode;
  } cases[] = {{SIGSEGV, "-SEGV", "SIGSEGV", "wait-for-signal"},
               {SIGILL, "-ILL", "SIGILL", "wait-for-signal"},
               {SIGFPE, "-FPE", "SIGFPE", "wait-for-signal"},
               {SIGSEGV, "-SEGV", "SIGSEGV", "wait-for-signal-stuck"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Mode);
    FailingProgram program(QStringLiteral("vigrun_crashing"));
    const std::unique_ptr<QProcess> target = program.Start({QString::fromLatin1(c.Mode)});
    while (!target->canReadLine()) ASSERT_TRUE(target->waitForReadyRead(30000)) << "the program never waited";
    QProcess sender;
    sender.start(QStringLiteral("kill"), {QString::fromLatin1(c.Option), QString::number(target->processId())});
    ASSERT_TRUE(sender.waitForStarted());
    const qint64 senderId = sender.processId();
    ASSERT_TRUE(sender.waitForFinished());
    ASSERT_TRUE(target->waitForFinished(30000)) << "the program hung";
    EXPECT_EQ(target->exitCode(), 128 + c.Signal);
    const QStringList reports = program.Reports();
    ASSERT_EQ(reports.size(), 1) << target->readAllStandardError().toStdString();
    const QString message = ReportItem(reports[0], QStringLiteral("2.6"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Signal ") + QString::fromLatin1(c.Name) + QStringLiteral(" ("))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("was sent by process %1 (user %2)").arg(senderId).arg(::getuid()))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("address"), Qt::CaseInsensitive)) << message.toStdString();
  }
}

TEST(CrashMatrix, AReportThatCannotBeFinishedLeavesTheMinimalOneWithTheRawFrames) {
  FailingProgram program(QStringLiteral("vigrun_crashing"));
  const ProgramRun run = program.Run({QStringLiteral("report-stuck")}, 30000);
  ASSERT_TRUE(run.Finished) << "the program hung";
  EXPECT_EQ(run.ExitCode, 128 + SIGSEGV) << run.Errors.toStdString();
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].contains(QStringLiteral("raw frames only"))) << reports[0].toStdString();
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EAccessViolation"));
  // The faulting instruction heads the frames, with the program's module and its offset there.
  const QString address = ReportItem(reports[0], QStringLiteral("2.2"));
  EXPECT_TRUE(reports[0].contains(QRegularExpression(QStringLiteral("\\|") + address + QStringLiteral("\\|vigrun_crashing\\|\\+[0-9A-F]{8}\\|"))))
      << reports[0].toStdString();
  // Return addresses of the program and of the C library follow.
  EXPECT_TRUE(reports[0].contains(QStringLiteral("|libc.so.6|+"))) << reports[0].toStdString();
}

}  // namespace
