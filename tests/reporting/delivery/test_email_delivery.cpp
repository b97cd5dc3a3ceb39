// The report leaves by e-mail to real servers on 127.0.0.1: Debian's aiosmtpd, a DNS server and
// misbehaving SMTP servers written for the tests. What a server stored is read back with Python's
// own e-mail parser and Debian's unzip.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <optional>

#include "delivery/client_socket.h"
#include "delivery/dns_message.h"
#include "delivery/email_delivery.h"
#include "delivery/mail_client.h"
#include "delivery/mime_message.h"
#include "delivery/mx_lookup.h"
#include "delivery/report_sender.h"
#include "delivery/smtp_client.h"
#include "report/log_file.h"
#include "support/local_server.h"
#include "support/log_reading.h"
#include "vigrunlog/VigrunLog.h"

namespace {

// Reads a stored message with Python's e-mail package: its headers, its parts and each
// attachment's decoded bytes written into `folder`.
QJsonObject ParseMessage(const QByteArray& eml, const QString& folder) {
  // The Python script reads the message by path, so the raw bytes go to disk first. A failed open
  // only records a test failure, and the test runs on.
  QFile file(folder + QStringLiteral("/message.eml"));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(eml);
  file.close();
  // Multipart containers are skipped, so `parts` holds only the leaf parts, in walk order. Text
  // parts come back decoded with their charset. An attachment comes back only as a file named by
  // its filename in `folder`, and the test then reads that file.
  const QByteArray json = RunPython(QStringLiteral(R"(
import email, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'))
out = {k: m[k] for k in ('From', 'To', 'Subject', 'Date', 'Message-ID', 'MIME-Version')}
out['boundary'] = m.get_boundary()
out['parts'] = []
for p in m.walk():
    if p.is_multipart():
        continue
    part = {'type': p.get_content_type(), 'name': p.get_filename() or '', 'encoding': p['Content-Transfer-Encoding']}
    if p.get_filename():
        open(sys.argv[2] + '/' + p.get_filename(), 'wb').write(p.get_payload(decode=True))
    else:
        part['text'] = p.get_payload(decode=True).decode(p.get_content_charset() or 'ascii')
    out['parts'].append(part)
print(json.dumps(out))
)"),
                                      {file.fileName(), folder});
  // If the script fails or prints something other than JSON, fromJson gives a null document and
  // object() gives an empty object. Callers then see empty strings and empty arrays, and their
  // checks fail instead of crashing.
  return QJsonDocument::fromJson(json).object();
}

// Debian's unzip: "-Z1" lists the names, "-p" prints an entry.
QByteArray Unzip(const QStringList& arguments, int* code = nullptr) {
  // The wait is bounded at 30 seconds. The exit code and output are read even if unzip did not
  // finish, so a caller comparing against an expected listing sees any failure as a mismatch.
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), arguments);
  unzip.waitForFinished(30000);
  if (code) *code = unzip.exitCode();
  return unzip.readAllStandardOutput();
}

