// The report's files reach a web endpoint: real servers on 127.0.0.1 (Python's web server, with a
// certificate made by openssl for HTTPS, Debian's pyftpdlib, a forwarding proxy), each recording
// what arrived; the multipart body is read back with Python's own e-mail parser.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "delivery/report_sender.h"
#include "delivery/web_upload.h"
#include "support/local_server.h"
#include "vigrunlog/VigrunLog.h"

namespace {

// The parts of a stored multipart body: name, file name and the bytes of each, in order.
QJsonArray Parts(const LocalServer& server, int request, const QString& folder) {
  const QJsonObject head = QJsonDocument::fromJson(server.File(QStringLiteral("req-%1.json").arg(request))).object();
  const QString type = head[QStringLiteral("headers")].toObject()[QStringLiteral("Content-Type")].toString();
  const QByteArray json = RunPython(QStringLiteral(R"(
import email, json, sys
body = open(sys.argv[1], 'rb').read()
m = email.message_from_bytes(b'Content-Type: ' + sys.argv[2].encode() + b'\r\n\r\n' + body)
out = []
for i, p in enumerate(m.get_payload()):
    data = p.get_payload(decode=True)
    open('%s/part-%d' % (sys.argv[3], i), 'wb').write(data)
    out.append({'name': p.get_param('name', header='content-disposition'), 'file': p.get_filename() or '', 'size': len(data)})
print(json.dumps(out))
)"),
                                      {server.Folder() + QStringLiteral("/req-%1.body").arg(request), type, folder});
  return QJsonDocument::fromJson(json).array();
}

QJsonObject Headers(const LocalServer& server, int request) {
  return QJsonDocument::fromJson(server.File(QStringLiteral("req-%1.json").arg(request))).object()[QStringLiteral("headers")].toObject();
}

class Web : public ::testing::Test {
 protected:
  void SetUp() override {
    zip_ = work_.filePath(QStringLiteral("BugReport.zip"));
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) % 251);
    Write(zip_, bytes);
  }
  TWebTarget Target(const QString& url) const {
    TWebTarget t;
    t.Address = SplitWebAddress(url, 0, QString(), QString());
    t.TimeoutMs = 5000;
    return t;
  }
  std::vector<TMailAttachment> Files() const { return {{zip_, QStringLiteral("BugReport__FARMACIA.zip")}}; }

  QTemporaryDir work_;
  QString zip_;
};

TEST_F(Web, HttpAndHttpsUploadsCarryTheFieldsFirstThenTheZipByteForByteWithBasicAuthorisation) {
  // A certificate of nobody's authority, for another name, as a small server has.
  QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                                QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=outro.nome.example"),
                                                QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-keyout"), work_.filePath(QStringLiteral("key.pem")),
                                                QStringLiteral("-out"), work_.filePath(QStringLiteral("cert.pem"))});
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "HTTPS" : "HTTP");
    LocalServer server(QStringLiteral("delivery/http_server.py"),
                       https ? QStringList{QStringLiteral("--tls"), work_.filePath(QStringLiteral("cert.pem")), work_.filePath(QStringLiteral("key.pem"))}
                             : QStringList{});
    TWebTarget target = Target(QStringLiteral("%1://maria:s3nh%40@127.0.0.1:%2/relatorios/novo").arg(https ? "https" : "http").arg(server.Port()));
    qint64 lastSent = 0, total = 0;
    target.Progress = [&](qint64 sent, qint64 all) {
      EXPECT_LE(sent - lastSent, 1024);
      lastSent = sent;
      total = all;
    };
    EXPECT_EQ(HttpUpload(target, {QStringLiteral("VG_OSType=Linux"), QStringLiteral("VG_ReproduceText=Gravei o produto")}, Files()), QString());
    EXPECT_EQ(lastSent, total);
    const QJsonObject head = QJsonDocument::fromJson(server.File(QStringLiteral("req-1.json"))).object();
    EXPECT_EQ(head[QStringLiteral("path")].toString(), QStringLiteral("/relatorios/novo"));
    const QJsonObject headers = Headers(server, 1);
    EXPECT_EQ(headers[QStringLiteral("User-Agent")].toString(), QStringLiteral("VigrunLog"));
    EXPECT_EQ(headers[QStringLiteral("Authorization")].toString(), QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("maria:s3nh@").toBase64()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^multipart/form-data; boundary=-{27}[0-9A-F]{12}$"))
                    .match(headers[QStringLiteral("Content-Type")].toString())
                    .hasMatch())
        << headers[QStringLiteral("Content-Type")].toString().toStdString();
    QTemporaryDir parts;
    const QJsonArray p = Parts(server, 1, parts.path());
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0][QStringLiteral("name")].toString(), QStringLiteral("VG_OSType"));
    EXPECT_EQ(ReadAll(parts.filePath(QStringLiteral("part-0"))), "Linux");
    EXPECT_EQ(p[1][QStringLiteral("name")].toString(), QStringLiteral("VG_ReproduceText"));
    EXPECT_EQ(p[2][QStringLiteral("name")].toString(), QStringLiteral("vg_upload_file_0"));
    EXPECT_EQ(p[2][QStringLiteral("file")].toString(), QStringLiteral("BugReport__FARMACIA.zip"));
    EXPECT_EQ(ReadAll(parts.filePath(QStringLiteral("part-2"))), ReadAll(zip_));
  }
}

