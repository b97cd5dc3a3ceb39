// The server's own output explains a server that did not start.
#include "local_server.h"

#include <gtest/gtest.h>

#include <QFile>

LocalServer::LocalServer(const QString& script, const QStringList& arguments, bool folderFirst) {
  QStringList all{QStringLiteral(VIGRUN_SOURCES "/") + script};
  // The server script's folder goes either before or after the other arguments, as the server
  // expects.
  all += folderFirst ? QStringList{folder_.path()} + arguments : arguments + QStringList{folder_.path()};
  process_.start(QStringLiteral("/usr/bin/python3"), all);
  if (!process_.waitForStarted(10000)) {
    ADD_FAILURE() << "the server " << script.toStdString() << " did not start";
    return;
  }
  while (!process_.canReadLine() && process_.state() == QProcess::Running) process_.waitForReadyRead(100);
  const QByteArray line = process_.readLine().trimmed();
  if (!line.startsWith("ready ")) {
    ADD_FAILURE() << "the server " << script.toStdString() << " said: " << line.constData() << process_.readAllStandardError().constData();
    return;
  }
  // The port follows the six characters of "ready ".
  port_ = line.mid(6).toInt();
}

LocalServer::~LocalServer() {
  process_.terminate();
  // A server that ignores terminate within 5 seconds is killed, then waited for without a limit.
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished();
  }
}

QByteArray LocalServer::File(const QString& name) const {
  QFile file(folder_.filePath(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray RunPython(const QString& program, const QStringList& arguments) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), program} + arguments);
  // Any stderr output counts as a test failure. Standard output is returned even then.
  python.waitForFinished(30000);
  const QByteArray errors = python.readAllStandardError();
  if (!errors.isEmpty()) ADD_FAILURE() << errors.constData();
  return python.readAllStandardOutput();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // ASSERT_TRUE in a void function returns from it at once, so nothing is written when the file
  // cannot be opened.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}
