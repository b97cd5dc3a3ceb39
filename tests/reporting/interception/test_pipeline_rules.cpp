// The pipeline's decisions: filters, events, the bug identifier, duplicates, repeated crashes and
// the restart, as pure rules where that shows them best and in real failing programs otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "pipeline/bug_identifier.h"
#include "pipeline/class_filters.h"
#include "pipeline/must_send.h"
#include "pipeline/repeated_crash.h"
#include "report/log_file.h"
#include "support/log_reading.h"

namespace {

TEST(BugIdentifier, IsTheXmodemCrcInFourUpperCaseDigits) {
  // 0x31C3 is the standard CRC-16/XMODEM check value for the string "123456789".
  EXPECT_EQ(Crc16Xmodem("123456789"), 0x31C3);
  TVigrunStackList stack;
  // The same inputs must give the same identifier, and a different exception class must give a
  // different one.
  const QString a = BugIdentifier(QStringLiteral("tessaly"), {}, QStringLiteral("tessaly"), {}, QStringLiteral("EConvertError"), stack, 1);
  EXPECT_EQ(a, BugIdentifier(QStringLiteral("tessaly"), {}, QStringLiteral("tessaly"), {}, QStringLiteral("EConvertError"), stack, 1));
  EXPECT_NE(a, BugIdentifier(QStringLiteral("tessaly"), {}, QStringLiteral("tessaly"), {}, QStringLiteral("EInOutError"), stack, 1));
  // The identifier is exactly four characters, with any hex letters already in upper case.
  EXPECT_EQ(a.size(), 4);
  EXPECT_EQ(a, a.toUpper());
  // Source lines of the failing thread count; another thread's do not.
  stack.Entries.push_back({.Thread = 1, .Unit = QStringLiteral("form.cpp"), .Procedure = QStringLiteral("Click"), .Line = 12});
  const QString withLine = BugIdentifier(QStringLiteral("tessaly"), {}, QStringLiteral("tessaly"), {}, QStringLiteral("EConvertError"), stack, 1);
  EXPECT_NE(withLine, a);
  EXPECT_EQ(BugIdentifier(QStringLiteral("tessaly"), {}, QStringLiteral("tessaly"), {}, QStringLiteral("EConvertError"), stack, 2), a);
}

TEST(RepeatedCrash, TheCountReachedWithinTheMinutesAsksForTheAction) {
  TVigrunModuleOptions o;
  o.RepeatCrashAction = TVigrunActionType::Terminate;
  o.RepeatCrashCount = 3;
  o.RepeatCrashMinutes = 1;
  const QDateTime start(QDate(2026, 12, 12), QTime(10, 0, 0));
  const struct {
    std::vector<int> seconds;
    bool repeated;
  } cases[] = {{{0, 20, 59}, true}, {{0, 60, 120}, false}, {{0, 30}, false}, {{0, 70, 90, 100}, true}};
  for (const auto& c : cases) {
    std::vector<QDateTime> times;
    for (int s : c.seconds) NoteCrashTime(times, start.addSecs(s), o);
    EXPECT_LE(times.size(), 3u);
    EXPECT_EQ(RepeatedCrash(times, o), c.repeated) << c.seconds.size();
  }
  // With no action set, three crashes within 2 s still count as no repeated crash.
  o.RepeatCrashAction = TVigrunActionType::None;
  std::vector<QDateTime> times;
  for (int s : {0, 1, 2}) NoteCrashTime(times, start.addSecs(s), o);
  EXPECT_FALSE(RepeatedCrash(times, o));
}

TEST(MustSend, ADeliveryANewFailureAndSendingKeptSelected) {
  TVigrunModuleOptions o;
  const struct {
    int mail, web;
    bool duplicate, dialog, selected, send;
  } cases[] = {{0, 0, false, false, true, false}, {2, 0, false, false, false, true}, {0, 1, false, true, true, true},
               {0, 1, false, true, false, false}, {2, 1, true, false, true, false}};
  for (const auto& c : cases) {
    o.MailDelivery = c.mail;
    o.WebDelivery = c.web;
    EXPECT_EQ(MustSendReport(o, c.duplicate, c.dialog, c.selected), c.send) << c.mail << c.web << c.duplicate << c.dialog << c.selected;
  }
}

TEST(ClassFilters, HandledStateDecidesWhichFailuresAFilterApplies) {
  TVigrunModuleOptions o;
  o.DialogType = 3;
  // Both filters name EBase. The first applies only to handled failures and the second only to
  // unhandled ones.
  o.ClassFilters = {{true, QStringLiteral("EBase"), TVigrunHandledState::Handled, TVigrunHandlerType::None, 0, TVigrunActionType::None, {}},
                    {true, QStringLiteral("EBase"), TVigrunHandledState::Unhandled, TVigrunHandlerType::Library, 1, TVigrunActionType::Restart, QStringLiteral("m")}};
  TExceptionInfo e;
  e.ClassName = QStringLiteral("EChild");
  e.Ancestry = {QStringLiteral("EChild"), QStringLiteral("EBase")};
  // The third argument is the handled state. EChild reaches EBase through its ancestry, so the
  // handled filter applies and its handler is None.
  const TFilterDecision caught = MatchClassFilters(o, e, true);
  EXPECT_EQ(caught.Handler, TVigrunHandlerType::None);
  const TFilterDecision uncaught = MatchClassFilters(o, e, false);
  EXPECT_EQ(uncaught.DialogType, 1);
  EXPECT_EQ(uncaught.Action, TVigrunActionType::Restart);
  EXPECT_EQ(uncaught.Message, QStringLiteral("m"));
  e.Ancestry = {QStringLiteral("EOther")};
  e.ClassName = QStringLiteral("EOther");
  // Without a match, Matched is false and the dialog type falls back to the options' value of 3.
  const TFilterDecision none = MatchClassFilters(o, e, false);
  EXPECT_FALSE(none.Matched);
  EXPECT_EQ(none.DialogType, 3);
}

TEST(ClassFiltersInAProgram, TheFirstActiveMatchWinsByAncestorWithItsMessageAndDialog) {
  FailingProgram program(QStringLiteral("vigrun_filters"));
  const ProgramRun run = program.Run({QStringLiteral("classes")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  // EDerivedFailure: the base-class filter (dialog 0, its message); EOtherFailure: only caught ones
  // match its filter, so the options' message box; std::logic_error: handler "none", no report.
  EXPECT_EQ(run.Errors.count(QStringLiteral("box: ")), 1) << run.Errors.toStdString();
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("box: Error occurred|other.")));
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 2);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EDerivedFailure"));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.10")), QStringLiteral("A custom message for the base class."));
  EXPECT_EQ(ReportItem(reports[1], QStringLiteral("2.5")), QStringLiteral("EOtherFailure"));
}

