// A pending report is a JSON file; while one is being sent it is held under an exclusive lock, so
// that two processes of the program sharing the log never send it both.
#include "outbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

#include "report/attachment_names.h"

namespace {

// Written as each file's "Kind"; ReadPending turns away any JSON that lacks it.
constexpr char kPendingMark[] = "VigrunLog pending report";

// completeBaseName drops only the last suffix: "logs/app.log" matches "app.pending-*", and
// "a.b.log" matches "a.b.pending-*".
QString PendingPattern(const QString& logFile) { return QFileInfo(logFile).completeBaseName() + QStringLiteral(".pending-*"); }

QString PendingPath(const QString& logFile, const QString& bugIdentifier) {
  // The identifier is the report's own hexadecimal number; anything else is kept out of the name.
  QString name = bugIdentifier;
  // Every other character becomes "_": "../7F" gives "___7F", so the file stays in the log's
  // folder. Two identifiers that differ only in such characters share one file.
  name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
  // The file sits beside the log: "/data/logs/app.log" with "7F" gives
  // "/data/logs/app.pending-7F".
  return QFileInfo(logFile).absolutePath() + QLatin1Char('/') + QFileInfo(logFile).completeBaseName() + QStringLiteral(".pending-") + name;
}

// The eight values are kept by name, and VariablesFromJson reads them back under the same keys.
QJsonObject VariablesToJson(const TVigrunVariables& v) {
  return {{QStringLiteral("BugReport"), v.BugReport},
          {QStringLiteral("ExceptModuleDesc"), v.ExceptModuleDesc},
          {QStringLiteral("ExceptModuleName"), v.ExceptModuleName},
          {QStringLiteral("ExceptModuleVer"), v.ExceptModuleVer},
          {QStringLiteral("ExceptMsg"), v.ExceptMsg},
          {QStringLiteral("MainModuleDesc"), v.MainModuleDesc},
          {QStringLiteral("MainModuleName"), v.MainModuleName},
          {QStringLiteral("MainModuleVer"), v.MainModuleVer}};
}

// A missing key, or a value that is not a string, reads as an empty string.
TVigrunVariables VariablesFromJson(const QJsonObject& o) {
  TVigrunVariables v;
  v.BugReport = o[QStringLiteral("BugReport")].toString();
  v.ExceptModuleDesc = o[QStringLiteral("ExceptModuleDesc")].toString();
  v.ExceptModuleName = o[QStringLiteral("ExceptModuleName")].toString();
  v.ExceptModuleVer = o[QStringLiteral("ExceptModuleVer")].toString();
  v.ExceptMsg = o[QStringLiteral("ExceptMsg")].toString();
  v.MainModuleDesc = o[QStringLiteral("MainModuleDesc")].toString();
  v.MainModuleName = o[QStringLiteral("MainModuleName")].toString();
  v.MainModuleVer = o[QStringLiteral("MainModuleVer")].toString();
  return v;
}

// The request kept in the file, or the reason it cannot be read.
struct TPendingReading {
  TSendRequest Request;
  // The picture's bytes, decoded from the file's base64; empty when none was kept.
  QByteArray Screenshot;
  QString Failure;
};

// Bytes that are not JSON fail with the parser's text. A document that is not an object reads as
// empty and fails the check below, as does one that lacks the mark, the report, a valid ISO time
// with milliseconds or the identifier. Any other field may be missing and reads as empty.
TPendingReading ReadPending(const QByteArray& bytes) {
  TPendingReading reading;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    reading.Failure = error.errorString();
    return reading;
  }
  const QJsonObject o = document.object();
  TSendRequest& r = reading.Request;
  r.Report = o[QStringLiteral("Report")].toString();
  r.Time = QDateTime::fromString(o[QStringLiteral("Time")].toString(), Qt::ISODateWithMs);
  r.BugIdentifier = o[QStringLiteral("BugIdentifier")].toString();
  if (o[QStringLiteral("Kind")].toString() != QLatin1String(kPendingMark) || r.Report.isEmpty() || !r.Time.isValid() || r.BugIdentifier.isEmpty()) {
    reading.Failure = QStringLiteral("not a pending report");
    return reading;
  }
  r.ExceptionClass = o[QStringLiteral("ExceptionClass")].toString();
  r.ExceptionMessage = o[QStringLiteral("ExceptionMessage")].toString();
  r.Version = o[QStringLiteral("Version")].toString();
  r.OsType = o[QStringLiteral("OsType")].toString();
  r.OsBuild = o[QStringLiteral("OsBuild")].toString();
  r.ReproduceText = o[QStringLiteral("ReproduceText")].toString();
  r.Variables = VariablesFromJson(o[QStringLiteral("Variables")].toObject());
  reading.Screenshot = QByteArray::fromBase64(o[QStringLiteral("Screenshot")].toString().toLatin1());
  return reading;
}

