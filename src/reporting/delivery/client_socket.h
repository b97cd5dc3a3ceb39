// The library's own socket client over POSIX sockets: time-outs, sends in pieces of 1024 bytes,
// replies read until the peer falls silent, and two logs (everything sent and received, and
// everything received) that every failure carries in its text.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>

// A failure of the socket layer or of a reply; its text already carries the logs.
class EVigrunSocketError : public std::exception {
 public:
  explicit EVigrunSocketError(const QString& text) : text_(text), utf8_(text.toUtf8()) {}
  const char* what() const noexcept override { return utf8_.constData(); }
  const QString& Text() const { return text_; }

 private:
  QString text_;
  QByteArray utf8_;
};

class TVigrunClientSocket {
 public:
  enum class Kind { Stream, Datagram };
  TVigrunClientSocket(const QString& host, int port, Kind kind = Kind::Stream, int timeoutMs = 30000);
  virtual ~TVigrunClientSocket();
  TVigrunClientSocket(const TVigrunClientSocket&) = delete;
  TVigrunClientSocket& operator=(const TVigrunClientSocket&) = delete;

  // Resolves the host (IPv4) and connects within the time-out.
  void Connect();
  bool Connected() const { return fd_ >= 0; }
  // Sends everything in pieces of 1024 bytes. A secret (a password) is logged as asterisks.
  void Send(const QByteArray& data, bool secret = false);
  // Waits up to the time-out for the first byte ("Socket timeout." when none comes), then takes
  // what arrives until `SilenceMs` pass without a byte or `complete` says the reply is whole.
  QByteArray Receive(const std::function<bool(const QByteArray&)>& complete = {});
  void Close();

  // Raises the failure with the logs appended, cut to 1024 characters and "...".
  [[noreturn]] void Fail(const QString& text) const;
  // The text of a failure that is the socket log itself: the error log goes in front.
  [[noreturn]] void FailWithLog() const;

  const QString& SocketLog() const { return socketLog_; }
  const QString& ErrorLog() const { return errorLog_; }
  int TimeoutMs() const { return timeoutMs_; }
  void SetTimeout(int ms) { timeoutMs_ = ms; }

  int SilenceMs = 1000;
  // Quiet errors: failures still raise, but nobody is to show them.
  bool QuietErrors = false;
  // The bytes sent so far of the current Send, after each piece.
  std::function<void(qint64 sent, qint64 total)> Progress;

 private:
  QString host_;
  int port_;
  Kind kind_;
  int timeoutMs_;
  int fd_ = -1;
  QString socketLog_;
  QString errorLog_;
};

// A failure text cut to 1024 characters and "..." when longer.
QString CutFailureText(const QString& text);