TEST(Events, HandlersAreCalledNewestComponentFirstThenTheProcessHandler) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("events-listen")});
  ASSERT_TRUE(run.Finished);
  // The order is the second registered component, then the first, then the process handler, and
  // then the actions.
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("notify second\nnotify first\nnotify process\naction 2\naction 3\n")))
      << run.Errors.toStdString();
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  // The custom data lines became their own section, numbered after the general ones.
  EXPECT_TRUE(reports[0].contains(QStringLiteral("Custom Information:\r\n")));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("8.1")), QStringLiteral("Central"));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("8.2")), QStringLiteral("night"));
  // The custom section must come before the call stack.
  EXPECT_LT(reports[0].indexOf(QStringLiteral("Custom Information:")), reports[0].indexOf(QStringLiteral("Call Stack Information:")));
}

TEST(Events, ClearingTheHandleFlagStopsLogAndDialogAndTheProgramGoesOn) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  const ProgramRun run = program.Run({QStringLiteral("events-clear-handle")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("continued")));
  EXPECT_FALSE(run.Errors.contains(QStringLiteral("box:")));
  // No action line appears once the handle flag is cleared, so no later step ran.
  EXPECT_FALSE(run.Errors.contains(QStringLiteral("action ")));
  EXPECT_FALSE(QFile::exists(program.LogPath()));
}

TEST(Events, AnActionEventThatRefusesTheLogCancelsOnlyThatStep) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  const ProgramRun run = program.Run({QStringLiteral("events-refuse-log")});
  ASSERT_TRUE(run.Finished);
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("action 0\n")));
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("box: Error occurred|failure heard by the events.")));
  // The actions after the refused one still run. Only action 3 and the log file are missing.
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("action 1\naction 2\n")));
  EXPECT_FALSE(run.Errors.contains(QStringLiteral("action 3")));
  EXPECT_FALSE(QFile::exists(program.LogPath()));
}

