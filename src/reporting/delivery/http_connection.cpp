// Redirections are followed up to ten times (a loop ends as a failed request); an answer is kept
// up to 4 MB, beyond which the transfer is given up; every request has the session's time-outs.
#include "http_connection.h"

#include <curl/curl.h>

#include <QUrl>
#include <QUrlQuery>

namespace {

// Answers above 4,194,304 bytes are given up rather than cut short: KeepPage refuses the chunk
// that would cross this size.
constexpr qsizetype kLargestPage = 4 * 1024 * 1024;

// libcurl's write callback, called with each chunk of the body in order. Returning fewer bytes
// than it was handed makes curl_easy_perform stop with a write error, so an oversized answer ends
// as a failed request, and Request then clears its text. With 4,194,000 bytes kept, a further
// chunk of 1,000 bytes is refused.
size_t KeepPage(char* data, size_t size, size_t count, void* user) {
  auto* text = static_cast<QByteArray*>(user);
  if (text->size() + static_cast<qsizetype>(size * count) > kLargestPage) return 0;
  text->append(data, static_cast<qsizetype>(size * count));
  return size * count;
}

// libcurl's header callback, called once per header line. When redirections are followed, each
// response's status line overwrites the one before, so the last answer's reason is what remains.
// From "HTTP/1.1 404 Not Found" the text after the second space, "Not Found", is kept; a status
// line without a reason leaves the text empty.
size_t KeepStatusLine(char* data, size_t size, size_t count, void* user) {
  const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
  if (line.startsWith("HTTP/")) *static_cast<QString*>(user) = QString::fromLatin1(line).section(QLatin1Char(' '), 2);
  return size * count;
}

// Form encoding of the fields in their given order, names and values percent-encoded from UTF-8:
// ("a b", "x&y") and ("c", "") give "a%20b=x%26y&c=". No fields give an empty array, which Request
// takes as nothing to add.
QByteArray Encoded(const TFormFields& fields) {
  QByteArray out;
  for (const auto& [name, value] : fields) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return out;
}

}  // namespace

// Owns the one easy handle that every request reuses, so an option set for one request remains for
// the next unless Request resets it.
struct THTTPConnection::Handle {
  CURL* Curl = nullptr;
  ~Handle() {
    if (Curl) curl_easy_cleanup(Curl);
  }
};

THTTPConnection::THTTPConnection(const QString& base, const QString& proxy, const QString& proxyUser, const QString& proxyPassword,
                                 int timeoutMs)
    : handle_(std::make_unique<Handle>()), base_(base.section(QLatin1Char('?'), 0, 0)), baseQuery_(base.section(QLatin1Char('?'), 1)) {
  if (!base_.endsWith(QLatin1Char('/'))) base_ += QLatin1Char('/');
  // curl_global_init runs once per process, at the first construction. When it or curl_easy_init
  // fails, Curl stays null and every Request answers with a failure instead of a transfer.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) return;
  handle_->Curl = curl_easy_init();
  CURL* c = handle_->Curl;
  if (!c) return;
  curl_easy_setopt(c, CURLOPT_USERAGENT, "VigrunLog");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");  // the session's cookies, in memory only
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
  // Connecting may take the whole time-out and the transfer as a whole twice that: 15000 ms gives
  // 15 s to connect and 30 s in all.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs) * 2);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(c, CURLOPT_PROXY, proxy.toUtf8().constData());
  if (!proxyUser.isEmpty() || !proxyPassword.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.toUtf8().constData());
  }
}

THTTPConnection::~THTTPConnection() = default;

const THTTPResponse& THTTPConnection::Request(TFormMethod method, const QString& page, const TFormFields& fields,
                                              const QString& fileField, const QString& filePath, const QString& fileName) {
  // Both are reset first, so a failed request never leaves the previous answer or page to be
  // checked.
  last_ = {};
  page_ = {};
  CURL* c = handle_->Curl;
  if (!c) {
    last_.StatusText = QStringLiteral("Cannot find the \"libcurl\" library.");
    return last_;
  }
  QString address = base_ + page;
  const QByteArray encoded = Encoded(fields);
  QString query = baseQuery_;
  if (method == TFormMethod::Get && !encoded.isEmpty()) query += (query.isEmpty() ? QString() : QStringLiteral("&")) + QString::fromLatin1(encoded);
  if (!query.isEmpty()) address += (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
  curl_mime* mime = nullptr;
  // Without this the reused handle would stay a POST after a POST; the branches below set their
  // own method after it.
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  if (method == TFormMethod::PostForm) {
    // libcurl keeps only the pointer here, so encoded must outlive curl_easy_perform, which it
    // does as a local of this call.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, encoded.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(encoded.size()));
  } else if (method == TFormMethod::PostMultipart) {
    mime = curl_mime_init(c);
    for (const auto& [name, value] : fields) {
      curl_mimepart* part = curl_mime_addpart(mime);
      curl_mime_name(part, name.toUtf8().constData());
      const QByteArray bytes = value.toUtf8();
      curl_mime_data(part, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    if (!fileField.isEmpty()) {
      curl_mimepart* part = curl_mime_addpart(mime);
      curl_mime_name(part, fileField.toUtf8().constData());
      // libcurl reads the file from disk during the transfer, using the path in the local 8-bit
      // encoding; fileName is only the name the server is given.
      curl_mime_filedata(part, filePath.toLocal8Bit().constData());
      curl_mime_filename(part, fileName.toUtf8().constData());
      curl_mime_type(part, "application/octet-stream");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
  }
  const QByteArray url = address.toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, KeepPage);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &last_.Text);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, KeepStatusLine);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &last_.StatusText);
  const CURLcode result = curl_easy_perform(c);
  // These are cleared before the mime is freed and before encoded goes out of scope, so the handle
  // keeps no pointer to either for the next request.
  curl_easy_setopt(c, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
  if (mime) curl_mime_free(mime);
  char* effective = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
  last_.PageAddress = QString::fromUtf8(effective ? effective : url.constData());
  // A failed transfer keeps Status at 0, which makes PageIs and Contains false, and it drops any
  // partial body.
  if (result != CURLE_OK) {
    last_.StatusText = QString::fromUtf8(curl_easy_strerror(result));
    last_.Text.clear();
    return last_;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &last_.Status);
  page_ = THtmlPage::Parse(last_.Text);
  return last_;
}

bool THTTPConnection::PageIs(const QString& name) const {
  return last_.Status > 0 && last_.Status < 400 && QUrl(last_.PageAddress).fileName().compare(name, Qt::CaseInsensitive) == 0;
}

bool THTTPConnection::Contains(const QString& text) const {
  // Both sides are lowered, so the match ignores case; the body is read as UTF-8 whatever its
  // charset.
  return last_.Status > 0 && QString::fromUtf8(last_.Text).toLower().contains(text.toLower());
}

QString THTTPConnection::LinkWith(const QString& part) const {
  for (const QString& link : page_.Links())
    if (link.contains(part, Qt::CaseInsensitive)) return link;
  return {};
}
