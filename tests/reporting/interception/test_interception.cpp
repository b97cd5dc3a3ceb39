// Every interception path, watched from outside a real program that fails for real.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "report/log_file.h"
#include "support/log_reading.h"

namespace {

// Each test takes this text on standard error as the sign that the program went on past its
// failure; where a test expects the program to end instead, its absence is checked.
const QString kContinued = QStringLiteral("continued");

// Gives the permission bits of a path, including setuid, setgid and sticky, so a file with st_mode
// 0100600 yields 0600. A failed stat yields 0, so a missing file fails the 0600 and 0700 checks
// instead of passing.
unsigned UnixMode(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The address item of a report as a number.
quintptr AddressOf(const QString& report) { return ReportItem(report, QStringLiteral("2.2")).toULongLong(nullptr, 16); }

// "throwing-function 0x55d0c0ffee00 42" as printed by the program.
std::pair<quintptr, quintptr> ThrowingFunction(const QString& errors) {
  // Capture 1 is the hexadecimal start of the throwing function and capture 2 its decimal size.
  // Without a match both captures are empty and convert to 0, which the caller's ASSERT_NE on the
  // start catches.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("throwing-function 0x([0-9a-f]+) (\\d+)")).match(errors);
  return {m.captured(1).toULongLong(nullptr, 16), m.captured(2).toULongLong()};
}

// Passes when the report's address falls in the half-open range [start, start + size). With start
// 0x1000 and size 42, addresses 0x1000 to 0x1029 pass and 0x102A fails.
void ExpectAddressInThrowingFunction(const QString& report, const QString& errors) {
  const auto [start, size] = ThrowingFunction(errors);
  // An ASSERT inside a void helper returns only from the helper, so the calling test goes on to
  // its remaining checks.
  ASSERT_NE(start, 0u) << errors.toStdString();
  const quintptr address = AddressOf(report);
  EXPECT_GE(address, start) << report.toStdString();
  EXPECT_LT(address, start + size) << report.toStdString();
}

// The box text, the exception items and the thrown address together show that the failure was
// caught where it was thrown and that the program kept running.
TEST(Interception, AFailureInAnEventHandlerIsReportedAtItsThrowShownAndTheProgramGoesOn) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  const ProgramRun run = program.Run({QStringLiteral("event-handler")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_TRUE(run.Errors.contains(kContinued));
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("box: Error occurred|failure in an event handler.")))
      << run.Errors.toStdString();
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  // A report opens with its header line and a blank line, with CRLF line ends throughout.
  EXPECT_TRUE(reports[0].startsWith(QStringLiteral("VigrunLog 6.0.21\r\n\r\n")));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EDerivedFailure"));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.6")), QStringLiteral("failure in an event handler."));
  // Item 1.4 must echo the mode argument the program was started with.
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("1.4")), QStringLiteral("event-handler"));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.9")), QStringLiteral("New"));
  ExpectAddressInThrowingFunction(reports[0], run.Errors);
  // The log carries user and machine data: its owner's only.
  EXPECT_EQ(QFile(program.LogPath()).permissions() & 0x0077, 0);
}

// The report's date text read back as a local time.
QDateTime FromReportDate(const QString& text) {
  // Matches "Ddd, d Mon yyyy hh:mm:ss " at the start of the text. Anything after the seconds, such
  // as a zone offset, is ignored, so the result is read as local time.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\w{3}, (\\d+) (\\w{3}) (\\d{4}) (\\d\\d):(\\d\\d):(\\d\\d) ")).match(text);
  // With no match the result is an invalid QDateTime, which the isValid assertion in the version
  // test reports along with the whole report.
  if (!m.hasMatch()) return {};
  const QDate day = QDate::fromString(m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') + m.captured(3),
                                      QStringLiteral("d MMM yyyy"));
  return QDateTime(day, QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()));
}

