// The outbox: a report whose send failed waits beside the log and goes at the program's next start,
// shown with real programs and the tests' SMTP server (aiosmtpd) down, then up on the same port.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "delivery/outbox.h"
#include "delivery/report_sender.h"
#include "support/local_server.h"
#include "support/log_reading.h"

namespace {

// Only the permission bits are kept, including setuid, setgid and sticky, so an owner-only file
// reads as 0600. `status` starts zeroed, so if stat fails the result is 0.
unsigned UnixMode(const QString& path) {
  struct stat status {};
  ::stat(QFile::encodeName(path).constData(), &status);
  return status.st_mode & 07777;
}

// Only regular files matching "*.pending-*" are listed, sorted by name, so the result can be
// compared directly with a QStringList.
QStringList Pending(const QString& folder) { return QDir(folder).entryList({QStringLiteral("*.pending-*")}, QDir::Files, QDir::Name); }

// A port where nobody listens now, on which a server can be started later.
int ClosedPort() {
  // The port is read while `gone` is running. The number returned outlives the server.
  LocalServer gone(QStringLiteral("delivery/smtp_server.py"), {});
  return gone.Port();
}

// Only the log path and the bug identifier vary between calls. The identifier becomes the pending
// file's suffix: log tessaly.log with "3A9F01C2" gives tessaly.pending-3A9F01C2.
TSendRequest Request(const QString& logFile, const QString& bugIdentifier) {
  TSendRequest r;
  r.Report = QStringLiteral("VigrunLog 6.0.21\r\nFalha ao gravar o produto\r\n");
  r.LogFile = logFile;
  r.Time = QDateTime::currentDateTime();
  r.BugIdentifier = bugIdentifier;
  r.ExceptionClass = QStringLiteral("EDivByZero");
  r.ExceptionMessage = QStringLiteral("Division by zero");
  return r;
}

// The same failing send is run twice: with the option off, which is the default checked just
// below, no file is left, and with it on exactly one is left.
TEST(Outbox, AFailedSendIsKeptOwnerOnlyWithoutTheOptionsPasswordsOnlyWhenTheOptionIsOn) {
  // Nobody listens on this port, so the SMTP connection fails and SendReport returns false.
  const int port = ClosedPort();
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "ResendPendingReports on" : "the library's default");
    QTemporaryDir logs, temp;
    // TMPDIR points at a fresh folder so that the last check can see the send left nothing there.
    // It is restored before the first ASSERT, so a fatal failure cannot leave it redirected for
    // later tests.
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    TVigrunModuleOptions o;
    EXPECT_FALSE(o.ResendPendingReports);
    o.ResendPendingReports = on;
    o.MailDelivery = 2;
    o.SMTPHost = QStringLiteral("127.0.0.1");
    o.SMTPPort = port;
    o.SMTPUser = QStringLiteral("suporte");
    o.SMTPPassword = QStringLiteral("Segredo-do-SMTP");
    o.MailAddresses = QStringLiteral("suporte@farmacia.example");
    o.ShowResultMessage = false;
    const QString log = logs.filePath(QStringLiteral("tessaly.log"));
    // This identifier is the one expected in the pending file's name.
    EXPECT_FALSE(SendReport(o, Request(log, QStringLiteral("3A9F01C2"))));
    qputenv("TMPDIR", previous);
    const QStringList pending = Pending(logs.path());
    if (!on) {
      EXPECT_EQ(pending, QStringList());
      continue;
    }
    ASSERT_EQ(pending, QStringList{QStringLiteral("tessaly.pending-3A9F01C2")});
    const QString path = logs.filePath(pending[0]);
    // Read and write for the owner, nothing for group or others.
    EXPECT_EQ(UnixMode(path), 0600u);
    const QByteArray kept = ReadAll(path);
    EXPECT_TRUE(kept.contains("Falha ao gravar o produto"));
    // The SMTP password set in the options must not be written into the kept report.
    EXPECT_FALSE(kept.contains("Segredo-do-SMTP"));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }
}

