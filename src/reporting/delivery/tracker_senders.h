// The report filed in an issue tracker by driving its web forms as a person would: Mantis,
// Bugzilla and FogBugz. A new failure files a new issue with the zip; the same failure again
// raises the count in the existing issue's summary.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "delivery/http_connection.h"

struct TTrackerReport {
  QString BugIdentifier, ExceptionClass, Message, Version;
  QString Address;  // the tracker's base address
  QString Proxy, ProxyUser, ProxyPassword;
  QString User, Password, Project, Category, AssignTo;
  QString Attachment, AttachmentName;  // the zip
  QStringList WebFields;               // "name=value"
  int MaxCount = 0;                    // 0: the count rises without end
  int TimeoutMs = 30000;
};

// The result codes: 0 filed or updated, 1 the issue is closed, 2 other failure, 3 login refused,
// 4 project or page not found, 5 search failed, 6 new issue refused, 7 update refused.
class THTTPSendReport {
 public:
  explicit THTTPSendReport(const TTrackerReport& report);
  virtual ~THTTPSendReport() = default;
  virtual int Send() = 0;
  // The last answer, for the failure's text.
  const THTTPResponse& LastResponse() const { return connection_.Last(); }

  // "[v%s - 1]: %s (%s)" with the version, the class and the identifier.
  QString Summary() const;
  // "%s (%s)" with the class and the identifier.
  QString SearchText() const;
  // The summary with the number after " - " raised by one, unless the maximum was reached.
  QString RaisedSummary(const QString& summary) const;
  QString WebField(const QString& name) const;

 protected:
  const TTrackerReport& report_;
  THTTPConnection connection_;
};

class THTTPMantisSendReport : public THTTPSendReport {
 public:
  using THTTPSendReport::THTTPSendReport;
  int Send() override;
};

class THTTPBugzillaSendReport : public THTTPSendReport {
 public:
  using THTTPSendReport::THTTPSendReport;
  int Send() override;
};

class THTTPFogBugzSendReport : public THTTPSendReport {
 public:
  using THTTPSendReport::THTTPSendReport;
  int Send() override;

 private:
  // Posts the edit form just received (a new issue, or an `existing` one) with the report's fields.
  int PostEdit(const QString& title, int refused, bool existing);
};

// The tracker of that kind (4 Bugzilla, 5 FogBugz, 6 Mantis), null for another kind.
std::unique_ptr<THTTPSendReport> NewTrackerSender(int webDelivery, const TTrackerReport& report);
