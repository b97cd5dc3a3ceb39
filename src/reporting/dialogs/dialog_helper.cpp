// The report and the options travel in temporary files of the user's own; the answer comes back
// on a pipe as "name=value" lines.
#include "dialog_helper.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "../report/text_1252.h"
#include "../report/variables.h"

extern char** environ;

namespace {

bool WriteTemporary(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return file.write(bytes) == bytes.size();
}

}  // namespace

QString DialogHelperPath() {
  const QString configured = qEnvironmentVariable("VIGRUNLOG_DIALOG_HELPER");
  if (!configured.isEmpty()) return configured;
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + QStringLiteral("/vigrun_dialog");
}

TVigrunDialogResult RunDialogHelper(int type, const TVigrunModuleOptionsEx& options, const TVigrunDialogContext& context) {
  TVigrunDialogResult result;
  const QString helper = DialogHelperPath();
  if (!QFileInfo(helper).isExecutable()) return result;
  const QString base = TemporaryFolder() + QStringLiteral("/vigrun-%1").arg(::getpid());
  const QString reportPath = base + QStringLiteral("-report.txt");
  const QString optionsPath = base + QStringLiteral("-options.txt");
  if (!WriteTemporary(reportPath, ToCp1252(context.Report)) || !WriteTemporary(optionsPath, options.ToText().toUtf8())) return result;

  std::vector<QByteArray> arguments = {QFile::encodeName(helper), QByteArray::number(type), QFile::encodeName(reportPath),
                                       QFile::encodeName(optionsPath), context.Message.toUtf8()};
  if (context.CanSend) arguments.push_back("send-possible");
  if (context.ShowTerminate) arguments.push_back("terminate-shown");
  if (context.TerminateRestarts) arguments.push_back("terminate-restarts");
  if (!context.Screenshots) arguments.push_back("no-screenshots");
  if (context.WillBeKept) arguments.push_back("will-be-kept");
  if (context.DetailedMode) arguments.push_back("detailed");
  std::vector<char*> argv;
  for (QByteArray& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  int answer[2];
  if (::pipe(answer) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, answer[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, answer[0]);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(answer[1]);
  QByteArray text;
  if (spawned == 0) {
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(answer[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) text.append(buffer, n);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(answer[0]);
  QFile::remove(reportPath);
  QFile::remove(optionsPath);
  for (const QByteArray& line : text.split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    const QByteArray name = line.left(equals);
    const QString value = QString::fromUtf8(line.mid(equals + 1));
    if (name == "shown") result.Shown = value == QLatin1String("1");
    else if (name == "send") result.Send = value == QLatin1String("1");
    else if (name == "screenshot") result.Screenshot = value == QLatin1String("1");
    else if (name == "copy") result.CopyToClipboard = value == QLatin1String("1");
    else if (name == "terminate") result.Terminate = value == QLatin1String("1");
    else if (name == "email") result.Email = value;
    else if (name == "reproduce") result.ReproduceText = value;
  }
  return result;
}
