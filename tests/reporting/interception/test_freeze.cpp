// A frozen main thread: the watchdog of a real program reports it once, with the main thread's own
// frames, shows the dialog through the helper program, and lets the program go on.
#include <gtest/gtest.h>

#include "support/log_reading.h"

namespace {

FailingProgram FreezingProgram() {
  FailingProgram program(QStringLiteral("vigrun_freeze"));
  program.Environment().insert(QStringLiteral("VIGRUNLOG_DIALOG_HELPER"), QStringLiteral(VIGRUN_DIALOG_HELPER));
  program.Environment().insert(QStringLiteral("VIGRUNLOG_UNATTENDED"), QStringLiteral("1"));
  return program;
}

TEST(Freeze, AMainThreadSleepingPastTheTimeOutIsReportedOnceWithItsOwnFramesAndTheProgramGoesOn) {
  FailingProgram program = FreezingProgram();
  const ProgramRun run = program.Run({QStringLiteral("freeze")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("continued")));
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("helper shows: Error occurred|VG_DIALOG"))) << run.Errors.toStdString();
  // Frozen for 2.5 s with a time-out of 1 s: one freeze, one report.
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EFrozenApplication"));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.6")), QStringLiteral("The application seems to be frozen."));
  // The failing thread is the main one, caught in its sleeping handler.
  const QString stack = reports[0].section(QStringLiteral("Call Stack Information:"), 1).section(QStringLiteral("Running Thread"), 0, 0);
  const QString heading = stack.mid(stack.indexOf(QStringLiteral("*Exception Thread: ID="))).section(QStringLiteral("\r\n"), 0, 0);
  EXPECT_TRUE(heading.contains(QStringLiteral("[Main]"))) << stack.toStdString();
  EXPECT_TRUE(stack.contains(QStringLiteral("|FrozenHandler "))) << stack.toStdString();
  EXPECT_TRUE(stack.contains(QStringLiteral("nanosleep"))) << stack.toStdString();
}

TEST(Freeze, AMainThreadThatAnswersBetweenItsSlicesOfWorkOrWaitsOnPurposeIsNeverReported) {
  // Answering: working in slices; waiting on purpose: silent as long as a freeze, but announced.
  for (const QString& mode : {QStringLiteral("answering"), QStringLiteral("waiting-on-purpose")}) {
    SCOPED_TRACE(mode.toStdString());
    FailingProgram program = FreezingProgram();
    const ProgramRun run = program.Run({mode});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("continued")));
    EXPECT_TRUE(program.Reports().isEmpty()) << program.Reports().value(0).left(600).toStdString();
  }
}

}  // namespace