// Keeps the permission bits together with setuid, setgid and sticky (mask 07777). A failed stat
// gives 0, which never equals an expected mode such as 0600.
unsigned UnixMode(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Gives the login name of the real user the process runs as, or an empty string when passwd has no
// entry. The sender-line checks expect this name quoted before a bare address.
QString LoggedOnUser() {
  const passwd* user = ::getpwuid(::getuid());
  return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

// Each test gets a private TMPDIR (`temp_`), which LeftInTemp inspects afterwards, and a separate
// `work_` folder for inputs and for outputs the test keeps. The code under test is expected to put
// its temporary files under TMPDIR.
class Email : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is saved before the switch so that TearDown can restore it. The switch happens
    // in SetUp, before any send asks for a temporary path.
    previousTemp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp_.path().toUtf8());
  }
  void TearDown() override { qputenv("TMPDIR", previousTemp_); }

  // Builds options for a send to the local server on `port`. The message holds a line of a single
  // "." so that dot-stuffing is exercised. The result box is off, so no dialog waits during a
  // test.
  TVigrunModuleOptions Options(int port) const {
    TVigrunModuleOptions o;
    o.MailDelivery = 2;
    o.SMTPHost = QStringLiteral("127.0.0.1");
    o.SMTPPort = port;
    o.MailAddresses = QStringLiteral("suporte@farmacia.example");
    o.SenderAddress = QStringLiteral("vigrun@farmacia.example");
    o.MailSubject = QStringLiteral("Falha no cadastro");
    o.MailMessage = QStringLiteral("Segue o relatório.\r\n.\r\nLinha depois do ponto.");
    o.ShowResultMessage = false;
    return o;
  }
  // Recipients are split at ';', so "a;b" gives two. There is exactly one attachment, the zip,
  // shown under the name BugReport.zip whatever its path.
  TEmail Message(const TVigrunModuleOptions& o, const QString& zip) const {
    TEmail email;
    email.Recipients = o.MailAddresses.split(QLatin1Char(';'));
    email.Subject = o.MailSubject;
    email.Text = o.MailMessage;
    email.Attachments = {{zip, QStringLiteral("BugReport.zip")}};
    return email;
  }
  // A report, as the log holds it, in a log folder of the test's own.
  TSendRequest Request(const QString& logFolder) const {
    // With AddDateTimeToFiles on, the fields of this fixed time, year down to second and run
    // together, become the 14-digit suffix after "__" in the expected file names.
    TSendRequest r;
    r.Report = QStringLiteral("VigrunLog 6.0.21\r\n\r\nApplication:\r\n-----\r\n  1.1 Start Date : hoje\r\n");
    r.LogFile = logFolder + QStringLiteral("/tessaly.log");
    r.Time = QDateTime(QDate(2026, 12, 12), QTime(20, 5, 7));
    return r;
  }
  // Lists the files and folders directly inside `temp_`. Hidden entries are not listed, because
  // QDir::Hidden is not passed. An empty list means the send removed what it made.
  QStringList LeftInTemp() const { return QDir(temp_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

  QTemporaryDir temp_;
  QTemporaryDir work_;
  QByteArray previousTemp_;
};

TEST_F(Email, TheServerStoresOneMessageWhosePartsDecodeBackToTheZip) {
  // No extra options: the server accepts everything. It stores each message as msg-N.eml and its
  // envelope as msg-N.envelope, and the test reads both back.
  LocalServer server(QStringLiteral("delivery/smtp_server.py"), {});
  ASSERT_GT(server.Port(), 0);
  const TVigrunModuleOptions o = Options(server.Port());
  // A zip as the send packs it, with a picture beside it to show the picture's content type.
  // Bytes that do not compress, so that the message is large.
  QByteArray noise(300000, '\0');
  // The fixed seed 7 gives the same bytes on every run. Random bytes barely compress, so the zip
  // stays near 300000 bytes, and base64 (4/3) pushes the message past the 400000 checked below.
  QRandomGenerator generator(7);
  for (char& c : noise) c = static_cast<char>(generator.bounded(256));
  Write(work_.filePath(QStringLiteral("relatorio.txt")), noise);
  const QString zip = work_.filePath(QStringLiteral("BugReport.zip"));
  // One input file is given, so one element is expected back.
  ASSERT_EQ(PackAttachments(o, {work_.filePath(QStringLiteral("relatorio.txt"))}, zip, QDateTime::currentDateTime()).size(), 1);
  // The file is the 8-byte PNG signature followed by 5000 filler bytes. The part is expected to
  // arrive typed image/png.
  Write(work_.filePath(QStringLiteral("Screenshot.png")), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, '\x01'));
  TEmail email = Message(o, zip);
  email.Attachments.push_back({work_.filePath(QStringLiteral("Screenshot.png")), QStringLiteral("Screenshot.png")});
  std::vector<int> statuses;
  qint64 lastSent = 0, total = 0;
  // The status callback collects every code in order. The progress callback keeps only the latest
  // pair, so lastSent == total after the send means progress was reported up to the last byte.
  ASSERT_TRUE(SendBySmtp(o, email, [&](int s) { statuses.push_back(s); }, [&](qint64 sent, qint64 all) { lastSent = sent; total = all; }));
  // These are the codes of a send to a configured host. The direct-exchanger test expects the same
  // codes after two more.
  EXPECT_EQ(statuses, (std::vector<int>{114, 115, 116, 117, 118, 119}));
  EXPECT_GT(total, 400000);
  EXPECT_EQ(lastSent, total);

  const QByteArray eml = server.File(QStringLiteral("msg-1.eml"));
  ASSERT_FALSE(eml.isEmpty());
  // No msg-2 exists, so one send produced one stored message.
  EXPECT_TRUE(server.File(QStringLiteral("msg-2.eml")).isEmpty());
  // The envelope sender is the bare configured address, not the display form that From carries.
  EXPECT_EQ(server.File(QStringLiteral("msg-1.envelope")), "vigrun@farmacia.example\nsuporte@farmacia.example\n");
  QDir().mkpath(work_.path() + QStringLiteral("/decoded"));
  const QJsonObject parsed = ParseMessage(eml, work_.path() + QStringLiteral("/decoded"));
  EXPECT_EQ(parsed[QStringLiteral("From")].toString(), QStringLiteral("\"%1\" <vigrun@farmacia.example>").arg(LoggedOnUser()));
  EXPECT_EQ(parsed[QStringLiteral("To")].toString(), QStringLiteral("<suporte@farmacia.example>"));
  EXPECT_EQ(parsed[QStringLiteral("Subject")].toString(), QStringLiteral("Falha no cadastro"));
  EXPECT_EQ(parsed[QStringLiteral("MIME-Version")].toString(), QStringLiteral("1.0"));
  // The boundary is the fixed constant kMimeBoundary, not one generated per message.
  EXPECT_EQ(parsed[QStringLiteral("boundary")].toString(), QLatin1String(kMimeBoundary));
  const QJsonArray parts = parsed[QStringLiteral("parts")].toArray();
  // The three leaf parts are the text, the zip and the picture, in the order they were attached.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0][QStringLiteral("type")].toString(), QStringLiteral("text/plain"));
  // The line of a single "." in the text arrives whole: it did not end the data early.
  EXPECT_TRUE(parts[0][QStringLiteral("text")].toString().remove(QLatin1Char('\r')).contains(QStringLiteral("\n.\nLinha depois do ponto.")));
  EXPECT_EQ(parts[1][QStringLiteral("type")].toString(), QStringLiteral("application/octet-stream"));
  EXPECT_EQ(parts[1][QStringLiteral("name")].toString(), QStringLiteral("BugReport.zip"));
  // The decoded attachment files are compared byte for byte below, so base64 must round-trip
  // exactly.
  EXPECT_EQ(parts[1][QStringLiteral("encoding")].toString(), QStringLiteral("base64"));
  EXPECT_EQ(parts[2][QStringLiteral("type")].toString(), QStringLiteral("image/png"));
  EXPECT_EQ(ReadAll(work_.path() + QStringLiteral("/decoded/BugReport.zip")), ReadAll(zip));
  EXPECT_EQ(ReadAll(work_.path() + QStringLiteral("/decoded/Screenshot.png")), ReadAll(work_.filePath(QStringLiteral("Screenshot.png"))));
  // Base64 in lines of 80 characters.
  int longest = 0;
  // trimmed() drops the trailing "\r", so lengths count content only. A longest line of exactly 80
  // over the whole message, headers included, shows that base64 fills its lines to 80 and that no
  // other line is longer.
  for (const QByteArray& line : eml.split('\n')) longest = std::max(longest, static_cast<int>(line.trimmed().size()));
  EXPECT_EQ(longest, 80);
}

TEST_F(Email, AuthLoginCarriesTheUserAndPasswordAndA502AnswerLetsTheSessionGoOn) {
  // The same send runs twice, once with AUTH LOGIN accepted and once answered 502. In both runs
  // the message must still be stored.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "AUTH LOGIN answered 502" : "AUTH LOGIN accepted");
    LocalServer server(QStringLiteral("delivery/smtp_server.py"), refused ? QStringList{QStringLiteral("--auth-502")} : QStringList{});
    TVigrunModuleOptions o = Options(server.Port());
    o.SMTPUser = QStringLiteral("maria");
    o.SMTPPassword = QStringLiteral("s3nh@forte");
    // The attachment's content does not matter here, so three bytes are enough.
    Write(work_.filePath(QStringLiteral("BugReport.zip")), "zip");
    ASSERT_TRUE(SendBySmtp(o, Message(o, work_.filePath(QStringLiteral("BugReport.zip"))), {}, {}));
    // received.log holds the raw lines the server read, so the commands are matched framed by
    // CRLF.
    const QByteArray received = server.File(QStringLiteral("received.log"));
    EXPECT_TRUE(received.contains("EHLO ")) << received.left(300).constData();
    EXPECT_TRUE(received.contains("\r\nRSET\r\n"));
    EXPECT_TRUE(received.contains("\r\nAUTH LOGIN\r\n"));
    // AUTH LOGIN carries the user and the password each on its own base64 line.
    EXPECT_TRUE(received.contains("\r\n" + QByteArray("maria").toBase64() + "\r\n"));
    EXPECT_TRUE(received.contains("\r\n" + QByteArray("s3nh@forte").toBase64() + "\r\n"));
    if (!refused) {
      // The decoded credentials are recorded only when the server accepted the login.
      EXPECT_EQ(server.File(QStringLiteral("auth.log")), "LOGIN maria s3nh@forte\n");
    }
    EXPECT_FALSE(server.File(QStringLiteral("msg-1.eml")).isEmpty());
  }
}

