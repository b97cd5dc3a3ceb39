// The report filed in an issue tracker: the dialogue driven against a local web application that
// serves the tracker's pages and forms and records what it receives (trackers themselves cannot be
// installed here). The issues it keeps are read back from its file.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "delivery/html_page.h"
#include "delivery/report_sender.h"
#include "delivery/tracker_senders.h"
#include "support/local_server.h"

namespace {

class TrackerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    zip_ = work_.filePath(QStringLiteral("BugReport.zip"));
    Write(zip_, QByteArray("PK\x03\x04 zip do relatório", 24));
  }
  TTrackerReport Report(const LocalServer& app) const {
    TTrackerReport r;
    r.BugIdentifier = QStringLiteral("3A9F01C2");
    r.ExceptionClass = QStringLiteral("EDivByZero");
    r.Message = QStringLiteral("Division by zero");
    r.Version = QStringLiteral("1.4.2");
    r.Address = QStringLiteral("http://127.0.0.1:%1/mantis/").arg(app.Port());
    r.User = QStringLiteral("maria");
    r.Password = QStringLiteral("s3nh@");
    r.Project = QStringLiteral("Tessaly");
    r.Category = QStringLiteral("Falhas");
    r.AssignTo = QStringLiteral("suporte");
    r.Attachment = zip_;
    r.AttachmentName = QStringLiteral("BugReport.zip");
    r.WebFields = {QStringLiteral("VG_OSType=Linux"), QStringLiteral("VG_OSBuild=6.1.0"), QStringLiteral("VG_ReproduceText=Gravei o produto")};
    r.TimeoutMs = 5000;
    return r;
  }
  // A seed of issues the application starts with, with more of the issue's fields in `more`.
  QStringList Seed(const QString& summary, const QString& status, const QJsonObject& more = {}) {
    const QString path = work_.filePath(QStringLiteral("seed.json"));
    // Each tracker keeps the title under its own name.
    QJsonObject issue{{QStringLiteral("summary"), summary},
                      {QStringLiteral("short_desc"), summary},
                      {QStringLiteral("sTitle"), summary},
                      {QStringLiteral("status"), status}};
    for (auto field = more.begin(); field != more.end(); ++field) issue.insert(field.key(), field.value());
    Write(path, QJsonDocument(QJsonArray{issue}).toJson());
    return {QStringLiteral("--seed"), path};
  }
  static QJsonArray Issues(const LocalServer& app) { return QJsonDocument::fromJson(app.File(QStringLiteral("issues.json"))).array(); }

  QTemporaryDir work_;
  QString zip_;
};

class Mantis : public TrackerFixture {};
class BugzillaAndFogBugz : public TrackerFixture {};

TEST_F(Mantis, ANewFailureFilesAnIssueWithTheZipAndTheSameFailureAgainRaisesItsCount) {
  LocalServer app(QStringLiteral("delivery/tracker_app.py"), {});
  const TTrackerReport report = Report(app);
  THTTPMantisSendReport first(report);
  EXPECT_EQ(first.Send(), 0);
  QJsonArray issues = Issues(app);
  ASSERT_EQ(issues.size(), 1);
  const QJsonObject filed = issues[0].toObject();
  EXPECT_EQ(filed[QStringLiteral("summary")].toString(), QStringLiteral("[v1.4.2 - 1]: EDivByZero (3A9F01C2)"));
  EXPECT_EQ(filed[QStringLiteral("description")].toString(), QStringLiteral("Division by zero"));
  EXPECT_EQ(filed[QStringLiteral("build")].toString(), QStringLiteral("1.4.2"));
  EXPECT_EQ(filed[QStringLiteral("category")].toString(), QStringLiteral("2"));
  EXPECT_EQ(filed[QStringLiteral("handler_id")].toString(), QStringLiteral("5"));
  EXPECT_EQ(filed[QStringLiteral("severity")].toString(), QStringLiteral("50"));
  EXPECT_EQ(filed[QStringLiteral("os")].toString(), QStringLiteral("Linux"));
  EXPECT_EQ(filed[QStringLiteral("os_build")].toString(), QStringLiteral("6.1.0"));
  EXPECT_EQ(filed[QStringLiteral("steps_to_reproduce")].toString(), QStringLiteral("Gravei o produto"));
  EXPECT_EQ(filed[QStringLiteral("reproducibility")].toString(), QStringLiteral("10"));
  EXPECT_EQ(filed[QStringLiteral("file_name")].toString(), QStringLiteral("BugReport.zip"));
  EXPECT_EQ(ReadAll(app.Folder() + QStringLiteral("/issue-1.zip")), ReadAll(zip_));

  THTTPMantisSendReport again(report);
  EXPECT_EQ(again.Send(), 0);
  issues = Issues(app);
  ASSERT_EQ(issues.size(), 1);
  EXPECT_EQ(issues[0][QStringLiteral("summary")].toString(), QStringLiteral("[v1.4.2 - 2]: EDivByZero (3A9F01C2)"));
  EXPECT_EQ(issues[0][QStringLiteral("updates")].toInt(), 1);
}