// The version must be the project version, a '+', and a commit id. That commit must exist in the
// repository at VIGRUN_ROOT.
TEST(Interception, TheReportNamesTheProgramsBuildByVersionCommitAndLinkTime) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  const ProgramRun run = program.Run({QStringLiteral("event-handler")});
  ASSERT_TRUE(run.Finished);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  const QString version = ReportItem(reports[0], QStringLiteral("1.3"));
  // The macro and "+" are joined by string-literal concatenation at compile time.
  const QString prefix = QStringLiteral(VIGRUN_PROJECT_VERSION "+");
  ASSERT_TRUE(version.startsWith(prefix)) << version.toStdString();
  // The commit the build came from, as git describes it, is one of the repository's.
  const QRegularExpressionMatch commit =
      QRegularExpression(QStringLiteral("^(?:.*-g)?([0-9a-f]{7,})(?:-dirty)?$")).match(version.mid(prefix.size()));
  ASSERT_TRUE(commit.hasMatch()) << version.toStdString();
  QProcess git;
  // "git cat-file -e <hash>^{commit}" exits with 0 only if the object exists and resolves to a
  // commit.
  git.start(QStringLiteral("git"), {QStringLiteral("-C"), QStringLiteral(VIGRUN_ROOT), QStringLiteral("cat-file"),
                                    QStringLiteral("-e"), commit.captured(1) + QStringLiteral("^{commit}")});
  // waitForFinished returns false if git could not be started or took longer than its default
  // wait.
  ASSERT_TRUE(git.waitForFinished());
  EXPECT_EQ(git.exitCode(), 0) << version.toStdString();
  // The failing module is the program itself: the same version.
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.4")), version);
  // The compilation date is the link, which the stamping step follows at once.
  const QDateTime compiled = FromReportDate(ReportItem(reports[0], QStringLiteral("1.5")));
  ASSERT_TRUE(compiled.isValid()) << reports[0].toStdString();
  // The binary's modification time bounds the link time: the report's date may be up to 120 s
  // earlier and at most 1 s later.
  const QDateTime written = QFileInfo(program.Program()).lastModified();
  EXPECT_LE(compiled, written.addSecs(1));
  EXPECT_GE(compiled, written.addSecs(-120)) << compiled.toString().toStdString() << " " << written.toString().toStdString();
}

// Both thread kinds run the same checks. Only the expected box text differs by mode.
TEST(Interception, UncaughtFailuresInThreadsAreReportedShownByTheGuiThreadAndTheProgramGoesOn) {
  for (const QString& mode : {QStringLiteral("std-thread"), QStringLiteral("pthread")}) {
    SCOPED_TRACE(mode.toStdString());
    FailingProgram program(QStringLiteral("vigrun_basic"));
    const ProgramRun run = program.Run({mode});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains(kContinued));
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("box: Error occurred|failure in a ") +
                                    (mode == QLatin1String("pthread") ? QStringLiteral("pthread.") : QStringLiteral("std::thread."))))
        << run.Errors.toStdString();
    const QStringList reports = program.Reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EDerivedFailure"));
    ExpectAddressInThrowingFunction(reports[0], run.Errors);
  }
}

// A failure the program catches itself, and the abort exception, must leave no box and no log
// file.
TEST(Interception, WhatTheProgramCatchesAndTheAbortExceptionAreNeverReported) {
  for (const QString& mode : {QStringLiteral("caught"), QStringLiteral("abort")}) {
    SCOPED_TRACE(mode.toStdString());
    FailingProgram program(QStringLiteral("vigrun_basic"));
    const ProgramRun run = program.Run({mode});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Errors.contains(kContinued));
    EXPECT_FALSE(run.Errors.contains(QStringLiteral("box:"))) << run.Errors.toStdString();
    // The log file must not exist at all; an empty log would fail this check too.
    EXPECT_FALSE(QFile::exists(program.LogPath()));
  }
}

// "notify" appearing exactly once, together with the first message in the only report, shows that
// the failure raised inside the library's notification was dropped rather than reported.
TEST(Interception, AFailureInsideTheLibrarysOwnEventIsSwallowedAndTheReportStillLands) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("nested")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_EQ(run.Errors.count(QStringLiteral("notify\n")), 1);
  EXPECT_TRUE(run.Errors.contains(kContinued));
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.6")), QStringLiteral("the first failure."));
}