TEST_F(Email, TheStepSucceedsWhenAnyRecipientTookTheMessage) {
  // "--refuse ninguem" makes the server turn that recipient away; the answer is expected to be
  // "550 no such user".
  LocalServer server(QStringLiteral("delivery/smtp_server.py"), {QStringLiteral("--refuse"), QStringLiteral("ninguem")});
  TVigrunModuleOptions o = Options(server.Port());
  o.MailAddresses = QStringLiteral("ninguem@farmacia.example;suporte@farmacia.example");
  Write(work_.filePath(QStringLiteral("BugReport.zip")), "zip");
  // One recipient is refused and one accepted, and the send still counts as done. The envelope
  // lists only the accepted recipient.
  EXPECT_TRUE(SendBySmtp(o, Message(o, work_.filePath(QStringLiteral("BugReport.zip"))), {}, {}));
  EXPECT_EQ(server.File(QStringLiteral("msg-1.envelope")), "vigrun@farmacia.example\nsuporte@farmacia.example\n");
  o.MailAddresses = QStringLiteral("ninguem@farmacia.example");
  try {
    // With only the refused recipient, the send must throw, and the exception text must carry the
    // server's answer.
    SendBySmtp(o, Message(o, work_.filePath(QStringLiteral("BugReport.zip"))), {}, {});
    ADD_FAILURE() << "a refused recipient was taken for sent";
  } catch (const EVigrunSocketError& e) {
    EXPECT_TRUE(e.Text().contains(QStringLiteral("550 no such user"))) << e.Text().toStdString();
  }
}

TEST_F(Email, EachRefusedSessionEndsWithQuitAndWhenAllAreRefusedEachRecipientsAnswerIsGiven) {
  // Two recipients are refused with different codes, the second answered as a full mailbox.
  LocalServer server(QStringLiteral("delivery/smtp_server.py"),
                     {QStringLiteral("--refuse"), QStringLiteral("ninguem"), QStringLiteral("--full"), QStringLiteral("cheio")});
  TVigrunModuleOptions o = Options(server.Port());
  o.MailAddresses = QStringLiteral("ninguem@farmacia.example;cheio@farmacia.example");
  Write(work_.filePath(QStringLiteral("BugReport.zip")), "zip");
  QString failure;
  try {
    SendBySmtp(o, Message(o, work_.filePath(QStringLiteral("BugReport.zip"))), {}, {});
    ADD_FAILURE() << "refused recipients were taken for sent";
  } catch (const EVigrunSocketError& e) {
    failure = e.Text();
  }
  // The failure lists each recipient with its server answer, in configured order, each line ended
  // by CRLF. startsWith leaves room for more text after them.
  EXPECT_TRUE(failure.startsWith(QStringLiteral("ninguem@farmacia.example: 550 no such user\r\ncheio@farmacia.example: 452 4.2.2 mailbox full\r\n")))
      << failure.toStdString();
  // The server reads the goodbye after the client has gone on: wait for it, within a bound.
  QElapsedTimer clock;
  clock.start();
  while (server.File(QStringLiteral("received.log")).count("QUIT\r\n") < 2 && clock.elapsed() < 10000) QThread::msleep(20);
  const QByteArray received = server.File(QStringLiteral("received.log"));
  EXPECT_EQ(received.count("QUIT\r\n"), 2) << received.toStdString();
  // Two QUITs for two refused recipients and no DATA at all: nothing is sent once no recipient was
  // accepted.
  EXPECT_EQ(received.count("DATA\r\n"), 0);
}

