// Running a failing test program with its own per-user folder, and reading back its log.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

struct ProgramRun {
  int ExitCode = -1;
  bool Crashed = false;  // ended by a signal
  bool Finished = false;
  QString Output, Errors;
  qint64 Milliseconds = 0;
};

class FailingProgram {
 public:
  // `program` is one of the test programs built beside the tests.
  explicit FailingProgram(const QString& program);

  ProgramRun Run(const QStringList& arguments, int timeoutMs = 60000) const;
  // Starts the program and returns at once, for tests that act on it while it runs.
  std::unique_ptr<QProcess> Start(const QStringList& arguments) const;
  // The log where the options of the test programs put it.
  QString LogPath() const;
  QStringList Reports() const;
  QString Folder() const { return home_.path(); }
  QProcessEnvironment& Environment() { return environment_; }
  QString Program() const { return program_; }

 private:
  QString program_;
  QTemporaryDir home_;
  QProcessEnvironment environment_;
};

// The value of an item ("2.5") of a report.
QString ReportItem(const QString& report, const QString& item);
