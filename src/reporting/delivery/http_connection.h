// The form session of the tracker dialogues: one web client that keeps its cookies across
// requests, sends form fields by GET, as a form-encoded POST or as a multipart POST with a file,
// and keeps the last answer with its parsed page.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "delivery/html_page.h"

enum class TFormMethod { Get = 0, PostForm = 1, PostMultipart = 2 };

struct THTTPResponse {
  long Status = 0;
  QString StatusText;   // the reason of the status line, or the transfer's failure
  QString PageAddress;  // where the answer came from, after redirections
  QByteArray Text;
};

using TFormFields = std::vector<std::pair<QString, QString>>;

class THTTPConnection {
 public:
  // `base` is the tracker's address ("http://host:port/path/?query"); pages are named relative to
  // it, and its query goes with every request.
  THTTPConnection(const QString& base, const QString& proxy, const QString& proxyUser, const QString& proxyPassword, int timeoutMs);
  ~THTTPConnection();
  THTTPConnection(const THTTPConnection&) = delete;
  THTTPConnection& operator=(const THTTPConnection&) = delete;

  // Requests the page; a multipart POST also sends the file under `fileField`.
  const THTTPResponse& Request(TFormMethod method, const QString& page, const TFormFields& fields = {}, const QString& fileField = {},
                               const QString& filePath = {}, const QString& fileName = {});
  const THTTPResponse& Last() const { return last_; }
  const THtmlPage& Page() const { return page_; }
  // The checks after a request: the answer's page name (without regard to case), and a text it
  // contains (compared in lower case).
  bool PageIs(const QString& name) const;
  bool Contains(const QString& text) const;
  // The first link whose address contains `part`, empty when none.
  QString LinkWith(const QString& part) const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  QString base_;
  QString baseQuery_;
  THTTPResponse last_;
  THtmlPage page_;
};