TEST_F(Email, PortugueseHeadersAndTextArriveReadableWithShortLinesAndTheDateCarriesAHalfHourOffset) {
  LocalServer server(QStringLiteral("delivery/smtp_server.py"), {});
  TVigrunModuleOptions o = Options(server.Port());
  // The display name has accents, so it must be encoded in the header. It must decode back to the
  // same name, without the quotes.
  o.SenderAddress = QStringLiteral("\"Farmácia São João\" <vigrun@farmacia.example>");
  // A long accented subject forces encoded words and folding. It must decode back exactly.
  o.MailSubject = QStringLiteral("Falha no cadastro de preço: ação não concluída, código único de verificação");
  // A whole log in the body, as with all the logs in it: one of its lines far beyond 998 characters.
  const QString longLine = QStringLiteral("Pilha: ") + QStringLiteral("função_média=1; ").repeated(400);
  // The text ends in a space, which quoted-printable must carry through. The decoded text is
  // expected back with one CRLF added at the end.
  o.MailMessage = QStringLiteral("Segue o relatório da farmácia.\r\n") + longLine + QStringLiteral("\r\nÚltima linha com espaço ");
  Write(work_.filePath(QStringLiteral("Relatório.zip")), "zip");
  TEmail email = Message(o, work_.filePath(QStringLiteral("Relatório.zip")));
  // The attachment's display name has accents and a space, and it must come back as the part's
  // filename.
  email.Attachments = {{work_.filePath(QStringLiteral("Relatório.zip")), QStringLiteral("Relatório de preços.zip")}};
  const QByteArray previousZone = qgetenv("TZ");
  // This zone has a fixed +05:30 offset, so the Date header must carry 330 minutes. tzset() makes
  // the C library reread TZ.
  qputenv("TZ", "Asia/Kolkata");
  tzset();
  const bool sent = SendBySmtp(o, email, {}, {});
  // The zone is restored before any assertion, so a failed check cannot leave it changed for later
  // tests.
  qputenv("TZ", previousZone);
  // qputenv with an empty value would leave TZ set but empty. When it had no value before, it is
  // removed instead.
  if (previousZone.isEmpty()) qunsetenv("TZ");
  tzset();
  ASSERT_TRUE(sent);
  const QByteArray eml = server.File(QStringLiteral("msg-1.eml"));
  QFile file(work_.filePath(QStringLiteral("message.eml")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(eml);
  file.close();
  // The script decodes the headers, reads the Date offset in minutes, measures the longest
  // CRLF-separated line of the raw bytes, and looks for any byte above 127.
  const QJsonObject m = QJsonDocument::fromJson(RunPython(QStringLiteral(R"(
import email, email.header, email.utils, json, sys
raw = open(sys.argv[1], 'rb').read()
m = email.message_from_bytes(raw)
text = next(p for p in m.walk() if p.get_content_type() == 'text/plain')
out = {'subject': str(email.header.make_header(email.header.decode_header(m['Subject']))),
       'from': str(email.header.make_header(email.header.decode_header(m['From']))),
       'offset': email.utils.parsedate_to_datetime(m['Date']).utcoffset().total_seconds() / 60,
       'charset': text.get_content_charset(), 'encoding': text['Content-Transfer-Encoding'],
       'text': text.get_payload(decode=True).decode(text.get_content_charset()),
       'file': [p.get_filename() for p in m.walk() if p.get_filename()][0],
       'longest': max(len(l) for l in raw.split(b'\r\n')),
       'eight_bit': any(b > 127 for b in raw)}
print(json.dumps(out))
)"),
                                                              {file.fileName()}))
                            .object();
  EXPECT_EQ(m[QStringLiteral("subject")].toString(), o.MailSubject);
  EXPECT_EQ(m[QStringLiteral("from")].toString(), QStringLiteral("Farmácia São João <vigrun@farmacia.example>"));
  EXPECT_EQ(m[QStringLiteral("offset")].toInt(), 330);
  // The expected encoding is windows-1252 with quoted-printable. That keeps every byte below 128
  // (eight_bit false) and lets the 6407-character line be broken into short lines.
  EXPECT_EQ(m[QStringLiteral("charset")].toString(), QStringLiteral("windows-1252"));
  EXPECT_EQ(m[QStringLiteral("encoding")].toString(), QStringLiteral("quoted-printable"));
  EXPECT_EQ(m[QStringLiteral("text")].toString(), o.MailMessage + QStringLiteral("\r\n"));
  EXPECT_EQ(m[QStringLiteral("file")].toString(), QStringLiteral("Relatório de preços.zip"));
  // Even with the long log line, no raw line may reach the 998-character SMTP limit.
  EXPECT_LT(m[QStringLiteral("longest")].toInt(), 998);
  EXPECT_FALSE(m[QStringLiteral("eight_bit")].toBool());
}

TEST_F(Email, AccentedNamesInTheZipAreMarkedUtf8AndUnzipListsThemRight) {
  // Port 0 starts no server, because only the packing is tested.
  TVigrunModuleOptions o = Options(0);
  o.AttachedFiles.clear();
  Write(work_.filePath(QStringLiteral("Observação.txt")), "nota");
  Write(work_.filePath(QStringLiteral("plain.txt")), "texto");
  const QString zip = work_.filePath(QStringLiteral("BugReport.zip"));
  ASSERT_EQ(PackAttachments(o, {work_.filePath(QStringLiteral("Observação.txt")), work_.filePath(QStringLiteral("plain.txt"))}, zip,
                            QDateTime::currentDateTime())
                .size(),
            2);
  // Each local header's general-purpose flag: bit 11 only on the name that needs it.
  const QByteArray bytes = ReadAll(zip);
  std::vector<bool> marked;
  // Each local file header starts with PK\3\4, and its general-purpose flag is little-endian at
  // offsets 6 and 7. Bit 11, the UTF-8 name flag, is therefore 0x08 in byte 7.
  for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
    marked.push_back((static_cast<unsigned char>(bytes[at + 7]) & 0x08) != 0);
  // Entries keep the given order: the accented name is marked and the plain one is not.
  EXPECT_EQ(marked, (std::vector<bool>{true, false}));
  QProcess unzip;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Forces a UTF-8 locale so that unzip prints the names as UTF-8 whatever the runner's locale is.
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  unzip.setProcessEnvironment(environment);
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), zip});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
  EXPECT_TRUE(listing.contains(QStringLiteral("Observação.txt"))) << listing.toStdString();
  EXPECT_TRUE(listing.contains(QStringLiteral("plain.txt")));
}

TEST(SenderLine, ABareAddressGetsTheUserNameAndTheEnvelopeIsTheAddress) {
  const struct {
    const char* configured;
    const char* line;
    const char* envelope;
  } cases[] = {{"vigrun@farmacia.example", "\"maria\" <vigrun@farmacia.example>", "vigrun@farmacia.example"},
               {"\"Suporte\" <s@farmacia.example>", "\"Suporte\" <s@farmacia.example>", "s@farmacia.example"},
               {"<s@farmacia.example>", "<s@farmacia.example>", "<s@farmacia.example>"}};
  // There are three cases. A bare address gets the user name quoted in front, and its envelope is
  // the address. A named form is kept, and its envelope is the address inside it. A bracketed
  // address without a name is kept as is, and its envelope keeps the brackets.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    const QString line = SenderLine(QString::fromUtf8(c.configured), QStringLiteral("maria"));
    EXPECT_EQ(line, QString::fromUtf8(c.line));
    EXPECT_EQ(EnvelopeAddress(line), QString::fromUtf8(c.envelope));
  }
}

TEST_F(Email, ASentReportLeavesNothingBehindAndItsZipHoldsTheReportUnderItsDecoratedName) {
  LocalServer server(QStringLiteral("delivery/smtp_server.py"), {});
  TVigrunModuleOptions o = Options(server.Port());
  // The date suffix, a zip password and two configured attachments, one of them missing, are set
  // together. The missing one is expected to be left out of the zip silently.
  o.AddDateTimeToFiles = true;
  o.ZipPassword = QStringLiteral("segredo");
  Write(work_.filePath(QStringLiteral("extra.txt")), "anexo configurado");
  o.AttachedFiles = work_.filePath(QStringLiteral("extra.txt")) + QStringLiteral(";") + work_.filePath(QStringLiteral("missing.txt"));
  const TSendRequest r = Request(work_.path());
  ASSERT_TRUE(SendReport(o, r));
  EXPECT_EQ(LeftInTemp(), QStringList());
  QDir().mkpath(work_.path() + QStringLiteral("/decoded"));
  const QJsonObject parsed = ParseMessage(server.File(QStringLiteral("msg-1.eml")), work_.path() + QStringLiteral("/decoded"));
  const QJsonArray parts = parsed[QStringLiteral("parts")].toArray();
  // The message holds only the text and the zip.
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[1][QStringLiteral("name")].toString(), QStringLiteral("BugReport__20261212200507.zip"));
  const QString zip = work_.path() + QStringLiteral("/decoded/BugReport__20261212200507.zip");
  // The configured attachments come first and the log last. Each name takes the suffix before its
  // extension.
  EXPECT_EQ(Unzip({QStringLiteral("-Z1"), zip}), "extra__20261212200507.txt\ntessaly__20261212200507.log\n");
  // The log entry holds the report followed by kLogSeparator, compared as Latin-1.
  EXPECT_EQ(Unzip({QStringLiteral("-P"), QStringLiteral("segredo"), QStringLiteral("-p"), zip, QStringLiteral("tessaly__20261212200507.log")}),
            (r.Report + QLatin1String(kLogSeparator)).toLatin1());
  int code = 0;
  // With a wrong password unzip exits non-zero, which shows the entries are encrypted.
  Unzip({QStringLiteral("-P"), QStringLiteral("errada"), QStringLiteral("-p"), zip, QStringLiteral("extra__20261212200507.txt")}, &code);
  EXPECT_NE(code, 0);
}