TEST_F(Mantis, AClosedIssueIsNotUpdatedAndTheCountStopsAtTheMaximum) {
  {
    LocalServer app(QStringLiteral("delivery/tracker_app.py"), Seed(QStringLiteral("[v1.4.2 - 4]: EDivByZero (3A9F01C2)"), QStringLiteral("80")));
    THTTPMantisSendReport sender(Report(app));
    EXPECT_EQ(sender.Send(), 1);
    EXPECT_EQ(Issues(app)[0][QStringLiteral("updates")].toInt(), 0);
  }
  LocalServer app(QStringLiteral("delivery/tracker_app.py"), Seed(QStringLiteral("[v1.4.2 - 3]: EDivByZero (3A9F01C2)"), QStringLiteral("50")));
  TTrackerReport report = Report(app);
  report.MaxCount = 3;
  THTTPMantisSendReport sender(report);
  EXPECT_EQ(sender.Send(), 0);
  EXPECT_EQ(Issues(app)[0][QStringLiteral("summary")].toString(), QStringLiteral("[v1.4.2 - 3]: EDivByZero (3A9F01C2)"));
  EXPECT_EQ(Issues(app)[0][QStringLiteral("updates")].toInt(), 1);
}

TEST_F(Mantis, AnUpdateSendsOnlyTheFieldsItsPageOfferedAndKeepsTheReporter) {
  // The update page of a default Mantis 1.1 has no reporter field.
  LocalServer app(QStringLiteral("delivery/tracker_app.py"), Seed(QStringLiteral("[v1.4.2 - 1]: EDivByZero (3A9F01C2)"), QStringLiteral("50")));
  THTTPMantisSendReport sender(Report(app));
  EXPECT_EQ(sender.Send(), 0);
  const QJsonObject issue = Issues(app)[0].toObject();
  EXPECT_EQ(issue[QStringLiteral("reporter_id")].toString(), QStringLiteral("7"));
  EXPECT_EQ(issue[QStringLiteral("summary")].toString(), QStringLiteral("[v1.4.2 - 2]: EDivByZero (3A9F01C2)"));
  EXPECT_EQ(issue[QStringLiteral("build")].toString(), QStringLiteral("1.4.2"));
  EXPECT_EQ(issue[QStringLiteral("posted")].toArray(),
            (QJsonArray{QStringLiteral("bug_id"), QStringLiteral("bug_update_token"), QStringLiteral("build"), QStringLiteral("category"),
                        QStringLiteral("description"), QStringLiteral("summary"), QStringLiteral("update_mode")}));
}