// The expected exit codes follow the shell convention of 128 plus the signal number: SIGSEGV is 11
// and SIGFPE is 8 on Linux.
TEST(Interception, FatalSignalsLeaveTheirReportAndEndTheProcessWith128PlusTheSignal) {
  const struct {
    const char* mode;
    int code;
    const char* type;
  } cases[] = {{"segv", 128 + 11, "EAccessViolation"}, {"fpe", 128 + 8, "EDivByZero"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    FailingProgram program(QStringLiteral("vigrun_basic"));
    const ProgramRun run = program.Run({QString::fromLatin1(c.mode)});
    ASSERT_TRUE(run.Finished);
    // Crashed must be false. The process has to exit on its own with the code, not be killed by
    // the signal.
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, c.code) << run.Errors.toStdString();
    const QStringList reports = program.Reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QString::fromLatin1(c.type));
    // The registers of the fault are in the processor section.
    EXPECT_FALSE(reports[0].contains(QStringLiteral("RAX: ????"))) << reports[0].toStdString();
    const quintptr address = AddressOf(reports[0]);
    // The report's address, zero-padded to 16 uppercase hex digits, must match RIP. For example,
    // 0x55d0c0ffee00 gives "RIP: 000055D0C0FFEE00".
    EXPECT_TRUE(reports[0].contains(QStringLiteral("RIP: %1").arg(address, 16, 16, QLatin1Char('0')).toUpper()));
  }
}

// VIGRUNLOG_DIALOG_HELPER points at the built helper. Its "helper shows:" line on standard error
// proves that the dialog ran in that separate process before the program ended.
TEST(Interception, AfterAFatalSignalTheDialogHelperShowsTheFailureAndThenTheProcessEnds) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  program.Environment().insert(QStringLiteral("VIGRUNLOG_DIALOG_HELPER"), QStringLiteral(VIGRUN_DIALOG_HELPER));
  program.Environment().insert(QStringLiteral("VIGRUNLOG_UNATTENDED"), QStringLiteral("1"));
  const ProgramRun run = program.Run({QStringLiteral("segv-in-window")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 128 + 11);
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("helper shows: Error occurred|Access violation at address "))) << run.Errors.toStdString();
  EXPECT_EQ(program.Reports().size(), 1);
  // Without the helper the report is still written, without a dialog.
  FailingProgram alone(QStringLiteral("vigrun_basic"));
  // The helper path does not exist, yet the exit code and the single report must be the same as
  // with a working helper.
  alone.Environment().insert(QStringLiteral("VIGRUNLOG_DIALOG_HELPER"), QStringLiteral("/nonexistent/vigrun_dialog"));
  const ProgramRun without = alone.Run({QStringLiteral("segv-in-window")});
  EXPECT_EQ(without.ExitCode, 128 + 11);
  EXPECT_EQ(alone.Reports().size(), 1);
}

TEST(Interception, TheOptionsAndTheirPasswordsReachTheDialogHelperWithoutAnyFile) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  // The program's TMPDIR is "temporary". The script and its output live in "work", so grep never
  // finds the script's own text.
  QTemporaryDir temporary, work;
  // The helper first looks for the passwords in every file of the temporary folder, then shows the dialog.
  const QString found = work.filePath(QStringLiteral("found.txt"));
  const QString helper = work.filePath(QStringLiteral("helper.sh"));
  QFile script(helper);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The script lists every file under TMPDIR that contains the pattern into found.txt. It then
  // execs the real helper with the same arguments, so the dialog still appears.
  script.write("#!/bin/sh\ngrep -rl 7Q2 \"$TMPDIR\" > '" + found.toUtf8() + "'\nexec '" VIGRUN_DIALOG_HELPER "' \"$@\"\n");
  script.close();
  // Owner-only read, write and execute is enough for the program, which runs as the same user, to
  // start the script.
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  program.Environment().insert(QStringLiteral("TMPDIR"), temporary.path());
  // Qt's own run-time folder would otherwise default to one under $TMPDIR.
  program.Environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), work.path());
  program.Environment().insert(QStringLiteral("VIGRUNLOG_DIALOG_HELPER"), helper);
  program.Environment().insert(QStringLiteral("VIGRUNLOG_UNATTENDED"), QStringLiteral("1"));
  const ProgramRun run = program.Run({QStringLiteral("segv-with-password")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 128 + 11);
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("helper shows: Error occurred|Access violation at address "))) << run.Errors.toStdString();
  QFile seen(found);
  // found.txt exists only if the script ran, so a failed open means the helper was never started.
  ASSERT_TRUE(seen.open(QIODevice::ReadOnly)) << "the helper was not started";
  // An empty list means that no file under TMPDIR held the pattern while the helper ran.
  EXPECT_EQ(seen.readAll(), QByteArray()) << "files under $TMPDIR held the passwords";
  // TMPDIR must also be left empty afterwards, hidden entries included.
  EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  EXPECT_EQ(program.Reports().size(), 1);
}