TEST_F(Email, TheEventsFrameTheStepAddFilesAndARetryAfterAFailureSendsAgain) {
  LocalServer server(QStringLiteral("delivery/smtp_server.py"), {});
  int closed = 0;
  {
    LocalServer gone(QStringLiteral("delivery/smtp_server.py"), {});
    closed = gone.Port();
  }
  TVigrunModuleOptions o = Options(closed);
  Write(work_.filePath(QStringLiteral("pedido.txt")), "arquivo do evento");
  std::vector<int> actions;
  // Records each notified action number, in order.
  VigrunLogHandlers().ExceptionActionNotify = [&](TVigrunExceptionRecord&, int action, bool&) { actions.push_back(action); };
  VigrunLogHandlers().AttachedFilesRequest = [&](TVigrunExceptionRecord&, QStringList& files) { files << work_.filePath(QStringLiteral("pedido.txt")); };
  // The first attempt finds no server; the handler names the right one and asks for the step again.
  VigrunLogHandlers().ExceptionErrorNotify = [&](TVigrunExceptionRecord&, int action, bool& retry) {
    // Reacts only to action 5, and only while the port is still the closed one. After the switch
    // it returns at once, so the step is retried a single time.
    if (action != 5 || o.SMTPPort == server.Port()) return;
    o.SMTPPort = server.Port();
    retry = true;
  };
  const bool sent = SendReport(o, Request(work_.path()));
  // The handlers are cleared before the checks, so a failed expectation cannot leave them bound to
  // this test's locals.
  VigrunLogHandlers() = {};
  EXPECT_TRUE(sent);
  // The retry shows as a repeated notification in the recorded sequence.
  EXPECT_EQ(actions, (std::vector<int>{4, 4, 5}));
  QDir().mkpath(work_.path() + QStringLiteral("/decoded"));
  ParseMessage(server.File(QStringLiteral("msg-1.eml")), work_.path() + QStringLiteral("/decoded"));
  // The report log comes first, then the file the handler added.
  EXPECT_EQ(Unzip({QStringLiteral("-Z1"), work_.path() + QStringLiteral("/decoded/BugReport.zip")}), "tessaly.log\npedido.txt\n");
}

TEST_F(Email, AFailedSendKeepsTheTenNewestZipsInTheLogFolderAndLeavesNothingInTheTemporaryFolder) {
  // Same trick as above: the port of a stopped server, so the send fails.
  int port = 0;
  {
    LocalServer gone(QStringLiteral("delivery/smtp_server.py"), {});
    port = gone.Port();
  }
  TVigrunModuleOptions o = Options(port);
  o.AddDateTimeToFiles = true;
  // Eleven old zips get suffixes "00" to "10". With the new one that makes twelve. Keeping ten
  // removes "00" and "01", which is why "…02" is first below.
  for (int i = 0; i < 11; ++i) Write(work_.filePath(QStringLiteral("BugReport__202512%1.zip").arg(i, 2, 10, QLatin1Char('0'))), "old");
  int copies = 0;
  TSendRequest r = Request(work_.path());
  // With CopyReportOnFailure on, the copy callback must run exactly once for the failed send.
  r.CopyReport = [&copies] { ++copies; };
  o.CopyReportOnFailure = true;
  EXPECT_FALSE(SendReport(o, r));
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(LeftInTemp(), QStringList());
  // Sorted by name, which here is also oldest to newest, since the suffixes grow with age.
  const QStringList kept = QDir(work_.path()).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
  ASSERT_EQ(kept.size(), 10);
  EXPECT_EQ(kept.first(), QStringLiteral("BugReport__20251202.zip"));
  EXPECT_EQ(kept.last(), QStringLiteral("BugReport__20261212200507.zip"));
  EXPECT_FALSE(Unzip({QStringLiteral("-Z1"), work_.filePath(kept.last())}).isEmpty());
  // The kept zip holds the whole report: its owner's only.
  EXPECT_EQ(UnixMode(work_.filePath(kept.last())), 0600u);
}

TEST_F(Email, MisbehavingServersGiveAClearFailureWithinTheTimeOutsAndNeverThePassword) {
  // Each mode makes the hostile server fail in its own way, and each must end in an exception.
  for (const char* mode : {"stall", "close-data", "long-line", "out-of-order", "refuse-auth"}) {
    SCOPED_TRACE(mode);
    LocalServer server(QStringLiteral("delivery/hostile_smtp.py"), {QString::fromLatin1(mode)}, false);
    TVigrunModuleOptions o = Options(server.Port());
    o.SMTPUser = QStringLiteral("maria");
    o.SMTPPassword = QStringLiteral("s3nh@forte");
    Write(work_.filePath(QStringLiteral("BugReport.zip")), QByteArray(200000, 'z'));
    try {
      // The fifth argument is the limit that the stalling server must run into.
      SendBySmtp(o, Message(o, work_.filePath(QStringLiteral("BugReport.zip"))), {}, {}, 2000);
      ADD_FAILURE() << "the send was taken for done";
    } catch (const EVigrunSocketError& e) {
      const QString text = e.Text();
      // The text is capped, so a very long server answer is cut; the long-line case must then end
      // with "...".
      EXPECT_LE(text.size(), 1027);
      EXPECT_FALSE(text.contains(QStringLiteral("s3nh@forte")));
      // The password may appear neither plainly nor as the base64 line that AUTH LOGIN sends.
      EXPECT_FALSE(text.contains(QString::fromLatin1(QByteArray("s3nh@forte").toBase64())));
      const QByteArray m(mode);
      if (m == "long-line") {
        EXPECT_TRUE(text.endsWith(QStringLiteral("..."))) << text.left(200).toStdString();
      } else if (m == "stall") {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Socket timeout."))) << text.left(200).toStdString();
      } else if (m == "refuse-auth") {
        // When authentication is refused, the text shows the password masked with six asterisks.
        EXPECT_TRUE(text.contains(QStringLiteral("******"))) << text.toStdString();
      }
    }
  }
}

QByteArray Answer(const char* hex) { return QByteArray::fromHex(hex); }

