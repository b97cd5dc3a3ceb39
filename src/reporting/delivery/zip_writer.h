// "BugReport.zip": each attachment one deflated entry under its own name, encrypted with the
// traditional zip encryption when a password is given.
#pragma once

#include <QByteArray>
#include <QString>

class TZipWriter {
 public:
  // Deletes any old file of that name and creates the archive.
  TZipWriter(const QString& path, const QByteArray& password);
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  bool IsOpen() const { return zip_ != nullptr; }
  // Adds the file under `name` (no folder) with its modification time; false when the file cannot
  // be read or the entry not written.
  bool AddFile(const QString& file, const QString& name);
  // Writes the central directory; false when that failed.
  bool Close();

 private:
  void* zip_ = nullptr;
  QByteArray password_;
};