TEST_F(Mantis, EachRefusalGivesItsCodeAndHostilePagesNeverHang) {
  const struct {
    const char* name;
    QStringList arguments;
    QString project;
    int code;
  } cases[] = {
      {"refused login", {QStringLiteral("--refuse-login")}, QStringLiteral("Tessaly"), 3},
      {"unknown project", {}, QStringLiteral("Nenhum"), 4},
      {"search that does not answer", {QStringLiteral("--no-search")}, QStringLiteral("Tessaly"), 5},
      {"search page of 10 MB", {QStringLiteral("--huge-search")}, QStringLiteral("Tessaly"), 5},
      {"search redirecting in a loop", {QStringLiteral("--loop-search")}, QStringLiteral("Tessaly"), 5},
      {"new-issue form cut off", {QStringLiteral("--broken-form")}, QStringLiteral("Tessaly"), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalServer app(QStringLiteral("delivery/tracker_app.py"), c.arguments);
    TTrackerReport report = Report(app);
    report.Project = c.project;
    THTTPMantisSendReport sender(report);
    EXPECT_EQ(sender.Send(), c.code);
    EXPECT_EQ(Issues(app).size(), 0);
  }
  // Nobody listening at all: the login cannot even be asked.
  int closed = 0;
  {
    LocalServer gone(QStringLiteral("delivery/tracker_app.py"), {});
    closed = gone.Port();
  }
  TTrackerReport nowhere;
  nowhere.Address = QStringLiteral("http://127.0.0.1:%1/").arg(closed);
  nowhere.TimeoutMs = 2000;
  THTTPMantisSendReport sender(nowhere);
  EXPECT_EQ(sender.Send(), 3);
  EXPECT_FALSE(sender.LastResponse().StatusText.isEmpty());
}

TEST_F(Mantis, TheSendStepFilesTheReportsZipWithTheSystemsFieldsAndAnswersARefusal) {
  LocalServer app(QStringLiteral("delivery/tracker_app.py"), {});
  TVigrunModuleOptions o;
  o.WebDelivery = 6;
  o.WebURL = QStringLiteral("http://127.0.0.1:%1/mantis/").arg(app.Port());
  o.TrackerUser = QStringLiteral("maria");
  o.TrackerPassword = QStringLiteral("s3nh@");
  o.TrackerProject = QStringLiteral("Tessaly");
  o.TrackerCategory = QStringLiteral("Falhas");
  o.ShowResultMessage = false;
  TSendRequest r;
  r.Report = QStringLiteral("VigrunLog 6.0.21\r\n");
  r.LogFile = work_.filePath(QStringLiteral("tessaly.log"));
  r.Time = QDateTime::currentDateTime();
  r.BugIdentifier = QStringLiteral("11223344");
  r.ExceptionClass = QStringLiteral("EAccessViolation");
  r.ExceptionMessage = QStringLiteral("Access violation");
  r.Version = QStringLiteral("3.0");
  r.OsType = QStringLiteral("Linux");
  r.OsBuild = QStringLiteral("6.1.0-28");
  r.ReproduceText = QStringLiteral("Abri o cadastro");
  QTemporaryDir temp;
  const QByteArray previous = qgetenv("TMPDIR");
  qputenv("TMPDIR", temp.path().toUtf8());
  EXPECT_TRUE(SendReport(o, r));
  const QJsonArray issues = Issues(app);
  ASSERT_EQ(issues.size(), 1);
  EXPECT_EQ(issues[0][QStringLiteral("summary")].toString(), QStringLiteral("[v3.0 - 1]: EAccessViolation (11223344)"));
  EXPECT_EQ(issues[0][QStringLiteral("os")].toString(), QStringLiteral("Linux"));
  EXPECT_EQ(issues[0][QStringLiteral("os_build")].toString(), QStringLiteral("6.1.0-28"));
  EXPECT_EQ(issues[0][QStringLiteral("steps_to_reproduce")].toString(), QStringLiteral("Abri o cadastro"));
  EXPECT_FALSE(ReadAll(app.Folder() + QStringLiteral("/issue-1.zip")).isEmpty());
  o.TrackerPassword = QStringLiteral("errada");
  r.BugIdentifier = QStringLiteral("55667788");
  EXPECT_FALSE(SendReport(o, r));
  qputenv("TMPDIR", previous);
  EXPECT_EQ(Issues(app).size(), 1);
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(Mantis, AnHttpsAddressIsSpokenToOverHttpsAndItsQueryGoesWithEveryRequest) {
  QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                                QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=outro.nome.example"),
                                                QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-keyout"), work_.filePath(QStringLiteral("key.pem")),
                                                QStringLiteral("-out"), work_.filePath(QStringLiteral("cert.pem"))});
  LocalServer app(QStringLiteral("delivery/tracker_app.py"),
                  {QStringLiteral("--tls"), work_.filePath(QStringLiteral("cert.pem")), work_.filePath(QStringLiteral("key.pem"))});
  TVigrunModuleOptions o;
  o.WebDelivery = 6;
  o.WebURL = QStringLiteral("https://127.0.0.1:%1/mantis/?instancia=farmacia").arg(app.Port());
  o.TrackerUser = QStringLiteral("maria");
  o.TrackerPassword = QStringLiteral("s3nh@");
  o.TrackerProject = QStringLiteral("Tessaly");
  o.TrackerCategory = QStringLiteral("Falhas");
  o.ShowResultMessage = false;
  TSendRequest r;
  r.Report = QStringLiteral("VigrunLog 6.0.21\r\n");
  r.LogFile = work_.filePath(QStringLiteral("tessaly.log"));
  r.Time = QDateTime::currentDateTime();
  r.BugIdentifier = QStringLiteral("11223344");
  r.ExceptionClass = QStringLiteral("EAccessViolation");
  r.Version = QStringLiteral("3.0");
  EXPECT_TRUE(SendReport(o, r));
  ASSERT_EQ(Issues(app).size(), 1);
  // The pages the dialogue names itself; those the tracker redirects to are the tracker's.
  int built = 0;
  for (const QString& path : QString::fromUtf8(app.File(QStringLiteral("paths.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (!path.startsWith(QLatin1String("/mantis/"))) continue;
    ++built;
    EXPECT_TRUE(path.contains(QLatin1String("instancia=farmacia"))) << path.toStdString();
  }
  EXPECT_EQ(built, 5);
}

TEST_F(BugzillaAndFogBugz, EachFilesANewIssueWithTheZipAndTheSameFailureAgainRaisesItsCount) {
  const struct {
    const char* kind;
    int delivery;
    const char* title;
  } trackers[] = {{"bugzilla", 4, "short_desc"}, {"fogbugz", 5, "sTitle"}};
  for (const auto& t : trackers) {
    SCOPED_TRACE(t.kind);
    LocalServer app(QStringLiteral("delivery/tracker_app.py"), {QStringLiteral("--kind"), QString::fromLatin1(t.kind)});
    const TTrackerReport report = Report(app);
    EXPECT_EQ(NewTrackerSender(t.delivery, report)->Send(), 0);
    QJsonArray issues = Issues(app);
    ASSERT_EQ(issues.size(), 1);
    const QJsonObject filed = issues[0].toObject();
    const QString title = QString::fromLatin1(t.title);
    EXPECT_EQ(filed[title].toString(), QStringLiteral("[v1.4.2 - 1]: EDivByZero (3A9F01C2)"));
    EXPECT_EQ(filed[QStringLiteral("file_name")].toString(), QStringLiteral("BugReport.zip"));
    EXPECT_EQ(ReadAll(app.Folder() + QStringLiteral("/issue-1.zip")), ReadAll(zip_));
    if (t.delivery == 4) {
      EXPECT_EQ(filed[QStringLiteral("version")].toString(), QStringLiteral("1.4.2"));
      EXPECT_EQ(filed[QStringLiteral("component")].toString(), QStringLiteral("Cadastro"));
      EXPECT_EQ(filed[QStringLiteral("assigned_to")].toString(), QStringLiteral("suporte"));
      EXPECT_EQ(filed[QStringLiteral("comment")].toString(), QStringLiteral("Division by zero\r\n\r\nGravei o produto"));
      EXPECT_EQ(filed[QStringLiteral("attachment_description")].toString(), QStringLiteral("FILE"));
    } else {
      EXPECT_EQ(filed[QStringLiteral("ixProject")].toString(), QStringLiteral("1"));
      EXPECT_EQ(filed[QStringLiteral("ixArea")].toString(), QStringLiteral("4"));
      EXPECT_EQ(filed[QStringLiteral("ixPersonAssignedTo")].toString(), QStringLiteral("7"));
      EXPECT_EQ(filed[QStringLiteral("sVersion")].toString(), QStringLiteral("1.4.2"));
      EXPECT_EQ(filed[QStringLiteral("nFileCount")].toString(), QStringLiteral("1"));
    }
    EXPECT_EQ(NewTrackerSender(t.delivery, report)->Send(), 0);
    issues = Issues(app);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0][title].toString(), QStringLiteral("[v1.4.2 - 2]: EDivByZero (3A9F01C2)"));
    EXPECT_EQ(issues[0][QStringLiteral("updates")].toInt(), 1);
  }
}

TEST_F(BugzillaAndFogBugz, AnUpdateSendsOnlyTheFieldsItsFormOfferedAndKeepsTheOthers) {
  // Both forms of an existing issue lack the assignee (a user who may not reassign) and the version.
  const QJsonObject kept{{QStringLiteral("assigned_to"), QStringLiteral("suporte")},
                         {QStringLiteral("version"), QStringLiteral("1.0")},
                         {QStringLiteral("component"), QStringLiteral("Vendas")},
                         {QStringLiteral("ixPersonAssignedTo"), QStringLiteral("7")},
                         {QStringLiteral("sVersion"), QStringLiteral("1.0")},
                         {QStringLiteral("ixArea"), QStringLiteral("3")}};
  const struct {
    const char* kind;
    int delivery;
    const char* title;
    QStringList kept;
    QStringList posted;
  } trackers[] = {
      {"bugzilla", 4, "short_desc",
       {QStringLiteral("assigned_to"), QStringLiteral("version"), QStringLiteral("component")},
       {QStringLiteral("comment"), QStringLiteral("component"), QStringLiteral("delta_ts"), QStringLiteral("id"), QStringLiteral("product"),
        QStringLiteral("short_desc"), QStringLiteral("token")}},
      {"fogbugz", 5, "sTitle",
       {QStringLiteral("ixPersonAssignedTo"), QStringLiteral("sVersion"), QStringLiteral("ixArea")},
       {QStringLiteral("File1"), QStringLiteral("command"), QStringLiteral("ixArea"), QStringLiteral("ixBug"), QStringLiteral("ixCategory"),
        QStringLiteral("ixFixFor"), QStringLiteral("ixProject"), QStringLiteral("nFileCount"), QStringLiteral("sEvent"), QStringLiteral("sTitle")}},
  };
  for (const auto& t : trackers) {
    SCOPED_TRACE(t.kind);
    QStringList arguments = Seed(QStringLiteral("[v1.4.2 - 1]: EDivByZero (3A9F01C2)"), QStringLiteral("NEW"), kept);
    arguments << QStringLiteral("--kind") << QString::fromLatin1(t.kind);
    LocalServer app(QStringLiteral("delivery/tracker_app.py"), arguments);
    EXPECT_EQ(NewTrackerSender(t.delivery, Report(app))->Send(), 0);
    const QJsonObject issue = Issues(app)[0].toObject();
    EXPECT_EQ(issue[QString::fromLatin1(t.title)].toString(), QStringLiteral("[v1.4.2 - 2]: EDivByZero (3A9F01C2)"));
    for (const QString& name : t.kept) EXPECT_EQ(issue[name].toString().toStdString(), kept[name].toString().toStdString()) << name.toStdString();
    QStringList posted;
    for (const QJsonValue& name : issue[QStringLiteral("posted")].toArray()) posted << name.toString();
    EXPECT_EQ(posted.join(QLatin1Char(' ')).toStdString(), t.posted.join(QLatin1Char(' ')).toStdString());
  }
}

TEST_F(BugzillaAndFogBugz, RefusalsAndAClosedIssueGiveTheirCodes) {
  const struct {
    const char* name;
    int delivery;
    QStringList arguments;
    QString project;
    int code;
  } cases[] = {
      {"Bugzilla, refused login", 4, {QStringLiteral("--kind"), QStringLiteral("bugzilla"), QStringLiteral("--refuse-login")}, QStringLiteral("Tessaly"), 3},
      {"Bugzilla, unknown product", 4, {QStringLiteral("--kind"), QStringLiteral("bugzilla")}, QStringLiteral("Nenhum"), 4},
      {"Bugzilla, no list", 4, {QStringLiteral("--kind"), QStringLiteral("bugzilla"), QStringLiteral("--no-search")}, QStringLiteral("Tessaly"), 5},
      {"FogBugz, refused login", 5, {QStringLiteral("--kind"), QStringLiteral("fogbugz"), QStringLiteral("--refuse-login")}, QStringLiteral("Tessaly"), 3},
      {"FogBugz, no search", 5, {QStringLiteral("--kind"), QStringLiteral("fogbugz"), QStringLiteral("--no-search")}, QStringLiteral("Tessaly"), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalServer app(QStringLiteral("delivery/tracker_app.py"), c.arguments);
    TTrackerReport report = Report(app);
    report.Project = c.project;
    EXPECT_EQ(NewTrackerSender(c.delivery, report)->Send(), c.code);
    EXPECT_EQ(Issues(app).size(), 0);
  }
  QStringList closed = Seed(QStringLiteral("[v1.4.2 - 1]: EDivByZero (3A9F01C2)"), QStringLiteral("RESOLVED"));
  closed << QStringLiteral("--kind") << QStringLiteral("bugzilla");
  LocalServer app(QStringLiteral("delivery/tracker_app.py"), closed);
  EXPECT_EQ(NewTrackerSender(4, Report(app))->Send(), 1);
  EXPECT_EQ(Issues(app)[0][QStringLiteral("updates")].toInt(), 0);
}

TEST(TrackerSummary, TheCountAfterTheDashRisesUntilTheMaximum) {
  TTrackerReport r;
  r.Version = QStringLiteral("2.0");
  r.ExceptionClass = QStringLiteral("EAccessViolation");
  r.BugIdentifier = QStringLiteral("00FF00FF");
  THTTPMantisSendReport sender(r);
  EXPECT_EQ(sender.Summary(), QStringLiteral("[v2.0 - 1]: EAccessViolation (00FF00FF)"));
  EXPECT_EQ(sender.SearchText(), QStringLiteral("EAccessViolation (00FF00FF)"));
  EXPECT_EQ(sender.RaisedSummary(QStringLiteral("[v2.0 - 9]: EAccessViolation (00FF00FF)")), QStringLiteral("[v2.0 - 10]: EAccessViolation (00FF00FF)"));
  EXPECT_EQ(sender.RaisedSummary(QStringLiteral("sem contagem")), QStringLiteral("sem contagem"));
}

}  // namespace

namespace {

TEST(HtmlPage, FieldsAreFoundWhateverTheAttributesOrderQuotingCaseAndBlanks) {
  const THtmlPage page = THtmlPage::Parse(
      "<HTML><body><FORM ACTION = 'bug_update.php' method=post>"
      "<input value=\"7\" type=hidden name='bug_id'>\n<INPUT\n name = token VALUE=abc>"
      "<select name=status><option value=10>novo<OPTION VALUE='80' SELECTED>resolvido</select>"
      "<select name=\"handler_id\"><option value=\"0\"></option><option value=5> suporte </option></select>"
      "<textarea name=description>linha 1\nlinha &amp; 2</textarea>"
      "<input type=radio name=view_state value=10><input type=radio name=view_state value=50 checked>"
      "<a href=\"view.php?id=7\">ver</a><a HREF=bug_update_page.php?bug_id=7>editar</a>"
      "<p><div><b>mal fechado</form>");
  EXPECT_EQ(page.FieldValue(QStringLiteral("bug_id")), QStringLiteral("7"));
  EXPECT_EQ(page.FieldValue(QStringLiteral("token")), QStringLiteral("abc"));
  EXPECT_EQ(page.FieldValue(QStringLiteral("status")), QStringLiteral("80"));
  EXPECT_EQ(page.FieldValue(QStringLiteral("handler_id")), QStringLiteral("0"));
  EXPECT_EQ(page.OptionValue(QStringLiteral("handler_id"), QStringLiteral("Suporte")), QStringLiteral("5"));
  EXPECT_EQ(page.FieldValue(QStringLiteral("description")), QStringLiteral("linha 1\nlinha & 2"));
  EXPECT_EQ(page.FieldValue(QStringLiteral("view_state")), QStringLiteral("50"));
  EXPECT_EQ(page.Links(), QStringList({QStringLiteral("view.php?id=7"), QStringLiteral("bug_update_page.php?bug_id=7")}));
  EXPECT_EQ(page.FormActions(), QStringList({QStringLiteral("bug_update.php")}));
  EXPECT_FALSE(page.HasField(QStringLiteral("summary")));
  EXPECT_FALSE(THtmlPage::Parse(QByteArray()).HasField(QStringLiteral("x")));
}

}  // namespace
