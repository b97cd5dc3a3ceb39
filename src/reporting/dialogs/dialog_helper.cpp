// The options (their passwords among them) and the report travel on the helper's standard input,
// never through a file: a line with the options' length in bytes, the options, then the report up
// to the end. The answer comes back on a pipe as "name=value" lines.
#include "dialog_helper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <thread>
#include <vector>

#include "dialogs/dialog_settings.h"
#include "report/text_1252.h"

extern char** environ;

namespace {

// A helper that ends before it has read everything gives no SIGPIPE: the socket says so instead.
void SendAll(int fd, const QByteArray& bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += n;
  }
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
  const QByteArray optionsText = options.ToText().toUtf8();
  const QByteArray input = QByteArray::number(optionsText.size()) + '\n' + optionsText + ToCp1252(context.Report);

  std::vector<QByteArray> arguments = {QFile::encodeName(helper), QByteArray::number(type), context.Message.toUtf8()};
  if (context.CanSend) arguments.push_back("send-possible");
  if (context.ShowTerminate) arguments.push_back("terminate-shown");
  if (context.TerminateRestarts) arguments.push_back("terminate-restarts");
  if (!context.Screenshots) arguments.push_back("no-screenshots");
  if (context.WillBeKept) arguments.push_back("will-be-kept");
  if (context.DetailedMode) arguments.push_back("detailed");
  arguments.push_back("settings=" + QFile::encodeName(context.SettingsPath.isEmpty() ? TVigrunDialogSettings::DefaultPath() : context.SettingsPath));
  std::vector<char*> argv;
  for (QByteArray& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) return result;
  int given[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, given) != 0) {
    ::close(answer[0]);
    ::close(answer[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, answer[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, given[1], STDIN_FILENO);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(answer[1]);
  ::close(given[1]);
  QByteArray text;
  if (spawned == 0) {
    // Written beside the reading of the answer, so that neither side waits for the other.
    std::thread writer([fd = given[0], &input] {
      SendAll(fd, input);
      ::shutdown(fd, SHUT_WR);
    });
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(answer[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) text.append(buffer, n);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    writer.join();
  }
  ::close(answer[0]);
  ::close(given[0]);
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