TEST(Interception, ASendThreadsEventsReadTheirOwnCopiesAfterTheFailingThreadHasEnded) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("background-send")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  // The send thread prints the timeout, message and report count it read. The expected values show
  // that its copies outlived the thread that failed.
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("send thread: timeout 4242; exception failure sent in the background; report 1")))
      << run.Errors.toStdString();
  EXPECT_EQ(program.Reports().size(), 1);
}

TEST(Interception, ASecondFaultWhileTheFirstIsReportedEndsTheProcessAtOnce) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  // Run may wait 20 s, but the process must end within 10 s, so a hang on the second fault fails
  // the test even though the run finishes.
  const ProgramRun run = program.Run({QStringLiteral("segv-in-event")}, 20000);
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 128 + 11);
  EXPECT_LT(run.Milliseconds, 10000);
}

TEST(Interception, TheClassicDialogsAnswersReachTheReportAndTheUsersSettings) {
  FailingProgram program(QStringLiteral("vigrun_classic"));
  const ProgramRun run = program.Run({QStringLiteral("event-handler")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("classic dialog")));
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  // The dialog's e-mail answer lands in item 3.3 and its description in item 8.1.
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("3.3")), QStringLiteral("maria@farmacia.example"));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("8.1")), QStringLiteral("Gravei o produto duas vezes"));
  EXPECT_TRUE(reports[0].contains(QStringLiteral("\r\nRequest:\r\n")));
  // The answer is also kept in the per-user settings file, under the program's own folder.
  QFile settings(program.Folder() + QStringLiteral("/VigrunLog/vigrun_classic/VigrunLog.ini"));
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_TRUE(settings.readAll().contains("Email=maria@farmacia.example"));
  // The user's address and reports: the owner's only, and so are the library's folders.
  EXPECT_EQ(UnixMode(settings.fileName()), 0600u);
  EXPECT_EQ(UnixMode(program.LogPath()), 0600u);
  EXPECT_EQ(UnixMode(program.Folder() + QStringLiteral("/VigrunLog")), 0700u);
  EXPECT_EQ(UnixMode(program.Folder() + QStringLiteral("/VigrunLog/vigrun_classic")), 0700u);
}

TEST(Interception, TheDetailedDialogsCopyPutsTheReportOnTheClipboard) {
  FailingProgram program(QStringLiteral("vigrun_detailed"));
  const ProgramRun run = program.Run({QStringLiteral("event-handler")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("detailed dialog")));
  // The copy button puts the whole report on the clipboard, starting with its header line.
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("clipboard: VigrunLog 6.0.21"))) << run.Errors.toStdString();
  EXPECT_EQ(program.Reports().size(), 1);
}

TEST(Interception, AStackOverflowIsReportedFromTheAlternateStack) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("overflow")});
  ASSERT_TRUE(run.Finished);
  // A stack overflow arrives as SIGSEGV, so the exit code is 128 + 11, and it is typed
  // EAccessViolation.
  EXPECT_EQ(run.ExitCode, 128 + 11);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EAccessViolation"));
}

TEST(Interception, AStackOverflowInAWorkerThreadIsReportedFromThatThreadsAlternateStack) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("overflow-in-worker")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 128 + 11) << run.Errors.toStdString();
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EAccessViolation"));
  // The worker's report must contain "Recursion", and not just the exception type.
  EXPECT_TRUE(reports[0].contains(QStringLiteral("Recursion"))) << reports[0].toStdString();
}