// The file at `path` is still the one open as `fd` (not removed or replaced meanwhile).
bool SameFile(int fd, const QString& path) {
  // An st_nlink of 0 means the open file was unlinked; a differing device or inode means the name
  // now leads to another file, as after KeepPendingReport renames a newer report over it.
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && open.st_nlink > 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void SayUnreadable(const QString& path, const QString& why) {
  // Written to standard error and flushed at once, because the skipped file stays where it is and
  // would otherwise be passed over on every run without a word.
  std::fprintf(stderr, "VigrunLog: the pending report \"%s\" cannot be read (%s); it is skipped.\n", QFile::encodeName(path).constData(),
               why.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

bool KeepPendingReport(const TSendRequest& r) {
  const QString folder = QFileInfo(r.LogFile).absolutePath();
  // Nothing is kept without an identifier, because the file is named after it.
  if (!MakePrivateFolders(folder) || r.BugIdentifier.isEmpty()) return false;
  QJsonObject o{{QStringLiteral("Kind"), QLatin1String(kPendingMark)},
                {QStringLiteral("Report"), r.Report},
                {QStringLiteral("Time"), r.Time.toString(Qt::ISODateWithMs)},
                {QStringLiteral("BugIdentifier"), r.BugIdentifier},
                {QStringLiteral("ExceptionClass"), r.ExceptionClass},
                {QStringLiteral("ExceptionMessage"), r.ExceptionMessage},
                {QStringLiteral("Version"), r.Version},
                {QStringLiteral("OsType"), r.OsType},
                {QStringLiteral("OsBuild"), r.OsBuild},
                {QStringLiteral("ReproduceText"), r.ReproduceText},
                {QStringLiteral("Variables"), VariablesToJson(r.Variables)}};
  // The screenshot goes into the file as base64 so that the report does not depend on the
  // picture's own file; a picture that cannot be read is left out.
  if (!r.Screenshot.isEmpty()) {
    QFile picture(r.Screenshot);
    if (picture.open(QIODevice::ReadOnly)) o.insert(QStringLiteral("Screenshot"), QString::fromLatin1(picture.readAll().toBase64()));
  }
  // Written whole under a name of its own, then put in place: a reader never sees half a file.
  const QString path = PendingPath(r.LogFile, r.BugIdentifier);
  // The process number keeps two processes from writing the same temporary file, and
  // PendingReportFiles skips such names.
  const QString fresh = path + QStringLiteral(".new-") + QString::number(::getpid());
  QFile::remove(fresh);
  // rename replaces any older file for the same identifier in one step. On failure the temporary
  // file is removed and nothing is kept.
  if (!WritePrivateFile(fresh, QJsonDocument(o).toJson(QJsonDocument::Compact)) || ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(fresh);
    return false;
  }
  // The list is oldest first, so the oldest files go until kMaxPendingReports remain; the report
  // just written is the newest and normally stays.
  QStringList pending = PendingReportFiles(r.LogFile);
  while (pending.size() > kMaxPendingReports) QFile::remove(pending.takeFirst());
  return true;
}

QStringList PendingReportFiles(const QString& logFile) {
  const QDir folder = QFileInfo(logFile).absoluteDir();
  QStringList files;
  // QDir::Time lists the newest first, and Reversed turns that into oldest first by modification
  // time, so reports are sent and pruned in that order. Hidden files count too.
  for (const QFileInfo& file : folder.entryInfoList({PendingPattern(logFile)}, QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed))
    if (!file.fileName().contains(QLatin1String(".new-"))) files << file.absoluteFilePath();
  return files;
}

int SendPendingReports(const TVigrunModuleOptions& configured, const QString& logFile, const std::function<bool()>& goOn) {
  TVigrunModuleOptions o = configured;
  // Nobody is there to see a box, a compose window or the clipboard; the zip waits here already.
  if (o.MailDelivery == 1) o.MailDelivery = 0;
  o.ShowResultMessage = false;
  o.CopyReportOnFailure = false;
  o.KeepZipOnFailure = false;
  // When neither delivery is left, the files stay untouched and the count is 0.
  if (o.MailDelivery == 0 && o.WebDelivery == 0) return 0;
  int sent = 0;
  for (const QString& path : PendingReportFiles(logFile)) {
    // goOn is asked before each file, so a stop comes between reports, never during one.
    if (goOn && !goOn()) break;
    // O_NOFOLLOW refuses a symbolic link under the pending name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    QFile file;
    // Another process sends it now, or sent and removed it since the folder was listed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, path) || !file.open(fd, QIODevice::ReadOnly)) {
      ::close(fd);
      continue;
    }
    // The lock is held on fd, which QFile reads through without closing, so the lock lasts until
    // the ::close after the send.
    TPendingReading reading = ReadPending(file.readAll());
    // An unreadable file is reported and left in place, so it stays among the pending files.
    if (!reading.Failure.isEmpty()) {
      SayUnreadable(path, reading.Failure);
      file.close();
      ::close(fd);
      continue;
    }
    TSendRequest& r = reading.Request;
    r.LogFile = logFile;
    r.Resent = true;
    // Each report gets a new private temporary folder for its picture; when no folder can be made,
    // the report goes without the picture.
    r.Folder = MakePrivateTemporaryFolder();
    if (!reading.Screenshot.isEmpty() && !r.Folder.isEmpty()) {
      const QString picture = r.Folder + QLatin1Char('/') + QLatin1String(kScreenshotFileName);
      if (WritePrivateFile(picture, reading.Screenshot)) r.Screenshot = picture;
    }
    // A failed send leaves the file for the next call; in either case the lock ends with the
    // ::close below.
    if (SendReport(o, r)) {
      ++sent;
      // Removed only when it is still the file sent: a newer one of the same identifier stays.
      if (SameFile(fd, path)) QFile::remove(path);
    }
    file.close();
    ::close(fd);
  }
  // Counts the reports sent, whether or not their files could be removed.
  return sent;
}