// The outbox is filled to kMaxPendingReports with modification times an hour apart. A repeated
// identifier is then rewritten in place without adding a file, and two new identifiers push out
// the two oldest files.
TEST(Outbox, ARepeatReplacesItsReportAndPastTwentyTheOldestGo) {
  QTemporaryDir logs;
  const QString log = logs.filePath(QStringLiteral("tessaly.log"));
  const QDateTime long_ago = QDateTime::currentDateTime().addDays(-1);
  for (int i = 0; i < kMaxPendingReports; ++i) {
    // The counter becomes eight upper-case hex digits, for example 10 becomes "0000000A".
    const QString id = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
    ASSERT_TRUE(KeepPendingReport(Request(log, id)));
    // Each an hour after the one before, so that their order does not hang on the clock's grain.
    QFile kept(logs.filePath(QStringLiteral("tessaly.pending-") + id));
    ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
    ASSERT_TRUE(kept.setFileTime(long_ago.addSecs(3600 * i), QFileDevice::FileModificationTime));
  }
  // This identifier already has a file, so the count must not grow and the text must be the new
  // one.
  TSendRequest repeat = Request(log, QStringLiteral("00000005"));
  repeat.Report = QStringLiteral("VigrunLog 6.0.21\r\nA mesma falha outra vez\r\n");
  ASSERT_TRUE(KeepPendingReport(repeat));
  EXPECT_EQ(Pending(logs.path()).size(), kMaxPendingReports);
  EXPECT_TRUE(ReadAll(logs.filePath(QStringLiteral("tessaly.pending-00000005"))).contains("A mesma falha outra vez"));
  // Rewriting 00000005 above gave it a fresh modification time, so 00000000 and 00000001 are now
  // the two oldest and are the ones removed.
  ASSERT_TRUE(KeepPendingReport(Request(log, QStringLiteral("AAAAAAAA"))));
  ASSERT_TRUE(KeepPendingReport(Request(log, QStringLiteral("BBBBBBBB"))));
  const QStringList pending = Pending(logs.path());
  EXPECT_EQ(pending.size(), kMaxPendingReports);
  EXPECT_FALSE(pending.contains(QStringLiteral("tessaly.pending-00000000")));
  EXPECT_FALSE(pending.contains(QStringLiteral("tessaly.pending-00000001")));
  EXPECT_TRUE(pending.contains(QStringLiteral("tessaly.pending-00000002")));
  EXPECT_TRUE(pending.contains(QStringLiteral("tessaly.pending-00000005")));
  EXPECT_TRUE(pending.contains(QStringLiteral("tessaly.pending-AAAAAAAA")));
  EXPECT_TRUE(pending.contains(QStringLiteral("tessaly.pending-BBBBBBBB")));
  // The same count is seen when the files are found from the log's path.
  EXPECT_EQ(PendingReportFiles(log).size(), kMaxPendingReports);
}

TEST(Outbox, AReportNotSentWithTheServerDownGoesOnceAtTheNextStartAndAnUnreadableOneIsSkipped) {
  const int port = ClosedPort();
  FailingProgram program(QStringLiteral("vigrun_outbox"));
  // The program's SMTP port is pointed at the closed port, so its sends fail.
  program.Environment().insert(QStringLiteral("VIGRUN_TEST_SMTP_PORT"), QString::number(port));
  const QString folder = QFileInfo(program.LogPath()).absolutePath();

  // The same failure twice, with the server down: one report waits.
  for (int run = 0; run < 2; ++run) {
    const ProgramRun failed = program.Run({QStringLiteral("outbox"), folder, QStringLiteral("fail")});
    ASSERT_TRUE(failed.Finished);
    EXPECT_EQ(failed.ExitCode, 0) << failed.Errors.toStdString();
  }
  // Each run wrote a report, yet only one file waits: the second run's pending report took the
  // first's place.
  EXPECT_EQ(program.Reports().size(), 2);
  QStringList pending = Pending(folder);
  ASSERT_EQ(pending.size(), 1);
  EXPECT_EQ(UnixMode(folder + QLatin1Char('/') + pending[0]), 0600u);
  const QByteArray kept = ReadAll(folder + QLatin1Char('/') + pending[0]);
  EXPECT_TRUE(kept.contains("failure sent later"));
  EXPECT_FALSE(kept.contains("Segredo-do-SMTP"));

  // An unreadable one, older, comes first.
  const QString unreadable = folder + QStringLiteral("/vigrun_outbox.pending-0BADF00D");
  // The content is cut off midway, so it cannot be parsed as a pending report.
  Write(unreadable, "{\"Kind\": \"VigrunLog pending rep");
  QFile old(unreadable);
  ASSERT_TRUE(old.open(QIODevice::ReadWrite));
  // Dated a day back, so it is older than the real one and is tried first.
  ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
  old.close();

  // The next start, with the server up on its port: the program runs until the report has gone.
  LocalServer server(QStringLiteral("delivery/smtp_server.py"), {QStringLiteral("--port"), QString::number(port)});
  // The program's settings name this exact port, so the server must come up on it.
  ASSERT_EQ(server.Port(), port);
  const ProgramRun next = program.Run({QStringLiteral("outbox"), folder, QStringLiteral("1")});
  ASSERT_TRUE(next.Finished);
  EXPECT_EQ(next.ExitCode, 0) << next.Errors.toStdString();
  // The unreadable file is reported on stderr by its path, and the run still goes on to send the
  // readable one.
  EXPECT_TRUE(next.Errors.contains(QStringLiteral("VigrunLog: the pending report \"%1\" cannot be read").arg(unreadable)))
      << next.Errors.toStdString();
  // After delivery only the unreadable file remains; the delivered one is removed.
  EXPECT_EQ(Pending(folder), QStringList{QStringLiteral("vigrun_outbox.pending-0BADF00D")});
  // Delivered once, by the program's own settings, its password among them.
  const QByteArray message = server.File(QStringLiteral("msg-1.eml"));
  EXPECT_TRUE(message.contains("Subject: Bug Report"));
  EXPECT_TRUE(message.contains("BugReport.zip"));
  // No second message, so the report went exactly once.
  EXPECT_TRUE(server.File(QStringLiteral("msg-2.eml")).isEmpty());
  // The password reached the server even though the pending file never held it, so it came from
  // the program's settings.
  EXPECT_TRUE(server.File(QStringLiteral("auth.log")).contains("Segredo-do-SMTP"));
}

}  // namespace
