// Each program gets an empty per-user folder of its own, so that logs never mix between tests.
#include "log_reading.h"

#include <QElapsedTimer>
#include <QProcess>

#include "report/log_file.h"

// The program path is joined to the folder of the built test programs, and the environment starts
// as a copy of the test's own, so only the three changes below differ from it.
FailingProgram::FailingProgram(const QString& program)
    : program_(QStringLiteral(VIGRUN_PROGRAMS "/") + program), environment_(QProcessEnvironment::systemEnvironment()) {
  // Each instance points the per-user data folder at its own empty temporary folder; LogPath
  // builds the log's path under this same folder, so the two must agree.
  environment_.insert(QStringLiteral("XDG_DATA_HOME"), home_.path());
  // The offscreen platform lets the program build its windows with no display.
  environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Removed so that a value set in the tester's shell never reaches the program.
  environment_.remove(QStringLiteral("VIGRUNLOG_DEBUG_OUTPUT"));
}

ProgramRun FailingProgram::Run(const QStringList& arguments, int timeoutMs) const {
  QProcess process;
  process.setProcessEnvironment(environment_);
  QElapsedTimer clock;
  clock.start();
  process.start(program_, arguments);
  ProgramRun run;
  run.Finished = process.waitForFinished(timeoutMs);
  // On a timeout the process is killed and reaped before its status and output are read; Finished
  // stays false so the test can tell a hang from an exit.
  if (!run.Finished) {
    process.kill();
    process.waitForFinished();
  }
  // Measured after any kill, so a run that hung reports at least timeoutMs.
  run.Milliseconds = clock.elapsed();
  run.ExitCode = process.exitCode();
  run.Crashed = process.exitStatus() == QProcess::CrashExit;
  run.Output = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.Errors = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

std::unique_ptr<QProcess> FailingProgram::Start(const QStringList& arguments) const {
  auto process = std::make_unique<QProcess>();
  process->setProcessEnvironment(environment_);
  process->start(program_, arguments);
  process->waitForStarted();
  return process;
}

QString FailingProgram::LogPath() const {
  // Only the last path component of program_ names the log, e.g. a program "crash" gives
  // "<home>/VigrunLog/crash.log".
  return home_.path() + QStringLiteral("/VigrunLog/") + program_.section(QLatin1Char('/'), -1) + QStringLiteral(".log");
}

QStringList FailingProgram::Reports() const { return TLogFile(LogPath()).Reports(); }

QString ReportItem(const QString& report, const QString& item) { return TLogFile::Item(report, item); }
