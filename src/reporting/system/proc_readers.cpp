// The process name in /proc/<pid>/stat may itself hold blanks and parentheses: the fields start
// after the last ")".
#include "proc_readers.h"

#include <QFile>

// Empty stands for an unreadable file as well as for an empty one; callers cannot tell the two
// apart.
QByteArray ReadSystemFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Policies 1 and 2 (FIFO and round-robin) win over nice. Otherwise nice 10 and up is Low, 1 to 9
// is Below-Normal, 0 is Normal, -1 to -9 is Above-Normal and anything lower is High, so nice 5
// gives Below-Normal.
QString PriorityClass(const TProcStat& s) {
  if (s.Policy == 1 || s.Policy == 2) return QStringLiteral("Real-Time");
  if (s.Nice >= 10) return QStringLiteral("Low");
  if (s.Nice > 0) return QStringLiteral("Below-Normal");
  if (s.Nice == 0) return QStringLiteral("Normal");
  if (s.Nice > -10) return QStringLiteral("Above-Normal");
  return QStringLiteral("High");
}

std::optional<TProcStat> ParseProcStat(const QByteArray& text) {
  const qsizetype open = text.indexOf('(');
  const qsizetype close = text.lastIndexOf(')');
  // The text needs a "(", a last ")" after it, and room for ") " before the fields begin.
  if (open < 0 || close < open || close + 2 > text.size()) return std::nullopt;
  TProcStat s;
  s.Name = QString::fromLocal8Bit(text.mid(open + 1, close - open - 1));
  const QList<QByteArray> fields = text.mid(close + 2).trimmed().split(' ');
  // Field 3 (state) is fields[0]: priority 18, nice 19, threads 20, policy 41.
  if (fields.size() < 18) return std::nullopt;
  bool ok1 = false, ok2 = false, ok3 = false;
  s.Priority = fields[15].toInt(&ok1);
  s.Nice = fields[16].toInt(&ok2);
  s.Threads = fields[17].toInt(&ok3);
  if (!ok1 || !ok2 || !ok3) return std::nullopt;
  // On a shorter line the policy stays 0, and the nice value alone decides the class.
  if (fields.size() > 38) s.Policy = fields[38].toUInt();
  return s;
}

QString OsReleaseValue(const QByteArray& text, const QByteArray& key) {
  for (QByteArray line : text.split('\n')) {
    line = line.trimmed();
    // Only a line starting with exactly "KEY=" matches, so "NAME" never takes a "PRETTY_NAME="
    // line; the first match wins.
    if (!line.startsWith(key + '=')) continue;
    QByteArray value = line.mid(key.size() + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    QByteArray plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
      // A backslash keeps the byte after it, so "A \"B\"" gives A "B"; a lone trailing backslash
      // stays.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      plain += value[i];
    }
    return QString::fromUtf8(plain);
  }
  return {};
}

QStringList NameServers(const QByteArray& text) {
  QStringList servers;
  for (const QByteArray& raw : text.split('\n')) {
    const QList<QByteArray> words = raw.simplified().split(' ');
    if (words.size() < 2 || words[0] != "nameserver") continue;
    const QList<QByteArray> parts = words[1].split('.');
    bool valid = parts.size() == 4;
    for (const QByteArray& p : parts) {
      bool ok = false;
      const int n = p.toInt(&ok);
      valid = valid && ok && n >= 0 && n <= 255 && !p.isEmpty() && p.size() <= 3;
    }
    if (valid) servers << QString::fromLatin1(words[1]);
  }
  return servers;
}

qint64 MemInfoKb(const QByteArray& text, const QByteArray& key) {
  for (const QByteArray& line : text.split('\n')) {
    if (!line.startsWith(key + ':')) continue;
    bool ok = false;
    // "MemTotal:   16318480 kB" yields 16318480; a non-numeric first word gives -1.
    const qint64 value = line.mid(key.size() + 1).simplified().split(' ').value(0).toLongLong(&ok);
    return ok ? value : -1;
  }
  return -1;
}