TEST_F(Web, AServerErrorGivesTheHttpErrorCodeWithTheServersText) {
  LocalServer server(QStringLiteral("delivery/http_server.py"), {QStringLiteral("--status"), QStringLiteral("500")});
  // The credentials of the address never travel into the failure's text.
  EXPECT_EQ(HttpUpload(Target(QStringLiteral("http://maria:segredo@127.0.0.1:%1/").arg(server.Port())), {}, Files()),
            QStringLiteral("HTTP error code: 500 (Servidor em manutenção)"));
  int closed = 0;
  {
    LocalServer gone(QStringLiteral("delivery/http_server.py"), {});
    closed = gone.Port();
  }
  EXPECT_TRUE(HttpUpload(Target(QStringLiteral("http://127.0.0.1:%1/").arg(closed)), {}, Files()).startsWith(QStringLiteral("HTTP error code: 7 (")));
}

TEST_F(Web, TheErrorEventsRetrySendsAgainFramedByActionsSixAndSeven) {
  LocalServer server(QStringLiteral("delivery/http_server.py"), {});
  int closed = 0;
  {
    LocalServer gone(QStringLiteral("delivery/http_server.py"), {});
    closed = gone.Port();
  }
  TVigrunModuleOptions o;
  o.WebDelivery = 1;
  o.WebURL = QStringLiteral("http://127.0.0.1:%1/enviar").arg(closed);
  o.ShowResultMessage = false;
  std::vector<int> actions;
  VigrunLogHandlers().ExceptionActionNotify = [&](TVigrunExceptionRecord&, int action, bool&) { actions.push_back(action); };
  VigrunLogHandlers().CustomWebFieldsRequest = [](TVigrunExceptionRecord&, QStringList& fields) { fields << QStringLiteral("cliente=Farmácia Central"); };
  VigrunLogHandlers().ExceptionErrorNotify = [&](TVigrunExceptionRecord&, int action, bool& retry) {
    if (action != 7 || o.WebURL.contains(QString::number(server.Port()))) return;
    o.WebURL = QStringLiteral("http://127.0.0.1:%1/enviar").arg(server.Port());
    retry = true;
  };
  TSendRequest r;
  r.Report = QStringLiteral("VigrunLog 6.0.21\r\n");
  r.LogFile = work_.filePath(QStringLiteral("tessaly.log"));
  r.Time = QDateTime::currentDateTime();
  QTemporaryDir temp;
  const QByteArray previous = qgetenv("TMPDIR");
  qputenv("TMPDIR", temp.path().toUtf8());
  const bool sent = SendReport(o, r);
  qputenv("TMPDIR", previous);
  VigrunLogHandlers() = {};
  EXPECT_TRUE(sent);
  EXPECT_EQ(actions, (std::vector<int>{6, 6, 7}));
  QTemporaryDir parts;
  const QJsonArray p = Parts(server, 1, parts.path());
  ASSERT_EQ(p.size(), 2);
  EXPECT_EQ(p[0][QStringLiteral("name")].toString(), QStringLiteral("cliente"));
  EXPECT_EQ(ReadAll(parts.filePath(QStringLiteral("part-0"))), QStringLiteral("Farmácia Central").toUtf8());
  EXPECT_EQ(p[1][QStringLiteral("file")].toString(), QStringLiteral("BugReport.zip"));
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(Web, FtpPutsEachFileUnderItsDecoratedNameWithTheUsersPassword) {
  LocalServer server(QStringLiteral("delivery/ftp_server.py"), {});
  Write(work_.filePath(QStringLiteral("Screenshot.png")), "png");
  TWebTarget target = Target(QStringLiteral("ftp://127.0.0.1:%1/relatorios").arg(server.Port()));
  target.Address.User = QStringLiteral("suporte");
  target.Address.Password = QStringLiteral("s3nh@");
  const std::vector<TMailAttachment> files{{zip_, QStringLiteral("BugReport__FARMACIA.zip")},
                                           {work_.filePath(QStringLiteral("Screenshot.png")), QStringLiteral("Screenshot__FARMACIA.png")}};
  EXPECT_EQ(FtpUpload(target, files), QString());
  EXPECT_EQ(ReadAll(server.Folder() + QStringLiteral("/home/relatorios/BugReport__FARMACIA.zip")), ReadAll(zip_));
  EXPECT_EQ(ReadAll(server.Folder() + QStringLiteral("/home/relatorios/Screenshot__FARMACIA.png")), "png");
  target.Address.Password = QStringLiteral("errada");
  const QString refused = FtpUpload(target, files);
  EXPECT_TRUE(refused.startsWith(QStringLiteral("FTP error code: 530 ("))) << refused.toStdString();
  EXPECT_FALSE(refused.contains(QStringLiteral("errada")));
}

TEST_F(Web, AConfiguredProxyCarriesTheUploadButNotToALocalName) {
  LocalServer server(QStringLiteral("delivery/http_server.py"), {});
  LocalServer proxy(QStringLiteral("delivery/forwarding_proxy.py"), {});
  TWebTarget target = Target(QStringLiteral("http://127.0.0.1:%1/enviar").arg(server.Port()));
  target.Proxy = ProxyFor(target.Address.Host, QStringLiteral("127.0.0.1"), proxy.Port());
  target.ProxyUser = QStringLiteral("rede");
  target.ProxyPassword = QStringLiteral("p4ss");
  EXPECT_EQ(HttpUpload(target, {}, Files()), QString());
  EXPECT_EQ(proxy.File(QStringLiteral("carried.log")),
            QStringLiteral("POST http://127.0.0.1:%1/enviar Basic %2\n").arg(server.Port()).arg(QString::fromLatin1(QByteArray("rede:p4ss").toBase64())).toUtf8());
  EXPECT_FALSE(server.File(QStringLiteral("req-1.body")).isEmpty());
  EXPECT_EQ(ProxyFor(QStringLiteral("intranet"), QStringLiteral("127.0.0.1"), proxy.Port()), QString());
  EXPECT_EQ(ProxyFor(QStringLiteral("suporte.example"), QString(), 0), QString());
}

TEST_F(Web, OnlyA2xxAfterTheLastHopIsSentAndOnly307Or308AreFollowedWithTheSameBody) {
  struct Case {
    const char* path;
    QStringList redirects;  // PATH CODE LOCATION, each three
    bool sent;
    QString failureStart;
    QStringList paths;  // every request the server saw
  };
  const Case cases[] = {
      {"/pasta", {"/pasta", "301", "/pasta/"}, false, "HTTP error code: 301 (", {"/pasta"}},
      {"/movido", {"/movido", "302", "/outro"}, false, "HTTP error code: 302 (", {"/movido"}},
      {"/veja", {"/veja", "303", "/outro"}, false, "HTTP error code: 303 (", {"/veja"}},
      {"/velho", {"/velho", "307", "/novo"}, true, "", {"/velho", "/novo"}},
      {"/antigo", {"/antigo", "308", "/novo?lote=2"}, true, "", {"/antigo", "/novo?lote=2"}},
      {"/a", {"/a", "307", "/b", "/b", "308", "/a"}, false, "HTTP error code: 308 (", {"/a", "/b"}},
      {"/e", {"/e", "307", "/sem-destino", "/sem-destino", "300", ""}, false, "HTTP error code: 300 (", {"/e", "/sem-destino"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QStringList arguments;
    for (int i = 0; i < c.redirects.size(); i += 3) arguments << QStringLiteral("--redirect") << c.redirects.mid(i, 3);
    LocalServer server(QStringLiteral("delivery/http_server.py"), arguments);
    const QString failure = HttpUpload(Target(QStringLiteral("http://maria:x@127.0.0.1:%1%2").arg(server.Port()).arg(QLatin1String(c.path))),
                                       {QStringLiteral("VG_OSType=Linux")}, Files());
    EXPECT_EQ(failure.isEmpty(), c.sent) << failure.toStdString();
    EXPECT_EQ(failure.left(c.failureStart.size()), c.failureStart);
    QStringList seen;
    for (int n = 1; !server.File(QStringLiteral("req-%1.json").arg(n)).isEmpty(); ++n) {
      const QJsonObject head = QJsonDocument::fromJson(server.File(QStringLiteral("req-%1.json").arg(n))).object();
      EXPECT_EQ(head[QStringLiteral("method")].toString(), QStringLiteral("POST"));
      EXPECT_EQ(server.File(QStringLiteral("req-%1.body").arg(n)), server.File(QStringLiteral("req-1.body")));
      seen << head[QStringLiteral("path")].toString();
    }
    EXPECT_EQ(seen, c.paths);
  }
}

TEST_F(Web, AnUploadRedirectedByTheServerIsNotSentKeepsTheZipAndTheAddresssQueryArrives) {
  // nginx answers a POST to a folder's address written without its "/" with 301.
  LocalServer server(QStringLiteral("delivery/http_server.py"), {QStringLiteral("--redirect"), QStringLiteral("/relatorios"), QStringLiteral("301"),
                                                                 QStringLiteral("http://127.0.0.1/relatorios/")});
  TVigrunModuleOptions o;
  o.WebDelivery = 1;
  o.WebURL = QStringLiteral("http://127.0.0.1:%1/relatorios?project=tessaly&key=c0d1g0").arg(server.Port());
  o.ShowResultMessage = false;
  o.KeepZipOnFailure = true;
  TSendRequest r;
  r.Report = QStringLiteral("VigrunLog 6.0.21\r\n");
  r.LogFile = work_.filePath(QStringLiteral("logs/tessaly.log"));
  QDir().mkpath(work_.filePath(QStringLiteral("logs")));
  r.Time = QDateTime::currentDateTime();
  EXPECT_FALSE(SendReport(o, r));
  const QJsonObject head = QJsonDocument::fromJson(server.File(QStringLiteral("req-1.json"))).object();
  EXPECT_EQ(head[QStringLiteral("path")].toString(), QStringLiteral("/relatorios?project=tessaly&key=c0d1g0"));
  EXPECT_TRUE(server.File(QStringLiteral("req-2.json")).isEmpty());
  EXPECT_EQ(QDir(work_.filePath(QStringLiteral("logs"))).entryList({QStringLiteral("*.zip")}, QDir::Files).size(), 1);
}

TEST(WebAddress, TheAddresssSchemeWinsAndGivesTheDefaultPortAndTheQueryIsKept) {
  struct Case {
    const char* url;
    const char* schemeWhenNone;
    const char* scheme;
    int port;
  };
  const Case cases[] = {
      {"https://suporte.example/mantis/", "http", "https", 443},
      {"http://suporte.example/mantis/", "https", "http", 80},
      {"suporte.example/mantis/", "https", "https", 443},
      {"suporte.example/mantis/", "http", "http", 80},
      {"suporte.example/relatorios", "ftp", "ftp", 21},
      {"https://suporte.example:8443/mantis/", "http", "https", 8443},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const TWebAddress a = SplitWebAddress(QLatin1String(c.url), 0, QString(), QString(), QLatin1String(c.schemeWhenNone));
    EXPECT_EQ(a.Scheme, QLatin1String(c.scheme));
    EXPECT_EQ(a.Port, c.port);
  }
  EXPECT_EQ(SplitWebAddress(QStringLiteral("http://suporte.example/enviar?project=t%C3%A9ssaly&key=a%2Bb"), 0, QString(), QString()).Query,
            QStringLiteral("project=t%C3%A9ssaly&key=a%2Bb"));
}

TEST(WebAddress, TheOptionsPortUserAndPasswordReplaceTheAddresss) {
  const TWebAddress plain = SplitWebAddress(QStringLiteral("https://ana:x@suporte.example:8443/bugs/novo"), 0, QString(), QString());
  EXPECT_EQ(plain.Scheme, QStringLiteral("https"));
  EXPECT_EQ(plain.User, QStringLiteral("ana"));
  EXPECT_EQ(plain.Password, QStringLiteral("x"));
  EXPECT_EQ(plain.Host, QStringLiteral("suporte.example"));
  EXPECT_EQ(plain.Port, 8443);
  EXPECT_EQ(plain.Path, QStringLiteral("/bugs/novo"));
  const TWebAddress replaced = SplitWebAddress(QStringLiteral("https://ana:x@suporte.example:8443/bugs/novo"), 9000, QStringLiteral("maria"), QStringLiteral("y"));
  EXPECT_EQ(replaced.Port, 9000);
  EXPECT_EQ(replaced.User, QStringLiteral("maria"));
  EXPECT_EQ(replaced.Password, QStringLiteral("y"));
  EXPECT_EQ(SplitWebAddress(QStringLiteral("suporte.example"), 0, QString(), QString()).Path, QStringLiteral("/"));
}

}  // namespace