TEST(MxAnswer, NamesAreFollowedThroughPointersAndDamagedAnswersGiveNothing) {
  // Header "AA", a response, one question (farmacia.test MX IN), one answer.
  const QByteArray head = Answer("414181800001000100000000" "086661726d61636961047465737400000f0001");
  const struct {
    const char* name;
    QByteArray answer;
    const char* host;
  } cases[] = {
      {"plain name", head + Answer("c00c000f000100000e10000d000a046d61696c046d61696c00"), "mail.mail"},
      {"pointer to the question", head + Answer("c00c000f000100000e100007000a026d78c00c"), "mx.farmacia.test"},
      {"a pointer loop", head + Answer("c00c000f000100000e100004000ac02b"), ""},
      {"a pointer past the end", head + Answer("c00c000f000100000e100004000ac0ff"), ""},
      {"truncated record", head + Answer("c00c000f000100000e10000f000a04"), ""},
      {"another identifier", Answer("4142") + head.mid(2) + Answer("c00c000f000100000e100007000a026d78c00c"), ""},
      {"no answer record", Answer("414181800001000000000000" "086661726d61636961047465737400000f0001"), ""},
  };
  // MxAnswerHost must follow compression pointers to the full name. For a loop, an out-of-range
  // pointer, a truncated record, a different identifier or no answer record at all, it must return
  // an empty string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MxAnswerHost(c.answer), QString::fromLatin1(c.host));
  }
  // The query is pinned byte for byte. Its first two bytes match `head`, which is why the "another
  // identifier" case, which changes them, is rejected.
  EXPECT_EQ(MxQuery(QStringLiteral("farmacia.test")).toHex(), QByteArray("414101000001000000000000086661726d61636961047465737400000f0001"));
}

TEST(MxLookup, TheFirstServerThatAnswersGivesTheExchangerAndNoneGivesTheError) {
  // "mx.farmacia.test" goes out as "mx" and a pointer to the question's name.
  LocalServer dns(QStringLiteral("delivery/dns_server.py"), {QStringLiteral("--exchange"), QStringLiteral("mx.farmacia.test")});
  // The port of a stopped DNS server. The first server in the list never answers, so the lookup
  // must move on to the second.
  int closed = 0;
  {
    LocalServer gone(QStringLiteral("delivery/dns_server.py"), {});
    closed = gone.Port();
  }
  const QStringList servers{QStringLiteral("127.0.0.1:%1").arg(closed), QStringLiteral("127.0.0.1:%1").arg(dns.Port())};
  EXPECT_EQ(LookupMx(QStringLiteral("farmacia.test"), servers, 600), QStringLiteral("mx.farmacia.test"));
  // The logged query must start with the same bytes that MxQuery builds.
  EXPECT_TRUE(dns.File(QStringLiteral("queries.log")).startsWith("4141010000010000000000000866"));
  // A server that reads queries but never answers. The lookup must give up with the error text
  // after three tries.
  LocalServer silent(QStringLiteral("delivery/dns_server.py"), {QStringLiteral("--silent")});
  try {
    LookupMx(QStringLiteral("farmacia.test"), {QStringLiteral("127.0.0.1:%1").arg(silent.Port())}, 600);
    ADD_FAILURE() << "an exchanger was found without an answer";
  } catch (const EVigrunSocketError& e) {
    EXPECT_EQ(e.Text(), QStringLiteral("Cannot resolve the \"farmacia.test\" MX record."));
  }
  // Three tries.
  EXPECT_EQ(silent.File(QStringLiteral("queries.log")).count('\n'), 3);
}

// Whether a server of this test may listen on `port` of 127.0.0.1.
bool LoopbackPortFree(quint16 port) {
  // Returns false when no socket can be made. SO_REUSEADDR lets a port left in TIME_WAIT count as
  // free. The socket is closed right away, so the server must bind afterwards.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  const int yes = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return bound;
}

TEST_F(Email, StraightToTheRecipientsMailExchangerFoundByTheOwnLookup) {
  // Skipped unless the process runs as root, since port 25 needs it.
  if (::geteuid() != 0) GTEST_SKIP() << "the mail exchanger listens on port 25, which needs root";
  if (!LoopbackPortFree(25)) GTEST_SKIP() << "port 25 of 127.0.0.1 is taken (a mail server of this machine)";
  // Recipients at "localhost", whose exchanger is "localhost" too: a name the answer compresses
  // into a pointer to the question, and that the system resolves without asking any server.
  LocalServer dns(QStringLiteral("delivery/dns_server.py"), {QStringLiteral("--exchange"), QStringLiteral("localhost")});
  // "--port 25" forces the exchanger onto the standard SMTP port. The check below confirms that it
  // got the port.
  LocalServer exchanger(QStringLiteral("delivery/smtp_server.py"), {QStringLiteral("--port"), QStringLiteral("25")});
  ASSERT_EQ(exchanger.Port(), 25);
  TVigrunModuleOptions o = Options(0);
  // No host is configured. The exchanger must come from the MX lookup against the test's DNS
  // server only, with the public server cleared.
  o.MailDelivery = 3;
  o.SMTPHost.clear();
  o.MailAddresses = QStringLiteral("suporte@localhost");
  o.DNSServers = QStringLiteral("127.0.0.1:%1").arg(dns.Port());
  o.PublicDNSServer.clear();
  // An empty resolver file is named in VIGRUNLOG_RESOLV_CONF, so no name server from the machine's
  // own settings takes part.
  Write(work_.filePath(QStringLiteral("resolv.conf")), "");
  qputenv("VIGRUNLOG_RESOLV_CONF", work_.filePath(QStringLiteral("resolv.conf")).toUtf8());
  Write(work_.filePath(QStringLiteral("BugReport.zip")), "zip");
  std::vector<int> statuses;
  EXPECT_TRUE(SendBySmtp(o, Message(o, work_.filePath(QStringLiteral("BugReport.zip"))), [&](int s) { statuses.push_back(s); }, {}));
  qunsetenv("VIGRUNLOG_RESOLV_CONF");
  // The first two codes come from the lookup phase. The six after them match the configured-host
  // send.
  EXPECT_EQ(statuses, (std::vector<int>{112, 113, 114, 115, 116, 117, 118, 119}));
  EXPECT_FALSE(exchanger.File(QStringLiteral("msg-1.eml")).isEmpty());
}

}  // namespace