TEST(Events, AnErrorEventsRetryRepeatsTheFailedLogStep) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  // Both places of the log are taken by folders; the error event clears the per-user one.
  const QString fallback = program.Folder() + QStringLiteral("/VigrunLog/vigrun_silent/vigrun_silent.log");
  // Both the primary and the per-user log paths are directories, so the first write attempt fails
  // in both places.
  ASSERT_TRUE(QDir().mkpath(program.LogPath()));
  ASSERT_TRUE(QDir().mkpath(fallback));
  const ProgramRun run = program.Run({QStringLiteral("events-retry-log"), fallback});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.Errors.count(QStringLiteral("error 3")), 1) << run.Errors.toStdString();
  // "action 2" twice and "error 3" once show that a single retry happened after the error event
  // cleared the fallback path.
  EXPECT_EQ(run.Errors.count(QStringLiteral("action 2")), 2);
  EXPECT_EQ(run.Errors.count(QStringLiteral("action 3")), 1);
  // After the retry the fallback path holds a real file containing exactly one report.
  ASSERT_TRUE(QFileInfo(fallback).isFile());
  EXPECT_EQ(TLogFile(fallback).Count(), 1);
}

TEST(Duplicates, TheSameFailureAgainCountsInItsStoredReport) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  for (int run = 1; run <= 3; ++run) {
    ASSERT_TRUE(program.Run({QStringLiteral("event-handler")}).Finished);
    const QStringList reports = program.Reports();
    ASSERT_EQ(reports.size(), 1);
    // Each run of the same failure leaves a single report, whose item 2.8 counts the runs: 1, 2,
    // then 3.
    EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.8")), QString::number(run));
  }
}

TEST(VersionChange, ALogOfAnotherVersionIsDeletedBeforeTheNextReport) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  QDir().mkpath(program.Folder() + QStringLiteral("/VigrunLog"));
  QFile log(program.LogPath());
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  // A stored report from version 0.9 must be removed, so only the new report remains.
  log.write("VigrunLog 6.0.21\r\n\r\nApplication:\r\n-----\r\n  1.3 Version Number : 0.9\r\n\r\n"
            "Call Stack Information:\r\n-----\r\n|Address|\r\n-----\r\n\r\n\r\n\r\n");
  log.close();
  ASSERT_EQ(program.Reports().size(), 1);
  ASSERT_TRUE(program.Run({QStringLiteral("event-handler")}).Finished);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EDerivedFailure"));
}

TEST(RepeatedCrashInAProgram, TheThirdFailureWithinAMinuteEndsTheProgram) {
  FailingProgram program(QStringLiteral("vigrun_repeat"));
  const ProgramRun run = program.Run({QStringLiteral("classes")});
  ASSERT_TRUE(run.Finished);
  // The third failure ends the program with code 1 before "continued" is printed. Each failure
  // leaves its own report.
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(run.Errors.contains(QStringLiteral("continued"))) << run.Errors.toStdString();
  EXPECT_EQ(program.Reports().size(), 3);
}

TEST(Restart, TheSuccessorStartsWithTheSameArgumentsAndDirectoryInItsOwnGroupAndThisOneEndsWithCode1) {
  FailingProgram program(QStringLiteral("vigrun_restart"));
  const QString marker = program.Folder() + QStringLiteral("/started");
  QDir start(program.Folder());
  start.mkpath(QStringLiteral("work"));
  QProcess process;
  process.setProcessEnvironment(program.Environment());
  process.setWorkingDirectory(start.filePath(QStringLiteral("work")));
  // The working directory and the argument with a space must reach the successor unchanged.
  process.start(program.Program(), {QStringLiteral("restart"), marker, QStringLiteral("extra argument")});
  // The first process must end with code 1 within 60 s. The successor then writes its marker file,
  // which is polled for up to 20 s.
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 1) << process.readAllStandardError().toStdString();
  QFile successor(marker + QStringLiteral(".successor"));
  QElapsedTimer clock;
  clock.start();
  while (!successor.exists() && clock.elapsed() < 20000) QThread::msleep(50);
  ASSERT_TRUE(successor.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(successor.readAll()).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4);
  // The successor writes its working directory first, then its command line, then two ids that
  // must be equal.
  EXPECT_EQ(lines[0], start.filePath(QStringLiteral("work")));
  EXPECT_EQ(lines[1], program.Program() + QStringLiteral(" restart ") + marker + QStringLiteral(" extra argument"));
  EXPECT_EQ(lines[2], lines[3]) << "the successor leads a process group of its own";
  EXPECT_EQ(program.Reports().size(), 1);
}

}  // namespace
