// Non-blocking sockets waited on with poll(): a would-block condition only means waiting on.
#include "client_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <cstring>

namespace {

// std::strerror's text for the error number, read in the local 8-bit encoding.
QString SystemMessage(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Waits for the socket to become readable or writable; false on time-out.
bool WaitFor(int fd, short events, int ms) {
  // Only poll's count is looked at, not revents, so an error or hang-up on the socket also counts
  // as ready and shows itself in the recv, send or getsockopt that follows.
  pollfd p{fd, events, 0};
  int r;
  // An interrupted poll starts again with the whole of ms, so signals can stretch the wait.
  while ((r = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
  }
  return r > 0;
}

}  // namespace

// The first 1024 characters are kept: a 1500-character text becomes 1024 characters and "...",
// 1027 in all.
QString CutFailureText(const QString& text) { return text.size() > 1024 ? text.left(1024) + QStringLiteral("...") : text; }

TVigrunClientSocket::TVigrunClientSocket(const QString& host, int port, Kind kind, int timeoutMs)
    : host_(host), port_(port), kind_(kind), timeoutMs_(timeoutMs) {}

TVigrunClientSocket::~TVigrunClientSocket() {
  if (fd_ >= 0) ::close(fd_);
}

// The failure's own text goes in front, so the cut to 1024 characters takes the end of the logs
// rather than it.
void TVigrunClientSocket::Fail(const QString& text) const {
  throw EVigrunSocketError(CutFailureText(text + QStringLiteral("\r\n\r\nError log:\r\n") + errorLog_ +
                                          QStringLiteral("\r\n\r\nSocket log:\r\n") + socketLog_));
}

void TVigrunClientSocket::FailWithLog() const {
  throw EVigrunSocketError(CutFailureText(QStringLiteral("Error log:\r\n") + errorLog_ + QStringLiteral("\r\n\r\nSocket log:\r\n") + socketLog_));
}

void TVigrunClientSocket::Connect() {
  // No server named: nothing to look up, and nothing to ask the system's resolver about.
  if (host_.trimmed().isEmpty()) Fail(QStringLiteral("Connection error: \"%1\"").arg(QString::fromLocal8Bit(::gai_strerror(EAI_NONAME))));
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = kind_ == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(host_.toUtf8().constData(), nullptr, &hints, &found);
  if (resolved != 0 || !found)
    Fail(QStringLiteral("Connection error: \"%1\"").arg(QString::fromLocal8Bit(::gai_strerror(resolved))));
  // Only the first result is used; the port is set afterwards because getaddrinfo was given no
  // service.
  sockaddr_in address = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
  ::freeaddrinfo(found);
  address.sin_port = htons(static_cast<uint16_t>(port_));
  // SOCK_NONBLOCK makes connect return at once with EINPROGRESS; the outcome is then read from
  // SO_ERROR once the socket turns writable.
  fd_ = ::socket(AF_INET, hints.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) Fail(QStringLiteral("Invalid socket: \"%1\".").arg(SystemMessage(errno)));
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) {
      const int error = errno;
      Close();
      Fail(QStringLiteral("Connection error: \"%1\"").arg(SystemMessage(error)));
    }
    // error stays ETIMEDOUT when the wait runs out, so a host that never answers fails as a
    // time-out.
    int error = ETIMEDOUT;
    socklen_t length = sizeof error;
    if (WaitFor(fd_, POLLOUT, timeoutMs_)) ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
      Close();
      Fail(QStringLiteral("Connection error: \"%1\"").arg(SystemMessage(error)));
    }
  }
  const auto* ip = reinterpret_cast<const unsigned char*>(&address.sin_addr.s_addr);
  // s_addr is in network order, so ip[0] is the first of the dotted numbers.
  socketLog_ += QStringLiteral("Connected to %1.%2.%3.%4 port %5\r\n").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]).arg(port_);
}

void TVigrunClientSocket::Send(const QByteArray& data, bool secret) {
  if (fd_ < 0) Fail(QStringLiteral("Error into \"send\": \"%1\"").arg(SystemMessage(ENOTCONN)));
  // The data is logged before it is sent, so a send that fails still shows in the log the failure
  // carries.
  socketLog_ += secret ? QStringLiteral("******\r\n") : QString::fromLatin1(data);
  qint64 sent = 0;
  while (sent < data.size()) {
    // Example: 2500 bytes go as 1024, 1024 and 452, and Progress sees 1024, 2048 and 2500 of 2500.
    const size_t piece = static_cast<size_t>(std::min<qint64>(1024, data.size() - sent));
    // MSG_NOSIGNAL turns a peer that has closed into an EPIPE failure instead of a SIGPIPE.
    const ssize_t n = ::send(fd_, data.constData() + sent, piece, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!WaitFor(fd_, POLLOUT, timeoutMs_)) Fail(QStringLiteral("Socket timeout."));
        continue;
      }
      Fail(QStringLiteral("Error into \"send\": \"%1\"").arg(SystemMessage(errno)));
    }
    sent += n;
    if (Progress) Progress(sent, data.size());
  }
}

QByteArray TVigrunClientSocket::Receive(const std::function<bool(const QByteArray&)>& complete) {
  if (fd_ < 0) Fail(QStringLiteral("Error into \"recv\": \"%1\"").arg(SystemMessage(ENOTCONN)));
  QByteArray reply;
  QElapsedTimer clock;
  clock.start();
  // Example with the defaults: up to 30000 ms for the first byte, then each gap may last at most
  // SilenceMs, 1000 ms, before the reply counts as whole.
  int wait = timeoutMs_;
  char buffer[4096];
  for (;;) {
    if (!WaitFor(fd_, POLLIN, wait)) {
      if (reply.isEmpty()) Fail(QStringLiteral("Socket timeout."));
      break;  // the peer fell silent: the reply is whole
    }
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      Fail(QStringLiteral("Error into \"recv\": \"%1\"").arg(SystemMessage(errno)));
    }
    if (n == 0) {
      // A peer that closes before sending anything is reported as a reset connection.
      if (reply.isEmpty()) Fail(QStringLiteral("Error into \"recv\": \"%1\"").arg(SystemMessage(ECONNRESET)));
      break;
    }
    reply.append(buffer, n);
    if (complete && complete(reply)) break;
    // A peer that never falls silent is cut off at the time-out, and a flood at 4 MB.
    if (clock.elapsed() > timeoutMs_ || reply.size() > 4 * 1024 * 1024) break;
    wait = SilenceMs;
  }
  // Only a reply that ends without failure reaches the two logs.
  const QString text = QString::fromLatin1(reply);
  socketLog_ += text;
  errorLog_ += text;
  return reply;
}

void TVigrunClientSocket::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // fd_ is cleared before close, so the destructor and a second Close never close that number
  // again, even when this close fails and raises.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(QStringLiteral("Cannot close the socket: \"%1\"").arg(SystemMessage(errno)));
}
