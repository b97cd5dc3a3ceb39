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
  // Only the fields the page offered: one sent empty would wipe it (a default Mantis has no
  // reporter on this page, and an empty one makes the reporter nobody).
  TFormFields fields;
  for (const char* name : {"bug_id", "update_mode", "category", "severity", "reproducibility", "reporter_id", "view_state", "handler_id",
                           "priority", "resolution", "description", "additional_information", "bugnote_text", "bug_update_token"})
    if (form.HasField(QString::fromLatin1(name))) fields.emplace_back(QString::fromLatin1(name), form.FieldValue(QString::fromLatin1(name)));
  if (form.HasField(QStringLiteral("build"))) fields.emplace_back(QStringLiteral("build"), report_.Version);
  fields.emplace_back(QStringLiteral("summary"), RaisedSummary(form.FieldValue(QStringLiteral("summary"))));
  c.Request(TFormMethod::PostForm, QStringLiteral("bug_update.php"), fields);
  return c.LinkWith(QStringLiteral("view.php?id=")).isEmpty() ? 7 : 0;
}

int THTTPBugzillaSendReport::Send() {
  THTTPConnection& c = connection_;
  c.Request(TFormMethod::PostForm, QStringLiteral("enter_bug.cgi"),
            {{QStringLiteral("project"), report_.Project},
             {QStringLiteral("Bugzilla_login"), report_.User},
             {QStringLiteral("Bugzilla_password"), report_.Password}});
  if (c.Last().Status == 0 || c.PageIs(QStringLiteral("relogin.cgi")) || c.Page().FormActions().contains(QStringLiteral("relogin.cgi")))
    return 3;
  c.Request(TFormMethod::Get, QStringLiteral("buglist.cgi"),
            {{QStringLiteral("query_format"), QStringLiteral("specific")},
             {QStringLiteral("order"), QStringLiteral("relevance desc")},
             {QStringLiteral("bug_status"), QStringLiteral("__all__")},
             {QStringLiteral("product"), report_.Project},
             {QStringLiteral("content"), SearchText()}});
  if (!c.PageIs(QStringLiteral("buglist.cgi"))) return 5;
  const QString found = c.LinkWith(QStringLiteral("show_bug.cgi?id="));
  const QString comment = report_.Message + QStringLiteral("\r\n\r\n") + WebField(QStringLiteral("VG_ReproduceText"));
  if (found.isEmpty()) {
    c.Request(TFormMethod::Get, QStringLiteral("enter_bug.cgi"), {{QStringLiteral("product"), report_.Project}});
    if (!c.Page().FormActions().contains(QStringLiteral("post_bug.cgi"))) return 4;
    const THtmlPage form = c.Page();
    TFormFields fields{{QStringLiteral("product"), report_.Project}};
    const QString version = form.OptionValue(QStringLiteral("version"), report_.Version);
    fields.emplace_back(QStringLiteral("version"), version.isEmpty() ? form.FieldValue(QStringLiteral("version")) : version);
    for (const char* name : {"component", "rep_platform", "op_sys", "priority", "bug_severity", "target_milestone", "bug_status"})
      fields.emplace_back(QString::fromLatin1(name), form.FieldValue(QString::fromLatin1(name)));
    fields.emplace_back(QStringLiteral("assigned_to"), report_.AssignTo.isEmpty() ? report_.User : report_.AssignTo);
    for (const char* name : {"qa_contact", "cc", "estimated_time", "deadline", "bug_file_loc"})
      fields.emplace_back(QString::fromLatin1(name), form.FieldValue(QString::fromLatin1(name)));
    fields.emplace_back(QStringLiteral("short_desc"), Summary());
    fields.emplace_back(QStringLiteral("comment"), comment);
    for (const char* name : {"keywords", "dependson", "blocked"}) fields.emplace_back(QString::fromLatin1(name), form.FieldValue(QString::fromLatin1(name)));
    fields.emplace_back(QStringLiteral("form_name"), QStringLiteral("enter_bug"));
    c.Request(TFormMethod::PostForm, QStringLiteral("post_bug.cgi"), fields);
    const QString bug = QueryValue(c.LinkWith(QStringLiteral("show_bug.cgi?id=")), QStringLiteral("id"));
    if (bug.isEmpty()) return 6;
    c.Request(TFormMethod::PostMultipart, QStringLiteral("attachment.cgi"),
              {{QStringLiteral("bugid"), bug},
               {QStringLiteral("action"), QStringLiteral("insert")},
               {QStringLiteral("description"), QStringLiteral("FILE")},
               {QStringLiteral("contenttypemethod"), QStringLiteral("list")},
               {QStringLiteral("contenttypeselection"), QStringLiteral("application/octet-stream")},
               {QStringLiteral("contenttypeentry"), QString()},
               {QStringLiteral("flag_type-1"), QStringLiteral("X")},
               {QStringLiteral("flag_type-2"), QStringLiteral("X")},
               {QStringLiteral("flag_type-3"), QStringLiteral("X")},
               {QStringLiteral("flag_type-4"), QStringLiteral("X")},
               {QStringLiteral("comment"), QString()}},
              QStringLiteral("data"), report_.Attachment, report_.AttachmentName);
    return c.LinkWith(QStringLiteral("attachment.cgi?id=")).isEmpty() ? 6 : 0;
  }
  c.Request(TFormMethod::Get, QStringLiteral("show_bug.cgi"), {{QStringLiteral("id"), QueryValue(found, QStringLiteral("id"))}});
  const THtmlPage form = c.Page();
  // A closed issue offers to be reopened.
  if (!form.OptionValue(QStringLiteral("bug_status"), QStringLiteral("REOPENED")).isEmpty()) return 1;
  if (!form.HasField(QStringLiteral("short_desc"))) return 7;
  // Only the fields the page offered: Bugzilla stores every field posted, so one the page lacks
  // (the assignee, for a user who may not reassign) would be emptied.
  TFormFields fields;
  for (const char* name : {"delta_ts", "longdesclength", "id", "token", "alias", "product", "component", "rep_platform", "op_sys", "version",
                           "priority", "bug_severity", "target_milestone", "newcc", "cc", "qa_contact", "bug_file_loc", "status_whiteboard",
                           "keywords", "dependson", "blocked", "comment", "resolution", "dup_id", "assigned_to", "form_name"})
    if (form.HasField(QString::fromLatin1(name))) fields.emplace_back(QString::fromLatin1(name), form.FieldValue(QString::fromLatin1(name)));
  if (form.HasField(QStringLiteral("flag_type-6"))) fields.emplace_back(QStringLiteral("flag_type-6"), QStringLiteral("X"));
  if (form.HasField(QStringLiteral("knob"))) fields.emplace_back(QStringLiteral("knob"), QStringLiteral("none"));
  fields.emplace_back(QStringLiteral("short_desc"), RaisedSummary(form.FieldValue(QStringLiteral("short_desc"))));
  c.Request(TFormMethod::PostForm, QStringLiteral("process_bug.cgi"), fields);
  return c.LinkWith(QStringLiteral("show_bug.cgi?id=")).isEmpty() ? 7 : 0;
}

