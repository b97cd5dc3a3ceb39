// The attachments go out under their decorated names: a file whose name differs is copied under
// that name into a folder of its own, removed once the client has been handed the message.
#include "mail_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "report/variables.h"

namespace {

// The client gets the time a person needs to look at the message it opens.
constexpr int kClientWaitMs = 5 * 60 * 1000;

}  // namespace

QString MailtoLink(const TEmail& email, const QString& report) {
  QStringList recipients;
  for (const QString& r : email.Recipients) recipients << QString::fromLatin1(QUrl::toPercentEncoding(r, "@"));
  return QStringLiteral("mailto:") + recipients.join(QLatin1Char(',')) + QStringLiteral("?Subject=") +
         QString::fromLatin1(QUrl::toPercentEncoding(email.Subject)) + QStringLiteral("&Body=") +
         QString::fromLatin1(QUrl::toPercentEncoding(email.Text + QStringLiteral("\r\n\r\n\r\n") + report));
}

TMailClientResult SendByMailClient(const TEmail& email, const QString& report) {
  TMailClientResult result;
  const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (xdgEmail.isEmpty()) {
    result.ClientFailure = QStringLiteral("Cannot open the MAPI dll.");
  } else {
    QTemporaryDir named(TemporaryFolder() + QStringLiteral("/vigrun-mail-XXXXXX"));
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), email.Subject, QStringLiteral("--body"), email.Text};
    int attached = 0;
    for (const TMailAttachment& a : email.Attachments) {
      if (!QFileInfo(a.Path).isFile() || attached == 32) continue;
      QString path = a.Path;
      if (QFileInfo(path).fileName() != a.Name && named.isValid()) {
        path = named.filePath(a.Name);
        if (!QFile::copy(a.Path, path)) path = a.Path;
      }
      arguments << QStringLiteral("--attach") << path;
      ++attached;
    }
    arguments += email.Recipients;
    QProcess client;
    client.start(xdgEmail, arguments);
    if (client.waitForFinished(kClientWaitMs) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0) {
      result.Sent = true;
      return result;
    }
    result.ClientFailure = QStringLiteral("Cannot send the MAPI message.");
  }
  // The link: no attachments, the report in the body instead.
  QProcess link;
  link.start(QStringLiteral("xdg-open"), {MailtoLink(email, report)});
  if (!link.waitForStarted()) {
    result.LinkFailure = link.errorString();
    return result;
  }
  link.waitForFinished(kClientWaitMs);
  result.Sent = link.exitStatus() == QProcess::NormalExit && link.exitCode() == 0;
  if (!result.Sent) result.LinkFailure = QStringLiteral("xdg-open ended with code %1").arg(link.exitCode());
  return result;
}
