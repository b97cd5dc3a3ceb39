// The file is 8-bit text; a part of it that holds no table row ("-\r\n|") is no report and is dropped.
#include "log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "text_1252.h"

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

}  // namespace

TLogFile::TLogFile(QString fileName) : fileName_(std::move(fileName)) {
  QFile file(fileName_);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    readable_ = false;
    return;
  }
  QString text = FromCp1252(file.readAll());
  if (!text.endsWith(QLatin1String(kLogSeparator))) text += QLatin1String(kLogSeparator);
  for (const QString& part : text.split(QLatin1String(kLogSeparator), Qt::SkipEmptyParts))
    if (part.contains(QStringLiteral("-\r\n|"))) reports_.append(part);
}

void TLogFile::Add(const QString& report, int limit) {
  if (limit >= 0)
    while (!reports_.isEmpty() && reports_.size() >= limit) reports_.removeFirst();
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
  const QByteArray bytes = ToCp1252(Text());
  const QByteArray target = QFile::encodeName(fileName_);
  const QByteArray temporary = target + ".new";
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = QStringLiteral("Cannot create \"%1\": %2").arg(QFile::decodeName(temporary), SystemError());
    return false;
  }
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += n;
  }
  const bool complete = written == bytes.size() && ::fsync(fd) == 0;
  const QString reason = SystemError();
  ::close(fd);
  if (!complete || ::rename(temporary.constData(), target.constData()) != 0) {
    *error = QStringLiteral("Cannot write \"%1\": %2").arg(fileName_, complete ? SystemError() : reason);
    ::unlink(temporary.constData());
    return false;
  }
  return true;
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
