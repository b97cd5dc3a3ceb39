// The report's files uploaded to a web endpoint: a multipart POST over HTTP or HTTPS, or each file
// put on an FTP server, through libcurl.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "delivery/mime_message.h"
#include "vigrunlog/TVigrunModuleOptions.h"

struct TWebAddress {
  QString Scheme, User, Password, Host;
  int Port = 0;
  QString Path;
  QString Query;  // as written after the "?", kept on every request to the address
};

// Splits "scheme://user:password@host:port/path?query"; the options' port, user and password, when
// set, replace those of the address. The address's own scheme wins; `schemeWhenNone` serves an
// address written without one. Without a port, the scheme's own (443 for HTTPS, 80, 21).
TWebAddress SplitWebAddress(const QString& url, int port, const QString& user, const QString& password,
                            const QString& schemeWhenNone = QStringLiteral("http"));

// "---------------------------" and three random four-digit hexadecimal numbers.
QByteArray UploadBoundary();
// The POST body: each web field ("name=value") as a form field, then each existing file as
// "vg_upload_file_N" under its decorated name, then the closing boundary.
QByteArray MultipartBody(const QStringList& fields, const std::vector<TMailAttachment>& files, const QByteArray& boundary);

// Where the upload goes and how.
struct TWebTarget {
  TWebAddress Address;
  QString Proxy;  // "host:port", empty for none
  QString ProxyUser, ProxyPassword;
  int TimeoutMs = 30000;
  std::function<void(qint64 sent, qint64 total)> Progress;
};

// Each answers an empty text when the upload went through, else the failure as "HTTP error code:
// N (text)", with "HTTPS" or "FTP" for those. An HTTP upload is through only on a 2xx answer: a
// 307 or 308 is followed with the same method and body (up to ten hops, a loop fails), while a
// 301, 302 or 303 would turn the POST into a GET and so is a failure.
QString HttpUpload(const TWebTarget& target, const QStringList& fields, const std::vector<TMailAttachment>& files);
QString FtpUpload(const TWebTarget& target, const std::vector<TMailAttachment>& files);

// The proxy for a host: none for a local name (one without a dot), as the "<local>" bypass list says.
QString ProxyFor(const QString& host, const QString& proxyHost, int proxyPort);