TEST(Interception, StdTerminateInAWorkerReportsEndsThatThreadAndTheProgramStillEnds) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  // The 30 s limit leaves time for shutdown. Exit code 0 with "continued" shows that only the
  // worker thread was ended.
  const ProgramRun run = program.Run({QStringLiteral("terminate-in-worker")}, 30000);
  ASSERT_TRUE(run.Finished) << "the program could not end";
  EXPECT_FALSE(run.Crashed);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_TRUE(run.Errors.contains(kContinued));
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.6")), QStringLiteral("refused by a noexcept function."));
}

TEST(Interception, AMinimisedWindowComesBackBeforeTheBoxCoversIt) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  const ProgramRun run = program.Run({QStringLiteral("minimised")});
  ASSERT_TRUE(run.Finished);
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("box: Error occurred|failure behind a minimised window.")));
  // The program prints the window's minimised state after the box has been shown, and it must be 0
  // by then.
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("minimised 0"))) << run.Errors.toStdString();
}

TEST(Interception, AnExceptionNoHandlerCatchesIsReportedFromTheLastChanceAndEndsTheProgram) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("uncaught-main")});
  ASSERT_TRUE(run.Finished);
  EXPECT_FALSE(run.Crashed);
  // The program exits with code 1 rather than dying from a signal, after the report is written.
  EXPECT_EQ(run.ExitCode, 1);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.6")), QStringLiteral("nothing catches this."));
  ExpectAddressInThrowingFunction(reports[0], run.Errors);
}

TEST(Interception, AFailureOfALoadedModuleCarryingTheLibraryIsReportedOnceByTheProgramWithTheModulesOptions) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  // The second argument is the module that the program loads and then makes fail.
  const ProgramRun run = program.Run({QStringLiteral("second-module"), QStringLiteral(VIGRUN_PROGRAMS "/libvigrun_module.so")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  // The module is in charge of its failure: its options (no dialog, a log of its own) are the ones used.
  EXPECT_FALSE(run.Errors.contains(QStringLiteral("box:")));
  // The program's own log must not appear; the module's log name is used instead.
  EXPECT_FALSE(QFile::exists(program.LogPath()));
  const QStringList reports = TLogFile(program.Folder() + QStringLiteral("/VigrunLog/module-own.log")).Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.5")), QStringLiteral("EModuleFailure"));
  // Item 2.3 names the module and item 1.2 names the program, so one report tells both apart.
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("2.3")), QStringLiteral("libvigrun_module.so"));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("1.2")), QStringLiteral("vigrun_basic"));
}

TEST(Interception, ALogPlaceThatCannotBeWrittenGivesWayToThePerUserFolder) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  // A directory at the log's path makes writing the log there fail. The report must then land in
  // the per-user path, and the directory must be left in place.
  ASSERT_TRUE(QDir().mkpath(program.LogPath()));  // a folder where the log should be
  const ProgramRun run = program.Run({QStringLiteral("event-handler")});
  ASSERT_TRUE(run.Finished);
  const QStringList reports = TLogFile(program.Folder() + QStringLiteral("/VigrunLog/vigrun_silent/vigrun_silent.log")).Reports();
  ASSERT_EQ(reports.size(), 1) << run.Errors.toStdString();
  EXPECT_TRUE(QFileInfo(program.LogPath()).isDir());
}

