// One curl handle per request, its body read in pieces of 1024 bytes so that the progress bar
// moves; every request has its time-outs, so that a server that stalls cannot hold the report.
#include "web_upload.h"

#include <curl/curl.h>

#include <QFile>
#include <QRandomGenerator>
#include <QUrl>
#include <memory>

namespace {

struct Body {
  QByteArray Data;
  qsizetype Sent = 0;
  const std::function<void(qint64, qint64)>* Progress = nullptr;
};

size_t ReadPiece(char* buffer, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t piece = std::min<size_t>({size * count, 1024, static_cast<size_t>(body->Data.size() - body->Sent)});
  memcpy(buffer, body->Data.constData() + body->Sent, piece);
  body->Sent += static_cast<qsizetype>(piece);
  if (body->Progress && *body->Progress) (*body->Progress)(body->Sent, body->Data.size());
  return piece;
}

size_t KeepAnswer(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<QByteArray*>(user);
  // A huge answer is only a failure's explanation: its start is enough.
  if (answer->size() < 64 * 1024) answer->append(data, static_cast<qsizetype>(std::min<size_t>(size * count, 64 * 1024)));
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

struct HeaderList {
  curl_slist* List = nullptr;
  ~HeaderList() { curl_slist_free_all(List); }
  void Add(const QByteArray& header) { List = curl_slist_append(List, header.constData()); }
};

Curl NewHandle(const TWebTarget& t, const QString& url) {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) return nullptr;
  Curl curl(curl_easy_init());
  if (!curl) return curl;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.toUtf8().constData());
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "VigrunLog");
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.TimeoutMs));
  // A transfer that moves less than a byte a second for the whole time-out is given up.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, t.TimeoutMs / 1000)));
  if (!t.Proxy.isEmpty()) {
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, t.Proxy.toUtf8().constData());
    if (!t.ProxyUser.isEmpty() || !t.ProxyPassword.isEmpty()) {
      curl_easy_setopt(curl.get(), CURLOPT_PROXYUSERNAME, t.ProxyUser.toUtf8().constData());
      curl_easy_setopt(curl.get(), CURLOPT_PROXYPASSWORD, t.ProxyPassword.toUtf8().constData());
    }
  } else {
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");  // not even the environment's
  }
  return curl;
}

QString Failure(const char* kind, long code, const QString& text) {
  return QStringLiteral("%1 error code: %2 (%3)").arg(QLatin1String(kind)).arg(code).arg(text.trimmed().left(1024));
}

// The web library itself is missing: the failure names it instead of a server's text.
QString LibraryMissing(const char* kind) {
  return QStringLiteral("%1 error code: %2 - Cannot find the \"libcurl\" library.").arg(QLatin1String(kind)).arg(CURLE_FAILED_INIT);
}

QString Url(const TWebAddress& a, const QString& path) {
  QUrl url;
  url.setScheme(a.Scheme);
  url.setHost(a.Host);
  if (a.Port > 0) url.setPort(a.Port);
  url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
  if (!a.Query.isEmpty() && a.Scheme != QLatin1String("ftp")) url.setQuery(a.Query);
  return url.toString(QUrl::FullyEncoded);
}

}  // namespace

TWebAddress SplitWebAddress(const QString& text, int port, const QString& user, const QString& password, const QString& schemeWhenNone) {
  const QUrl url(text.contains(QStringLiteral("://")) ? text : schemeWhenNone + QStringLiteral("://") + text);
  TWebAddress a;
  a.Scheme = url.scheme().toLower();
  a.User = user.isEmpty() ? url.userName(QUrl::FullyDecoded) : user;
  a.Password = password.isEmpty() ? url.password(QUrl::FullyDecoded) : password;
  a.Host = url.host();
  const int schemePort = a.Scheme == QLatin1String("https") ? 443 : a.Scheme == QLatin1String("ftp") ? 21 : 80;
  a.Port = port > 0 ? port : url.port(schemePort);
  a.Path = url.path(QUrl::FullyDecoded);
  a.Query = url.query(QUrl::FullyEncoded);
  if (a.Path.isEmpty()) a.Path = QStringLiteral("/");
  return a;
}

