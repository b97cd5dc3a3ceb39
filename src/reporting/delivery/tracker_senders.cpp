// Page and field names are the trackers' own; every step checks the page that answered before the
// next one, and stops with its result code when the page is not the one expected.
#include "tracker_senders.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

QString QueryValue(const QString& link, const QString& name) {
  return QUrlQuery(link.section(QLatin1Char('?'), 1)).queryItemValue(name);
}

}  // namespace

THTTPSendReport::THTTPSendReport(const TTrackerReport& r)
    : report_(r), connection_(r.Address, r.Proxy, r.ProxyUser, r.ProxyPassword, r.TimeoutMs) {}

QString THTTPSendReport::Summary() const {
  return QStringLiteral("[v%1 - 1]: %2 (%3)").arg(report_.Version, report_.ExceptionClass, report_.BugIdentifier);
}

QString THTTPSendReport::SearchText() const { return QStringLiteral("%1 (%2)").arg(report_.ExceptionClass, report_.BugIdentifier); }

QString THTTPSendReport::RaisedSummary(const QString& summary) const {
  static const QRegularExpression count(QStringLiteral(" - (\\d+)\\]"));
  const QRegularExpressionMatch m = count.match(summary);
  if (!m.hasMatch()) return summary;
  const int n = m.captured(1).toInt();
  if (report_.MaxCount > 0 && n >= report_.MaxCount) return summary;
  QString raised = summary;
  raised.replace(m.capturedStart(1), m.capturedLength(1), QString::number(n + 1));
  return raised;
}

QString THTTPSendReport::WebField(const QString& name) const {
  for (const QString& f : report_.WebFields)
    if (f.section(QLatin1Char('='), 0, 0) == name) return f.section(QLatin1Char('='), 1);
  return {};
}

int THTTPMantisSendReport::Send() {
  THTTPConnection& c = connection_;
  c.Request(TFormMethod::PostForm, QStringLiteral("login.php"),
            {{QStringLiteral("return"), QStringLiteral("login_select_proj_page.php")},
             {QStringLiteral("username"), report_.User},
             {QStringLiteral("password"), report_.Password}});
  if (!c.Page().HasField(QStringLiteral("project_id"))) return 3;
  const QString project = c.Page().OptionValue(QStringLiteral("project_id"), report_.Project);
  if (project.isEmpty()) return 4;
  c.Request(TFormMethod::PostForm, QStringLiteral("set_project.php"), {{QStringLiteral("project_id"), project}});
  if (!c.PageIs(QStringLiteral("my_view_page.php")) || !c.Contains(report_.Project)) return 4;
  c.Request(TFormMethod::Get, QStringLiteral("view_all_set.php"),
            {{QStringLiteral("f"), QStringLiteral("3")},
             {QStringLiteral("type"), QStringLiteral("1")},
             {QStringLiteral("page_number"), QStringLiteral("1")},
             {QStringLiteral("view_type"), QStringLiteral("simple")},
             {QStringLiteral("search"), SearchText()}});
  if (!c.PageIs(QStringLiteral("view_all_bug_page.php")) || !c.Contains(QStringLiteral("reset_query_button"))) return 5;

  QString found = c.LinkWith(QStringLiteral("bug_update_page.php?bug_id="));
  if (found.isEmpty()) found = c.LinkWith(QStringLiteral("bug_update_advanced_page.php?bug_id="));
  if (found.isEmpty()) {
    c.Request(TFormMethod::Get, QStringLiteral("bug_report_advanced_page.php"));
    const THtmlPage form = c.Page();
    const auto copy = [&form](const char* name) { return std::pair{QString::fromLatin1(name), form.FieldValue(QString::fromLatin1(name))}; };
    c.Request(TFormMethod::PostMultipart, QStringLiteral("bug_report.php"),
              {copy("m_id"), copy("project_id"),
               {QStringLiteral("handler_id"), form.OptionValue(QStringLiteral("handler_id"), report_.AssignTo)},
               {QStringLiteral("category"), form.OptionValue(QStringLiteral("category"), report_.Category)},
               {QStringLiteral("reproducibility"), QStringLiteral("10")},
               copy("severity"), copy("priority"), copy("platform"),
               {QStringLiteral("os"), WebField(QStringLiteral("VG_OSType"))},
               {QStringLiteral("os_build"), WebField(QStringLiteral("VG_OSBuild"))},
               {QStringLiteral("build"), report_.Version},
               {QStringLiteral("summary"), Summary()},
               {QStringLiteral("description"), report_.Message},
               {QStringLiteral("steps_to_reproduce"), WebField(QStringLiteral("VG_ReproduceText"))},
               {QStringLiteral("additional_info"), QString()},
               {QStringLiteral("view_state"), QStringLiteral("10")},
               copy("report_stay"), copy("bug_report_token")},
              QStringLiteral("file"), report_.Attachment, report_.AttachmentName);
    return c.LinkWith(QStringLiteral("view.php?id=")).isEmpty() ? 6 : 0;
  }

  const QString bug = QueryValue(found, QStringLiteral("bug_id"));
  c.Request(TFormMethod::Get, QStringLiteral("bug_update_page.php"), {{QStringLiteral("bug_id"), bug}});
  const THtmlPage form = c.Page();
  const QString status = form.FieldValue(QStringLiteral("status"));
  if (status == QLatin1String("80") || status == QLatin1String("90")) return 1;
  if (!form.HasField(QStringLiteral("summary"))) return 7;
  TFormFields fields;
  for (const char* name : {"bug_id", "update_mode", "category", "severity", "reproducibility", "reporter_id", "view_state", "handler_id",
                           "priority", "resolution", "description", "additional_information", "bugnote_text", "bug_update_token"})
    fields.emplace_back(QString::fromLatin1(name), form.FieldValue(QString::fromLatin1(name)));
  fields.emplace_back(QStringLiteral("build"), report_.Version);
  fields.emplace_back(QStringLiteral("summary"), RaisedSummary(form.FieldValue(QStringLiteral("summary"))));
  c.Request(TFormMethod::PostForm, QStringLiteral("bug_update.php"), fields);
  return c.LinkWith(QStringLiteral("view.php?id=")).isEmpty() ? 7 : 0;
}

std::unique_ptr<THTTPSendReport> NewTrackerSender(int webDelivery, const TTrackerReport& report) {
  if (webDelivery == 6) return std::make_unique<THTTPMantisSendReport>(report);
  return nullptr;
}
