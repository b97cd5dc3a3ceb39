// The send-progress dialog during a real send to aiosmtpd on 127.0.0.1: each status of the SMTP
// session and the bytes of the message, as the GUI thread shows them while the sender works.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <thread>

#include "delivery/email_delivery.h"
#include "delivery/report_sender.h"
#include "dialogs/send_progress.h"
#include "support/local_server.h"

namespace {

TEST(SendProgressDuringASend, TheDialogShowsEachStatusOfTheSessionAndTheBytesSent) {
  LocalServer server(QStringLiteral("delivery/smtp_server.py"), {});
  QTemporaryDir dir;
  QFile zip(dir.filePath(QStringLiteral("BugReport.zip")));
  ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
  zip.write(QByteArray(400000, 'z'));
  zip.close();
  TVigrunModuleOptions o;
  o.MailDelivery = 2;
  o.SMTPHost = QStringLiteral("127.0.0.1");
  o.SMTPPort = server.Port();
  o.SenderAddress = QStringLiteral("vigrun@farmacia.example");
  TEmail email;
  email.Recipients = {QStringLiteral("suporte@farmacia.example")};
  email.Attachments = {{zip.fileName(), QStringLiteral("BugReport.zip")}};

  QStringList seen;
  QList<int> bars;
  // Asked of the GUI thread after everything the sender posted before it.
  auto readBack = [&] {
    QMetaObject::invokeMethod(qApp, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("VG_SERVER") && w->isVisible()) {
          seen << w->findChild<QLabel*>(QLatin1String(kProgressStatus))->text();
          bars << w->findChild<QProgressBar*>(QLatin1String(kProgressBar))->value();
        }
    }, Qt::BlockingQueuedConnection);
  };
  TVigrunSendProgress progress(o);
  bool sent = false;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    progress.Open();
    sent = SendBySmtp(o, email,
                      [&](int status) {
                        progress.SetStatus(status);
                        readBack();
                      },
                      [&](qint64 bytes, qint64 total) { progress.SetProgress(bytes, total); });
    progress.Close();
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  EXPECT_TRUE(sent);
  QStringList expected;
  for (int status = kTextConnecting; status <= kTextDisconnected; ++status) expected << o.Texts[status];
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(bars.size(), 6);
  EXPECT_EQ(bars[2], 0);    // "Sending message...": nothing of the message yet
  EXPECT_EQ(bars[3], 100);  // "Message sent.": every byte
}

TEST(SendProgressDuringASend, AWebSendShowsItsConnectingSendingAndSentStatuses) {
  LocalServer server(QStringLiteral("delivery/http_server.py"), {});
  QTemporaryDir dir;
  TVigrunModuleOptions o;
  o.WebDelivery = 1;
  o.WebURL = QStringLiteral("http://127.0.0.1:%1/enviar").arg(server.Port());
  o.ShowResultMessage = false;
  TSendRequest request;
  request.Report = QString(200000, QLatin1Char('r'));
  request.LogFile = dir.filePath(QStringLiteral("tessaly.log"));
  request.Time = QDateTime::currentDateTime();
  // The dialog takes each change as a call queued to the GUI thread; the label is read before each
  // such call is run, so that no status is missed however fast the sender goes.
  struct LabelWatcher : QObject {
    QStringList Seen;
    void Read() {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("VG_SERVER") && w->isVisible()) {
          const QString text = w->findChild<QLabel*>(QLatin1String(kProgressStatus))->text();
          if (Seen.isEmpty() || Seen.last() != text) Seen << text;
        }
    }
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MetaCall) Read();
      return false;
    }
  } watcher;
  qApp->installEventFilter(&watcher);
  TVigrunSendProgress progress(o);
  std::atomic<bool> done{false};
  bool sent = false;
  std::thread sender([&] {
    progress.Open();
    request.Progress = &progress;
    sent = SendReport(o, request);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    progress.Close();
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  sender.join();
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&watcher);
  EXPECT_TRUE(sent);
  const QStringList expected{o.Texts[kTextConnectingToWebServer], o.Texts[kTextSendingData], o.Texts[kTextDataSent]};
  EXPECT_EQ(watcher.Seen.mid(watcher.Seen.indexOf(o.Texts[kTextConnectingToWebServer])), expected) << watcher.Seen.join(QLatin1Char('|')).toStdString();
}

}  // namespace
