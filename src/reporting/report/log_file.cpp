// The file is 8-bit text; a part of it that holds no table row ("-\r\n|") is no report and is dropped.
#include "log_file.h"
#include "report/variables.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "report/text_1252.h"

namespace {

// The item's line: two blanks, the number, a blank; the value follows the first ": ".
qsizetype ItemLine(const QString& report, const QString& item, qsizetype* valueStart) {
  const QString start = QStringLiteral("  ") + item + QLatin1Char(' ');
  qsizetype line = 0;
  while (line < report.size()) {
    qsizetype end = report.indexOf(QStringLiteral("\r\n"), line);
    if (end < 0) end = report.size();
    if (QStringView(report).mid(line, end - line).startsWith(start)) {
      const qsizetype colon = report.indexOf(QStringLiteral(": "), line);
      if (colon < 0 || colon > end) return -1;
      *valueStart = colon + 2;
      return end;
    }
    line = end + 2;
  }
  return -1;
}

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Opens without ever blocking (a FIFO or a device at the log's place would hold the caller for
// ever) and keeps the descriptor only when it is a regular file; -1 otherwise, with errno set.
int OpenRegular(const QByteArray& path, int flags, mode_t mode = 0) {
  const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

QByteArray ReadAll(int fd) {
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

// The folder's own entry is written too, so that the renamed log survives a power cut.
void SyncFolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Another process may hold the lock while it writes its own report; one that keeps it longer
// than this is stuck, and waiting for it would stop this report too.
constexpr int kLockWaitMilliseconds = 10000;

}  // namespace

TLogFile::TLogFile(QString fileName) : fileName_(std::move(fileName)) {
  const int fd = OpenRegular(QFile::encodeName(fileName_), O_RDONLY);
  if (fd < 0) {
    readable_ = errno == ENOENT;
    return;
  }
  const QByteArray bytes = ReadAll(fd);
  ::close(fd);
  QString text = FromCp1252(bytes);
  // A file that does not end as a whole report does (one cut short, or no log), or whose last report
  // ends with a line break that the reading moves to the next one, is written anew.
  rewrite_ = !text.endsWith(QLatin1String(kLogSeparator)) || text.endsWith(QStringLiteral("\r\n") + QLatin1String(kLogSeparator));
  if (rewrite_) text += QLatin1String(kLogSeparator);
  for (const QString& part : text.split(QLatin1String(kLogSeparator), Qt::SkipEmptyParts))
    if (part.contains(QStringLiteral("-\r\n|"))) reports_.append(part);
  readSize_ = bytes.size();
  readCount_ = Count();
}

void TLogFile::Add(const QString& report, int limit) {
  if (limit >= 0)
    while (!reports_.isEmpty() && reports_.size() >= limit) {
      reports_.removeFirst();
      rewrite_ = true;
    }
  if (limit != 0) reports_.append(report);
}

int TLogFile::Find(const QString& item, const QString& value) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (Item(reports_[i], item) == value) return i;
  return -1;
}

QString TLogFile::Text() const {
  qsizetype size = 0;
  for (const QString& report : reports_) size += report.size() + 6;
  QString text;
  text.reserve(size);
  for (const QString& report : reports_) {
    text += report;
    text += QLatin1String(kLogSeparator);
  }
  return text;
}

bool TLogFile::Save(QString* error) const {
  if (!rewrite_ && readSize_ >= 0 && Count() > readCount_) return Append(error);
  return Rewrite(error);
}

// The reports already stored are never touched: a failure or a crash can cost only the report being
// added, never the ones before it. One flush of the added bytes and of the file's new size.
bool TLogFile::Append(QString* error) const {
  QString added;
  // Each without its closing line breaks, which the reading would move to the next report: the
  // file then reads back as the same reports.
  for (int i = readCount_; i < Count(); ++i) {
    QString report = reports_[i];
    while (report.endsWith(QStringLiteral("\r\n"))) report.chop(2);
    added += report + QLatin1String(kLogSeparator);
  }
  const QByteArray bytes = ToCp1252(added);
  const int fd = OpenRegular(QFile::encodeName(fileName_), O_WRONLY | O_APPEND | O_NOFOLLOW);
  // Gone, no regular file, or changed since it was read by a writer that did not take the lock:
  // the file is made anew, with the reasons of that way.
  struct stat present {};
  if (fd < 0) return Rewrite(error);
  if (::fstat(fd, &present) != 0 || present.st_size != readSize_) {
    ::close(fd);
    return Rewrite(error);
  }
  const bool complete = WriteAll(fd, bytes) && ::fdatasync(fd) == 0;
  const QString reason = SystemError();
  if (!complete) {
    // What was written of the new report goes again: the file ends with a whole report as before.
    if (::ftruncate(fd, readSize_) == 0) ::fdatasync(fd);
    *error = QStringLiteral("Cannot write \"%1\": %2").arg(fileName_, reason);
  }
  ::close(fd);
  return complete;
}

bool TLogFile::Rewrite(QString* error) const {
  const QByteArray bytes = ToCp1252(Text());
  const QByteArray target = QFile::encodeName(fileName_);
  struct stat present {};
  if (::lstat(target.constData(), &present) == 0 && !S_ISREG(present.st_mode)) {
    *error = QStringLiteral("Cannot write \"%1\": it is not a regular file").arg(fileName_);
    return false;
  }
  QByteArray temporary = target + ".XXXXXX";
  // Created exclusively with mode 0600 under a name no other writer uses.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = QStringLiteral("Cannot create \"%1\": %2").arg(QFile::decodeName(temporary), SystemError());
    return false;
  }
  const bool complete = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const QString reason = SystemError();
  ::close(fd);
  if (!complete || ::rename(temporary.constData(), target.constData()) != 0) {
    *error = QStringLiteral("Cannot write \"%1\": %2").arg(fileName_, complete ? SystemError() : reason);
    ::unlink(temporary.constData());
    return false;
  }
  SyncFolderOf(target);
  return true;
}

TLogLock::TLogLock(const QString& logFile) {
  const QByteArray path = QFile::encodeName(logFile) + ".lock";
  const int fd = OpenRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = QStringLiteral("Cannot lock \"%1\": %2").arg(QFile::decodeName(path), SystemError());
    return;
  }
  const timespec pause{0, 5 * 1000 * 1000};
  for (int waited = 0; waited < kLockWaitMilliseconds; waited += 5) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    ::nanosleep(&pause, nullptr);
  }
  error_ = QStringLiteral("Cannot lock \"%1\": %2").arg(QFile::decodeName(path), SystemError());
  ::close(fd);
}

TLogLock::~TLogLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

bool TLogFile::Delete(const QString& fileName) {
  QFile file(fileName);
  if (!file.exists()) return true;
  file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
  return file.remove();
}

QString TLogFile::Item(const QString& report, const QString& item) {
  qsizetype value = 0;
  const qsizetype end = ItemLine(report, item, &value);
  return end < 0 ? QString() : report.mid(value, end - value);
}

QString TLogFile::SetItem(const QString& report, const QString& item, const QString& value) {
  qsizetype start = 0;
  const qsizetype end = ItemLine(report, item, &start);
  if (end < 0) return report;
  return report.left(start) + value + report.mid(end);
}