namespace {

TEST(EmailFromAProgram, TheClassicDialogsSendReachesTheServerInlineOrInASendThread) {
  // The same run happens twice, inline and with the send in a background thread.
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "in a send thread" : "inline");
    LocalServer server(QStringLiteral("delivery/smtp_server.py"), {});
    FailingProgram program(QStringLiteral("vigrun_classic"));
    program.Environment().insert(QStringLiteral("VIGRUN_TEST_SMTP_PORT"), QString::number(server.Port()));
    if (background) program.Environment().insert(QStringLiteral("VIGRUN_TEST_SEND_IN_BACKGROUND"), QStringLiteral("1"));
    QTemporaryDir temp;
    // Each run gets its own temporary folder, which must be empty when the program ends.
    program.Environment().insert(QStringLiteral("TMPDIR"), temp.path());
    const ProgramRun run = program.Run({QStringLiteral("mail")});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // "continued" on standard error shows the program went on after the send.
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("continued")));
    // Inline, the failing thread tells the result before the program goes on.
    if (!background) {
      EXPECT_TRUE(run.Errors.contains(QStringLiteral("box: Information.|The message was sent successfully."))) << run.Errors.toStdString();
    }
    // The zip in the message holds the report as the log has it, with the address the user gave.
    QTemporaryDir decoded;
    const QJsonObject parsed = ParseMessage(server.File(QStringLiteral("msg-1.eml")), decoded.path());
    ASSERT_EQ(parsed[QStringLiteral("parts")].toArray().size(), 2);
    const QString zip = decoded.filePath(QStringLiteral("BugReport.zip"));
    // The log inside the zip must carry the address the user gave and the program's own line.
    const QByteArray log = Unzip({QStringLiteral("-p"), zip, QStringLiteral("vigrun_classic.log")});
    EXPECT_TRUE(log.contains("maria@farmacia.example"));
    EXPECT_TRUE(log.contains("failure sent by mail"));
    // The screen as it was, before the dialog, travels beside the report.
    EXPECT_EQ(Unzip({QStringLiteral("-Z1"), zip}), "vigrun_classic.log\nScreenshot.png\n");
    EXPECT_TRUE(Unzip({QStringLiteral("-p"), zip, QStringLiteral("Screenshot.png")}).startsWith("\x89PNG"));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
  }
}

// A second real user of the machine, made once for the tests; none without root.
std::optional<uid_t> SecondUser() {
  const char* name = "vigrunteste";
  // Making a user needs root, so there is nothing to do otherwise.
  if (::getuid() != 0) return std::nullopt;
  // useradd runs only when the user is missing, so later runs reuse it. Its result is not checked:
  // the lookup below decides.
  if (!::getpwnam(name))
    QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                                  QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(name)});
  const passwd* user = ::getpwnam(name);
  if (!user) return std::nullopt;
  return user->pw_uid;
}

TEST(EmailFromAProgram, TwoUsersSendingAtOnceShareNoTemporaryFileAndBothReportsArrive) {
  const std::optional<uid_t> other = SecondUser();
  if (!other) GTEST_SKIP() << "a second real user needs root";
  const passwd* user = ::getpwuid(*other);
  const gid_t group = user->pw_gid;
  LocalServer server(QStringLiteral("delivery/smtp_server.py"), {});
  // One temporary folder for both, as /tmp is: everyone may write, nobody may remove another's files.
  QTemporaryDir shared, signals_;
  ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(signals_.path()).constData(), 0755), 0);
  const QString go = signals_.filePath(QStringLiteral("go"));
  std::vector<std::unique_ptr<FailingProgram>> programs;
  std::vector<std::unique_ptr<QProcess>> running;
  for (const bool second : {false, true}) {
    auto program = std::make_unique<FailingProgram>(QStringLiteral("vigrun_classic"));
    QProcessEnvironment& e = program->Environment();
    e.insert(QStringLiteral("VIGRUN_TEST_SMTP_PORT"), QString::number(server.Port()));
    // Each program prints "holding" and waits until this file exists. Both therefore have their
    // temporary files in place at the same moment.
    e.insert(QStringLiteral("VIGRUN_TEST_HOLD_SEND"), go);
    e.insert(QStringLiteral("TMPDIR"), shared.path());
    // Each program gets its own runtime folder, owned by the user it runs as.
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), program->Folder());
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(e);
    process->setReadChannel(QProcess::StandardError);
    if (second) {
      // The second program's folder is given to the other user before runuser starts the program
      // as that user.
      ASSERT_EQ(::chown(QFile::encodeName(program->Folder()).constData(), *other, group), 0);
      process->start(QStringLiteral("runuser"), {QStringLiteral("-u"), QString::fromLocal8Bit(user->pw_name), QStringLiteral("--"),
                                                 program->Program(), QStringLiteral("mail")});
    } else {
      process->start(program->Program(), {QStringLiteral("mail")});
    }
    ASSERT_TRUE(process->waitForStarted());
    programs.push_back(std::move(program));
    running.push_back(std::move(process));
  }
  // Both sends under way at once, each with its temporary files written.
  std::vector<QByteArray> told(2);
  // Reads standard error in rounds of up to one second until "holding" appears. It fails if the
  // program has stopped before that.
  for (int i = 0; i < 2; ++i)
    while (!told[i].contains("holding\n")) {
      ASSERT_EQ(running[i]->state(), QProcess::Running) << told[i].toStdString();
      running[i]->waitForReadyRead(1000);
      told[i] += running[i]->readAllStandardError();
    }
  // Creating the go file releases both programs at once.
  QFile(go).open(QIODevice::WriteOnly);
  for (auto& p : running) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0);
  }
  // Each send's files sit in one folder of its own, owner-only, and hold nothing of the other's.
  QStringList folders;
  for (int i = 0; i < 2; ++i) {
    const uid_t owner = i == 0 ? ::getuid() : *other;
    QString folder;
    // Each line "temporary <path> <mode> <uid>" reports an entry the program saw, including
    // entries of the other program.
    for (const QByteArray& line : told[i].split('\n')) {
      if (!line.startsWith("temporary ")) continue;
      const QList<QByteArray> parts = line.split(' ');
      ASSERT_EQ(parts.size(), 4);
      const QString path = QString::fromLocal8Bit(parts[1]);
      // Cuts the path to the entry directly under `shared`. For shared "/tmp/x" (two slashes),
      // section 0..3 of "/tmp/x/abc/f" gives "/tmp/x/abc".
      const QString top = path.section(QLatin1Char('/'), 0, shared.path().count(QLatin1Char('/')) + 1);
      if (static_cast<uid_t>(parts[3].toUInt()) != owner) continue;  // the other send's, seen from outside
      // The top-level entry must be mode 700 and the only one per send. Every file below it must
      // be 600 and inside that same folder.
      if (path == top) {
        EXPECT_EQ(parts[2], "700") << path.toStdString();
        EXPECT_TRUE(folder.isEmpty()) << "a second top-level entry " << path.toStdString();
        folder = top;
      } else {
        EXPECT_EQ(parts[2], "600") << path.toStdString();
        EXPECT_EQ(top, folder) << path.toStdString();
      }
    }
    EXPECT_FALSE(folder.isEmpty()) << told[i].toStdString();
    folders << folder;
  }
  // The two sends must not share a folder.
  EXPECT_NE(folders[0], folders[1]);
  // Both messages arrived, each with its own report.
  for (const QString& message : {QStringLiteral("msg-1.eml"), QStringLiteral("msg-2.eml")}) {
    QTemporaryDir decoded;
    ParseMessage(server.File(message), decoded.path());
    EXPECT_TRUE(Unzip({QStringLiteral("-p"), decoded.filePath(QStringLiteral("BugReport.zip")), QStringLiteral("vigrun_classic.log")})
                    .contains("failure sent by mail"));
  }
  // Afterwards `shared` must be empty, hidden entries included.
  EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace

