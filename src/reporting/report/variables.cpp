// Windows folders have no exact Linux twins; each name maps to the folder that plays its part.
#include "variables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <QLocale>
#include <QSysInfo>
#include <QTime>
#include <QtGlobal>

namespace {

QString Home() { return QDir::homePath(); }

// $USER comes first, then getlogin(); when both are empty, so is the name.
QString UserName() {
  const QString user = qEnvironmentVariable("USER");
  if (!user.isEmpty()) return user;
  const char* login = ::getlogin();
  return login ? QString::fromLocal8Bit(login) : QString();
}

// The report's names and the Windows-style names are compared lower-cased. The environment
// fallback uses the name as written, so "%Home%" reads the variable "Home", not "HOME".
QString Value(const QString& name, const TVigrunVariables& v, bool* known) {
  *known = true;
  const QString n = name.toLower();
  if (n == QLatin1String("_bugreport")) return v.BugReport;
  if (n == QLatin1String("_exceptmoduledesc")) return v.ExceptModuleDesc;
  if (n == QLatin1String("_exceptmodulename")) return v.ExceptModuleName;
  if (n == QLatin1String("_exceptmodulever")) return v.ExceptModuleVer;
  if (n == QLatin1String("_exceptmsg")) return v.ExceptMsg;
  if (n == QLatin1String("_linebreak")) return QStringLiteral("\r\n");
  if (n == QLatin1String("_mainmoduledesc")) return v.MainModuleDesc;
  if (n == QLatin1String("_mainmodulename")) return v.MainModuleName;
  if (n == QLatin1String("_mainmodulever")) return v.MainModuleVer;
  if (n == QLatin1String("allusersprofile")) return QStringLiteral("/usr/local/share");
  if (n == QLatin1String("appdata")) return UserDataFolder();
  if (n == QLatin1String("cd")) return QDir::currentPath();
  if (n == QLatin1String("computername") || n == QLatin1String("userdomain")) return QSysInfo::machineHostName();
  if (n == QLatin1String("date")) return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  if (n == QLatin1String("time")) return QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
  // Drive names expand to nothing, so "%HOMEDRIVE%%HOMEPATH%" gives the home folder alone.
  if (n == QLatin1String("homedrive") || n == QLatin1String("systemdrive")) return QString();
  if (n == QLatin1String("homepath") || n == QLatin1String("userprofile")) return Home();
  if (n == QLatin1String("programfiles")) return QStringLiteral("/opt");
  if (n == QLatin1String("systemroot") || n == QLatin1String("windir")) return QStringLiteral("/usr");
  if (n == QLatin1String("temp") || n == QLatin1String("tmp")) return TemporaryFolder();
  if (n == QLatin1String("username")) return UserName();
  const QByteArray environment = name.toLocal8Bit();
  // A variable that is set but empty still counts as known and expands to nothing.
  if (qEnvironmentVariableIsSet(environment.constData())) return qEnvironmentVariable(environment.constData());
  *known = false;
  return QString();
}

bool NameCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

QString UserDataFolder() {
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  return data.isEmpty() ? Home() + QStringLiteral("/.local/share") : data;
}

QString TemporaryFolder() {
  const QString tmp = qEnvironmentVariable("TMPDIR");
  return tmp.isEmpty() ? QStringLiteral("/tmp") : tmp;
}

// A name needs at least one letter, digit or "_" between two "%". An unmatched "%" is copied and
// the scan resumes at the next character. Expanded values are not scanned again.
QString ExpandVariables(const QString& text, const TVigrunVariables& values) {
  QString out;
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] != QLatin1Char('%')) {
      out += text[i++];
      continue;
    }
    qsizetype end = i + 1;
    while (end < text.size() && NameCharacter(text[end])) ++end;
    bool known = false;
    // Example: in "%%TEMP%", the first "%" fails the test and is copied. The second then opens
    // "TEMP", giving "%" followed by the temporary folder.
    if (end > i + 1 && end < text.size() && text[end] == QLatin1Char('%')) {
      const QString value = Value(text.mid(i + 1, end - i - 1), values, &known);
      if (known) {
        out += value;
        i = end + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

bool MakePrivateFolders(const QString& path) {
  const QByteArray full = QFile::encodeName(QDir::cleanPath(path));
  // The search starts at index 1 so that the root "/" of an absolute path is not created. "/a/b"
  // gives mkdir("/a") and then mkdir("/a/b").
  for (qsizetype slash = full.indexOf('/', 1); ; slash = full.indexOf('/', slash + 1)) {
    const QByteArray part = slash < 0 ? full : full.left(slash);
    // Folders that already exist are accepted and keep their own mode. The process umask can only
    // narrow 0700.
    if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return false;
    if (slash < 0) break;
  }
  struct stat status {};
  // EEXIST is also returned for a file already at the path, so the last component is checked to be
  // a folder.
  return ::stat(full.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QString MakePrivateTemporaryFolder() {
  QByteArray pattern = QFile::encodeName(TemporaryFolder()) + "/vigrun-XXXXXX";
  // mkdtemp fills in the X's in place, so `pattern` then holds the created path.
  return ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
}

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
    // An interrupted write is retried. A write of 0 bytes counts as failure, so the loop cannot
    // spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += n;
  }
  return true;
}

bool WritePrivateFile(const QString& path, const QByteArray& bytes) {
  // O_EXCL makes the open fail when anything already exists at `path`. Nothing there is
  // overwritten or followed.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool complete = WriteAll(fd, bytes);
  // The descriptor is closed even after a failed write. A close error also makes the result false.
  return ::close(fd) == 0 && complete;
}
