// The successor gets the same arguments and the directory the program started in, not the one it
// has moved to since; it runs in a process group of its own so that it outlives a terminal's hang-up.
#include "terminate_restart.h"

#include <spawn.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>
#include <vector>

#include "core/events.h"
#include "core/process_state.h"

extern char** environ;

bool RequestTerminate(TVigrunActionType action) {
  TVigrunProcessState& s = State();
  s.TerminateRequested = true;
  s.TerminateAction = action;
  s.TerminateRequested = FireActionNotify(atTerminate, true);
  return s.TerminateRequested;
}

bool StartSuccessor() {
  QFile cmdline(QStringLiteral("/proc/self/cmdline"));
  if (!cmdline.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> parts = cmdline.readAll().split('\0');
  std::vector<QByteArray> arguments(parts.begin(), parts.end());
  if (!arguments.empty() && arguments.back().isEmpty()) arguments.pop_back();
  std::vector<char*> argv;
  for (QByteArray& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const QByteArray directory = QFile::encodeName(State().StartupDirectory);
  const QByteArray program = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
  // The directory is changed in the child only: a forked child that changes it and executes.
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setpgid(0, 0);
    if (::chdir(directory.constData()) != 0) ::_exit(127);
    ::execve(program.constData(), argv.data(), environ);
    ::_exit(127);
  }
  return true;
}

void ProcessTerminateRequest() {
  TVigrunProcessState& s = State();
  if (!s.TerminateRequested) return;
  if (s.TerminateAction == TVigrunActionType::Restart) StartSuccessor();
  std::fflush(nullptr);
  ::_exit(1);
}