namespace {

// A mail client of the test's own, registered for "mailto" the way the desktop registers one
// (a desktop file and xdg-mime), that writes the link it was given into a file.
class RegisteredMailClient {
 public:
  // Saves five variables, which the destructor puts back. Data and config go to the test's own
  // home, so registration never touches the user's settings.
  RegisteredMailClient() {
    previous_ = {{"XDG_DATA_HOME", qgetenv("XDG_DATA_HOME")}, {"XDG_CONFIG_HOME", qgetenv("XDG_CONFIG_HOME")},
                 {"XDG_CURRENT_DESKTOP", qgetenv("XDG_CURRENT_DESKTOP")}, {"DISPLAY", qgetenv("DISPLAY")}, {"BROWSER", qgetenv("BROWSER")}};
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
    // xdg-open hands links to desktop handlers only in a graphical session, as the program runs in;
    // the recording client itself never opens the display.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("DISPLAY", ":0");
    // No web browser of the machine stands in for a missing mail client.
    qputenv("BROWSER", "false");
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    QDir().mkpath(home_.filePath(QStringLiteral("data/applications")));
    QDir().mkpath(home_.filePath(QStringLiteral("config")));
  }
  ~RegisteredMailClient() {
    // Variables that came back null are unset again; the others get their saved value back.
    for (const auto& [name, value] : previous_) value.isNull() ? qunsetenv(name) : qputenv(name, value);
  }
  void Register() {
    const QString recorder = home_.filePath(QStringLiteral("recorder.sh"));
    // The recorder writes its first argument, the link, into received.txt. printf '%s' adds no
    // newline, so the file holds the link alone.
    Write(recorder, "#!/bin/sh\nprintf '%s' \"$1\" > '" + Received().toUtf8() + "'\n");
    // The script is executable by its owner only.
    QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The entry declares a mailto handler, and %u passes the link as the first argument.
    Write(home_.filePath(QStringLiteral("data/applications/recorder.desktop")),
          "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.toUtf8() + " %u\nMimeType=x-scheme-handler/mailto;\n");
    // Makes this entry the default mailto handler, which is recorded under the redirected config
    // home.
    QProcess::execute(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("recorder.desktop"), QStringLiteral("x-scheme-handler/mailto")});
  }
  QString Received() const { return home_.filePath(QStringLiteral("received.txt")); }

 private:
  QTemporaryDir home_;
  std::vector<std::pair<const char*, QByteArray>> previous_;
};

TEST(MailClient, TheRegisteredClientReceivesSubjectBodyRecipientAndTheAttachmentUnderItsDecoratedName) {
  RegisteredMailClient client;
  client.Register();
  QTemporaryDir files;
  Write(files.filePath(QStringLiteral("BugReport.zip")), "zip");
  TEmail email;
  email.Recipients = {QStringLiteral("suporte@farmacia.example")};
  email.Subject = QStringLiteral("Falha no cadastro");
  email.Text = QStringLiteral("Segue o relatório & mais");
  // The stored file name and the display name differ, so the link must carry the display name.
  email.Attachments = {{files.filePath(QStringLiteral("BugReport.zip")), QStringLiteral("BugReport__FARMACIA.zip")}};
  const TMailClientResult result = SendByMailClient(email, QStringLiteral("relatório"));
  EXPECT_TRUE(result.Sent) << result.ClientFailure.toStdString() << result.LinkFailure.toStdString();
  EXPECT_TRUE(result.ClientFailure.isEmpty());
  // The recorded file holds exactly the link the client was given.
  const QUrl link(QString::fromUtf8(ReadAll(client.Received())));
  EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(link.path(), QStringLiteral("suporte@farmacia.example"));
  const QUrlQuery query(link);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), email.Subject);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), email.Text);
  // The attach item must end with the display name, whatever folder it points into.
  EXPECT_TRUE(query.queryItemValue(QStringLiteral("attach"), QUrl::FullyDecoded).endsWith(QStringLiteral("/BugReport__FARMACIA.zip")))
      << link.toString().toStdString();
}

TEST(MailClient, WithoutAnyClientBothTheClientAndTheLinkFailAndSaySo) {
  // Only the isolated environment is set up, with no handler registered and BROWSER "false", so
  // both routes must fail.
  RegisteredMailClient nobody;
  TEmail email;
  email.Recipients = {QStringLiteral("suporte@farmacia.example")};
  const TMailClientResult result = SendByMailClient(email, QStringLiteral("relatório"));
  EXPECT_FALSE(result.Sent);
  // The client route fails with this fixed text, and the link route must report its own failure
  // too.
  EXPECT_EQ(result.ClientFailure, QStringLiteral("Cannot send the MAPI message."));
  EXPECT_FALSE(result.LinkFailure.isEmpty());
}

TEST(MailClient, TheLinkCarriesTheReportInItsBodySafely) {
  TEmail email;
  email.Recipients = {QStringLiteral("a@farmacia.example"), QStringLiteral("b@farmacia.example")};
  email.Subject = QStringLiteral("Falha & erro?");
  email.Text = QStringLiteral("Texto");
  // Recipients are joined by commas. "&", "?" and space in the subject become %26, %3F and %20.
  // The body is the text, three CRLF pairs, then the report, with its "=" and "&" carried through.
  const QString link = MailtoLink(email, QStringLiteral("linha 1\r\nlinha=2&3"));
  EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:a@farmacia.example,b@farmacia.example?Subject=Falha%20%26%20erro%3F&Body=")));
  EXPECT_EQ(QUrl::fromPercentEncoding(link.section(QStringLiteral("&Body="), 1).toLatin1()), QStringLiteral("Texto\r\n\r\n\r\nlinha 1\r\nlinha=2&3"));
}

}  // namespace
