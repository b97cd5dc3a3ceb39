// The log file: the latest reports, oldest first, each followed by three line breaks.
#pragma once

#include <QString>
#include <QStringList>

class TLogFile {
 public:
  // Reads the reports stored in the file; a file that is missing, unreadable or holds no report is empty.
  explicit TLogFile(QString fileName);

  const QString& FileName() const { return fileName_; }
  // False when the file exists but could not be read: saving over it would lose what it holds.
  bool Readable() const { return readable_; }
  const QStringList& Reports() const { return reports_; }
  int Count() const { return static_cast<int>(reports_.size()); }

  // Appends a report; with a limit other than -1 the oldest ones go until the new one fits.
  void Add(const QString& report, int limit);
  void Replace(int index, const QString& report) {
    reports_[index] = report;
    rewrite_ = true;
  }
  // The newest report whose item ("2.7") has that value; -1 when none.
  int Find(const QString& item, const QString& value) const;
  // The whole file as it is written.
  QString Text() const;

  // When reports were only added to a file that ends as a whole report does, they are appended to
  // it and flushed to the disk; a failure half-way cuts the file back to what it held. Otherwise
  // writes a new file beside the old one under a name of its own and puts it in its place, so that
  // a failure half-way (a full disk, a crash) leaves the stored reports as they were and writers
  // never meet in one temporary file; a new file is its owner's only. Anything but a regular file
  // at the log's place is refused. On failure returns false with the reason in `error`.
  bool Save(QString* error) const;

  // Deletes the file; true when it is gone.
  static bool Delete(const QString& fileName);

  // The value of a numbered item ("1.3", "2.8") of a report: the text after ": " on its line;
  // empty when the report has no such item.
  static QString Item(const QString& report, const QString& item);
  // The report with that item's value replaced; unchanged when the item is missing.
  static QString SetItem(const QString& report, const QString& item, const QString& value);

 private:
  QString fileName_;
  bool Append(QString* error) const;
  bool Rewrite(QString* error) const;

  QStringList reports_;
  bool readable_ = true;
  // What was read: the file's size and its reports, which an append leaves as they are.
  qint64 readSize_ = -1;
  int readCount_ = 0;
  bool rewrite_ = true;  // something read was removed or changed, or the file cannot be appended to
};

// Serialises the reading, changing and saving of one log between threads and processes: an
// exclusive lock on a file beside the log ("<log>.lock"), held while the object lives.
class TLogLock {
 public:
  explicit TLogLock(const QString& logFile);
  ~TLogLock();
  TLogLock(const TLogLock&) = delete;
  TLogLock& operator=(const TLogLock&) = delete;
  // False when the lock could not be had (no place for its file, or held elsewhere for too long),
  // with the reason in Error().
  bool Held() const { return fd_ >= 0; }
  const QString& Error() const { return error_; }

 private:
  int fd_ = -1;
  QString error_;
};

constexpr char kLogSeparator[] = "\r\n\r\n\r\n";