int THTTPFogBugzSendReport::PostEdit(const QString& title, int refused, bool existing) {
  THTTPConnection& c = connection_;
  const QString page = QString::fromUtf8(c.Last().Text);
  const qsizetype at = page.indexOf(QStringLiteral("sActionToken="));
  if (at < 0) return refused;
  QString token = page.mid(at + 13);
  token = token.left(token.indexOf(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]"))));
  const THtmlPage form = c.Page();
  // A list chosen by its visible text keeps the form's choice when no option has that text.
  const auto chosen = [&form](const QString& list, const QString& text) {
    const QString value = form.OptionValue(list, text);
    return value.isEmpty() ? form.FieldValue(list) : value;
  };
  TFormFields fields;
  for (const char* name : {"command", "dtTimeStamp", "ixBug", "ixBugEventLatest", "ixPersonLastOwner", "ixDiscussTopic", "ixScreenshot",
                           "sOriginalTitle", "sDueDate", "sDueTime", "hrsElapsedNew", "omitAtt", "fIEFileBrowse", "sComputer", "dblTimeStamp"})
    fields.emplace_back(QString::fromLatin1(name), form.FieldValue(QString::fromLatin1(name)));
  fields.emplace_back(QStringLiteral("sTitle"), title);
  fields.emplace_back(QStringLiteral("sEvent"), report_.Message + QStringLiteral("\r\n\r\n") + WebField(QStringLiteral("VG_ReproduceText")));
  if (existing) {
    // The case keeps what the tracker's people gave it (project, area, assignee, priority,
    // estimate): those are copied from its form.
    for (const char* name : {"ixProject", "ixArea", "ixPersonAssignedTo", "ixCategory", "ixFixFor", "ixPriority", "hrsCurrEstNew"})
      fields.emplace_back(QString::fromLatin1(name), form.FieldValue(QString::fromLatin1(name)));
  } else {
    fields.emplace_back(QStringLiteral("ixProject"), chosen(QStringLiteral("ixProject"), report_.Project));
    fields.emplace_back(QStringLiteral("ixArea"), chosen(QStringLiteral("ixArea"), report_.Project + QStringLiteral(": ") + report_.Category));
    fields.emplace_back(QStringLiteral("ixPersonAssignedTo"), chosen(QStringLiteral("ixPersonAssignedTo"), report_.AssignTo));
    fields.emplace_back(QStringLiteral("ixCategory"), form.FieldValue(QStringLiteral("ixCategory")));
    fields.emplace_back(QStringLiteral("ixFixFor"), form.FieldValue(QStringLiteral("ixFixFor")));
    fields.emplace_back(QStringLiteral("ixPriority"), QStringLiteral("1"));
    fields.emplace_back(QStringLiteral("hrsCurrEstNew"), QString());
  }
  fields.emplace_back(QStringLiteral("sVersion"), report_.Version);
  // FogBugz stores every field posted with an edit, so an existing case gets only those its form
  // offered; one it lacks (the assignee, for a user who may not reassign) would be emptied.
  if (existing)
    std::erase_if(fields, [&form](const auto& field) { return !form.HasField(field.first); });
  const bool file = !report_.Attachment.isEmpty();
  fields.emplace_back(QStringLiteral("nFileCount"), file ? QStringLiteral("1") : QStringLiteral("0"));
  c.Request(TFormMethod::PostMultipart, QStringLiteral("default.asp?pre=preSubmitBug&sActionToken=") + token, fields,
            file ? QStringLiteral("File1") : QString(), report_.Attachment, report_.AttachmentName);
  return c.Contains(QStringLiteral("command=resolve")) ? 0 : refused;
}

int THTTPFogBugzSendReport::Send() {
  THTTPConnection& c = connection_;
  TFormFields logon{{QStringLiteral("pre"), QStringLiteral("preLogon")},
                    {QStringLiteral("sPerson"), report_.User},
                    {QStringLiteral("sPassword"), report_.Password},
                    {QStringLiteral("fRememberPassword"), QStringLiteral("0")}};
  if (const QString trial = WebField(QStringLiteral("FogBugzTrialID")); !trial.isEmpty()) logon.emplace_back(QStringLiteral("ID"), trial);
  c.Request(TFormMethod::PostForm, QStringLiteral("default.asp"), logon);
  if (!c.Contains(QStringLiteral("pre=preLogOff"))) return 3;
  c.Request(TFormMethod::Get, QStringLiteral("default.asp"),
            {{QStringLiteral("pre"), QStringLiteral("preSearch")},
             {QStringLiteral("pg"), QStringLiteral("pgList")},
             {QStringLiteral("pgBack"), QStringLiteral("pgSearch")},
             {QStringLiteral("search"), QStringLiteral("1")},
             {QStringLiteral("bAlsoSearchClosedBugs"), QStringLiteral("ON")},
             {QStringLiteral("searchFor"), SearchText()}});
  if (!c.PageIs(QStringLiteral("default.asp"))) return 5;
  const QString found = c.LinkWith(QStringLiteral("ixBug="));
  if (found.isEmpty()) {
    c.Request(TFormMethod::Get, QStringLiteral("default.asp"), {{QStringLiteral("command"), QStringLiteral("new")}, {QStringLiteral("pg"), QStringLiteral("pgEditBug")}});
    if (!c.PageIs(QStringLiteral("default.asp"))) return 6;
    return PostEdit(Summary(), 6, false);
  }
  c.Request(TFormMethod::Get, QStringLiteral("default.asp"),
            {{QStringLiteral("pg"), QStringLiteral("pgEditBug")},
             {QStringLiteral("command"), QStringLiteral("edit")},
             {QStringLiteral("ixBug"), QueryValue(found, QStringLiteral("ixBug"))}});
  if (!c.Page().HasField(QStringLiteral("OK"))) return 7;
  return PostEdit(RaisedSummary(c.Page().FieldValue(QStringLiteral("sTitle"))), 7, true);
}

std::unique_ptr<THTTPSendReport> NewTrackerSender(int webDelivery, const TTrackerReport& report) {
  switch (webDelivery) {
    case 4: return std::make_unique<THTTPBugzillaSendReport>(report);
    case 5: return std::make_unique<THTTPFogBugzSendReport>(report);
    case 6: return std::make_unique<THTTPMantisSendReport>(report);
    default: return nullptr;
  }
}
