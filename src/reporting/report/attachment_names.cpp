// Only the file's own name is decorated; the folder stays as it is.
#include "attachment_names.h"

namespace {

// Where the extension begins in the name part of a path; the end when it has none.
qsizetype ExtensionStart(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot > slash + 1 ? dot : path.size();
}

}  // namespace

QString XmlExportFileName(const QString& logFileName) {
  const QString name = logFileName.section(QLatin1Char('/'), -1);
  return name.left(ExtensionStart(name)) + QStringLiteral(".xml");
}

QString DataFileName(qint64 processId, quintptr moduleHandle) {
  return QStringLiteral("%1%2.bin")
      .arg(static_cast<quint64>(processId), 8, 16, QLatin1Char('0'))
      .arg(static_cast<quint64>(moduleHandle), 8, 16, QLatin1Char('0'))
      .toUpper()
      .replace(QStringLiteral(".BIN"), QStringLiteral(".bin"));
}

QString DecoratedFileName(const QString& path, const QString& computer, const QDateTime& time, bool addComputer,
                          bool addTime) {
  QString decoration;
  if (addComputer) decoration += QStringLiteral("__") + computer;
  if (addTime) decoration += QStringLiteral("__") + time.toString(QStringLiteral("yyyyMMddHHmmss"));
  const qsizetype at = ExtensionStart(path);
  return path.left(at) + decoration + path.mid(at);
}
