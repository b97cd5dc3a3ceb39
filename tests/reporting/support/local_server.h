// A server of the tests on 127.0.0.1: a Python script under Debian's /usr/bin/python3 that prints
// "ready PORT" once it listens, and ends when the test is done with it; and the small file helpers
// the tests of those servers share.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class LocalServer {
 public:
  // Runs the script (a file beside the tests) with its folder first among the arguments when
  // `folderFirst`, else after the others.
  LocalServer(const QString& script, const QStringList& arguments, bool folderFirst = true);
  ~LocalServer();
  int Port() const { return port_; }
  // The folder the server writes what it received into.
  QString Folder() const { return folder_.path(); }
  QByteArray File(const QString& name) const;

 private:
  QTemporaryDir folder_{QStringLiteral(VIGRUN_SERVER_FOLDERS "/server-XXXXXX")};  // not under $TMPDIR, which tests change
  QProcess process_;
  int port_ = 0;
};

// Runs a short Python program under /usr/bin/python3 with the arguments; its standard output.
QByteArray RunPython(const QString& program, const QStringList& arguments = {});

// A whole file's bytes, empty when it cannot be read.
QByteArray ReadAll(const QString& path);
// Writes the file, failing the test when it cannot.
void Write(const QString& path, const QByteArray& bytes);