QByteArray UploadBoundary() {
  QByteArray b("---------------------------");
  for (int i = 0; i < 3; ++i) b += QByteArray::number(QRandomGenerator::global()->bounded(0x10000), 16).toUpper().rightJustified(4, '0');
  return b;
}

QByteArray MultipartBody(const QStringList& fields, const std::vector<TMailAttachment>& files, const QByteArray& boundary) {
  QByteArray body;
  for (const QString& field : fields) {
    const qsizetype equals = field.indexOf(QLatin1Char('='));
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + field.left(equals < 0 ? field.size() : equals).toUtf8() + "\";\r\n\r\n";
    body += (equals < 0 ? QString() : field.mid(equals + 1)).toUtf8() + "\r\n";
  }
  int n = 0;
  for (const TMailAttachment& file : files) {
    QFile input(file.Path);
    if (!input.open(QIODevice::ReadOnly)) continue;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"vg_upload_file_" + QByteArray::number(n++) + "\"; filename=\"" +
            file.Name.toUtf8().replace('"', '\'') + "\";\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += input.readAll() + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return body;
}

QString ProxyFor(const QString& host, const QString& proxyHost, int proxyPort) {
  if (proxyHost.isEmpty() || !host.contains(QLatin1Char('.'))) return {};
  return proxyPort > 0 ? QStringLiteral("%1:%2").arg(proxyHost).arg(proxyPort) : proxyHost;
}

QString HttpUpload(const TWebTarget& t, const QStringList& fields, const std::vector<TMailAttachment>& files) {
  const bool https = t.Address.Scheme == QLatin1String("https");
  const char* kind = https ? "HTTPS" : "HTTP";
  const QByteArray boundary = UploadBoundary();
  Body body{MultipartBody(fields, files, boundary), 0, &t.Progress};
  QString url = Url(t.Address, t.Address.Path);
  QStringList visited;
  for (;;) {
    Curl curl = NewHandle(t, url);
    if (!curl) return LibraryMissing(kind);
    body.Sent = 0;
    HeaderList headers;
    headers.Add("Content-Type: multipart/form-data; boundary=" + boundary);
    headers.Add("Expect:");
    // The credentials are for the address's own host, never for one a redirection names.
    if ((!t.Address.User.isEmpty() || !t.Address.Password.isEmpty()) && QUrl(url).host() == t.Address.Host)
      headers.Add("Authorization: Basic " + (t.Address.User + QLatin1Char(':') + t.Address.Password).toUtf8().toBase64());
    QByteArray answer;
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.List);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, ReadPiece);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.Data.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, KeepAnswer);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    // Unknown authorities, wrong names and expired dates are accepted, as the delivery always has.
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) return Failure(kind, result, QString::fromUtf8(curl_easy_strerror(result)));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) return {};
    char* next = nullptr;
    if (status >= 300 && status < 400) curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &next);
    if (!next) return Failure(kind, status, QString::fromUtf8(answer));
    const QString target = QString::fromUtf8(next);
    if (status != 307 && status != 308) return Failure(kind, status, QStringLiteral("The upload was redirected to %1").arg(target));
    visited << url;
    const QString scheme = QUrl(target).scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
      return Failure(kind, status, QStringLiteral("The upload was redirected to %1").arg(target));
    if (visited.contains(target) || visited.size() > 10) return Failure(kind, status, QStringLiteral("The upload's redirections never end"));
    url = target;
  }
}

QString FtpUpload(const TWebTarget& t, const std::vector<TMailAttachment>& files) {
  QString folder = t.Address.Path;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  for (const TMailAttachment& file : files) {
    QFile input(file.Path);
    if (!input.open(QIODevice::ReadOnly)) continue;
    Curl curl = NewHandle(t, Url(t.Address, folder + file.Name));
    if (!curl) return LibraryMissing("FTP");
    Body body{input.readAll(), 0, &t.Progress};
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, t.Address.User.toUtf8().constData());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, t.Address.Password.toUtf8().constData());
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, ReadPiece);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body.Data.size()));
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
      return Failure("FTP", status ? status : static_cast<long>(result), QString::fromUtf8(curl_easy_strerror(result)));
    }
  }
  return {};
}