TEST(Interception, FourThreadsFailingAtOnceLeaveFourWholeReports) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  const ProgramRun run = program.Run({QStringLiteral("four-threads")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  const QStringList reports = program.Reports();
  // Every failing thread gets its own report, with neither loss nor merging.
  ASSERT_EQ(reports.size(), 4);
  QStringList messages;
  for (const QString& r : reports) {
    // A single header per report shows that no two reports were interleaved.
    EXPECT_EQ(r.count(QStringLiteral("VigrunLog 6.0.21")), 1);
    EXPECT_TRUE(r.contains(QStringLiteral("Registers:")));
    messages << ReportItem(r, QStringLiteral("2.6"));
  }
  // The reports may be written in any order, so the messages are sorted before they are compared.
  messages.sort();
  EXPECT_EQ(messages, QStringList({QStringLiteral("failure of thread 0."), QStringLiteral("failure of thread 1."),
                                   QStringLiteral("failure of thread 2."), QStringLiteral("failure of thread 3.")}));
}

TEST(Interception, WithoutADataBlockOrWithADamagedOneTheProgramRunsWithStandardHandling) {
  // The three builds lack the data block or carry a damaged one. All must fall back to the
  // standard handling and write no log.
  for (const QString& name : {QStringLiteral("vigrun_bare"), QStringLiteral("vigrun_bad_magic"), QStringLiteral("vigrun_bad_options")}) {
    SCOPED_TRACE(name.toStdString());
    FailingProgram program(name);
    program.Environment().insert(QStringLiteral("VIGRUNLOG_DEBUG_OUTPUT"), QStringLiteral("1"));
    const ProgramRun run = program.Run({QStringLiteral("event-handler")});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Errors.contains(kContinued));
    // The standard handling: the class and message on standard error and in a box.
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("[EDerivedFailure]: failure in an event handler"))) << run.Errors.toStdString();
    EXPECT_FALSE(QFile::exists(program.LogPath()));
    const bool damagedOptions = name == QLatin1String("vigrun_bad_options");
    // The critical error line may be printed with its quotes escaped or plain. It must appear for
    // the damaged options and only for them.
    EXPECT_EQ(run.Errors.contains(QStringLiteral("Critical error at: \\\"ExceptionLog.Init\\\"")) ||
                  run.Errors.contains(QStringLiteral("Critical error at: \"ExceptionLog.Init\"")),
              damagedOptions)
        << run.Errors.toStdString();
  }
}

TEST(Interception, AConsoleProgramWritesTheReportToStandardOutput) {
  FailingProgram program(QStringLiteral("vigrun_basic"));
  const ProgramRun run = program.Run({QStringLiteral("console-std-thread")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0);
  // A console program writes the report to standard output, so it begins with the report's header.
  EXPECT_TRUE(run.Output.startsWith(QStringLiteral("VigrunLog 6.0.21"))) << run.Output.toStdString();
  EXPECT_TRUE(run.Output.contains(QStringLiteral("failure in a std::thread.")));
  // A console program has no Active Controls section.
  EXPECT_FALSE(run.Output.contains(QStringLiteral("Active Controls:")));
  EXPECT_EQ(program.Reports().size(), 1);
}

TEST(Interception, WhileTheMainThreadWaitsItsEventsGoOnButInputAndQuitAreDropped) {
  FailingProgram program(QStringLiteral("vigrun_silent"));
  // A long log makes the report take long enough for the main thread to wait on it.
  QDir().mkpath(program.Folder() + QStringLiteral("/VigrunLog"));
  QFile log(program.LogPath());
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  // Each fake report is a little over 2000 bytes. Written 10000 times, the log is over 20 MB.
  const QByteArray report = "VigrunLog 6.0.21\r\n\r\nException:\r\n-----\r\n  2.7 ID : 0000\r\n" + QByteArray(2000, 'x') +
                            "\r\nCall Stack Information:\r\n-----\r\n|Address|\r\n-----\r\n\r\n\r\n\r\n";
  for (int i = 0; i < 10000; ++i) log.write(report);
  log.close();
  const ProgramRun run = program.Run({QStringLiteral("pump")});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0);
  // A key press sent while the report is being written must never arrive.
  EXPECT_FALSE(run.Errors.contains(QStringLiteral("key\n"))) << run.Errors.toStdString();
  const qsizetype custom = run.Errors.indexOf(QStringLiteral("custom\n"));
  const qsizetype logged = run.Errors.indexOf(QStringLiteral("logged\n"));
  ASSERT_GE(custom, 0) << run.Errors.toStdString();
  // The custom event must be handled before "logged", that is, while the report was still being
  // written.
  EXPECT_LT(custom, logged) << "the custom event was delivered while the report was written";
  // "alive" printed after "logged" shows that the quit request sent during the wait was dropped.
  EXPECT_GT(run.Errors.indexOf(QStringLiteral("alive\n")), logged) << "the quit request was dropped";
  // The 10000 prefilled reports plus the new one give 10001.
  EXPECT_EQ(program.Reports().size(), 10001);
}

}  // namespace
