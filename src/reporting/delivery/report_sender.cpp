// Every temporary file of a send lives in a folder of its own, owner-only, made at random under the
// user's temporary folder, and is gone with it when the send is over, sent or failed.
#include "report_sender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

#include "core/events.h"
#include "core/failures.h"
#include "delivery/client_socket.h"
#include "delivery/email_delivery.h"
#include "delivery/mail_client.h"
#include "delivery/outbox.h"
#include "delivery/tracker_senders.h"
#include "delivery/web_upload.h"
#include "delivery/zip_writer.h"
#include "dialogs/message_box.h"
#include "dialogs/send_progress.h"
#include "report/attachment_names.h"
#include "report/log_file.h"
#include "report/text_1252.h"
#include "report/xml_export.h"
#include "vigrunlog/VigrunLog.h"

namespace {

// Decorated keeps only the file-name part of the path that DecoratedFileName decorates with the
// host name and the time.
QString Decorated(const TVigrunModuleOptions& o, const QString& path, const QDateTime& time) {
  return QFileInfo(DecoratedFileName(path, QSysInfo::machineHostName(), time, o.AddComputerNameToFiles, o.AddDateTimeToFiles)).fileName();
}


// Action 4 before, action 5 after; the error event may ask for the whole step again.
bool EmailStep(const TVigrunModuleOptions& o, const TSendRequest& r, const TEmail& email, const QString& report) {
  for (;;) {
    // A first send whose action event declines the step counts it as done, so the report is not
    // marked failed. Resent reports fire no events.
    if (!r.Resent && !FireActionNotify(atSendingEmail, true)) return true;
    bool sent = false;
    // EmailStep is called only when MailDelivery is non-zero. A value of 1 uses the mail client,
    // and every other value uses SMTP.
    if (o.MailDelivery == 1) {
      const TMailClientResult client = SendByMailClient(email, report);
      sent = client.Sent;
      // The client's failures are reported, but whether the mail counts as sent comes only from
      // client.Sent.
      if (!client.ClientFailure.isEmpty()) ReportActionFailure(eeEmailMAPIError, QStringLiteral("[MAPI] %1").arg(client.ClientFailure));
      if (!client.LinkFailure.isEmpty()) ReportActionFailure(eeEmailShellError, QStringLiteral("[Shell] %1").arg(client.LinkFailure));
    } else {
      try {
        sent = SendBySmtp(o, email,
                          [&r](int text) {
                            if (r.Progress) r.Progress->SetStatus(text);
                          },
                          [&r](qint64 done, qint64 total) {
                            if (r.Progress) r.Progress->SetProgress(done, total);
                          });
      } catch (const EVigrunSocketError& e) {
        // A socket error is reported and leaves `sent` false, which leads to the error event
        // below.
        ReportActionFailure(eeEmailSMTPError, QStringLiteral("[SMTP] %1").arg(e.Text()));
      }
    }
    if (sent) {
      if (!r.Resent) FireActionNotify(atSentEmail, true);
      return true;
    }
    // A resent report is never retried. Otherwise an error event that answers true runs the step
    // again from its action event.
    if (r.Resent || !FireErrorNotify(atSentEmail, false)) return false;
  }
}

// The tracker's dialogue; an empty text when the issue was filed, updated or found closed.
QString TrackerStep(const TVigrunModuleOptions& o, const TSendRequest& r, const TWebTarget& target, const std::vector<TMailAttachment>& files) {
  TTrackerReport t;
  t.BugIdentifier = r.BugIdentifier;
  t.ExceptionClass = r.ExceptionClass;
  t.Message = r.ExceptionMessage;
  t.Version = r.Version;
  QUrl base;
  // For the tracker an ftp address is talked to over http. The other parts of the address are
  // copied as SplitWebAddress split them.
  base.setScheme(target.Address.Scheme == QLatin1String("ftp") ? QStringLiteral("http") : target.Address.Scheme);
  base.setUserName(target.Address.User);
  base.setPassword(target.Address.Password);
  base.setHost(target.Address.Host);
  if (target.Address.Port > 0) base.setPort(target.Address.Port);
  base.setPath(target.Address.Path);
  if (!target.Address.Query.isEmpty()) base.setQuery(target.Address.Query);
  // The fully encoded form percent-encodes the user and password inside the URL.
  t.Address = base.toString(QUrl::FullyEncoded);
  t.Proxy = target.Proxy;
  t.ProxyUser = target.ProxyUser;
  t.ProxyPassword = target.ProxyPassword;
  t.User = ExpandVariables(o.TrackerUser, r.Variables);
  t.Password = ExpandVariables(o.TrackerPassword, r.Variables);
  t.Project = ExpandVariables(o.TrackerProject, r.Variables);
  t.Category = ExpandVariables(o.TrackerCategory, r.Variables);
  t.AssignTo = ExpandVariables(o.TrackerAssignTo, r.Variables);
  if (!files.empty()) {
    t.Attachment = files.front().Path;
    t.AttachmentName = files.front().Name;
  }
  // Custom fields are asked of the event only on a first send. The fixed fields below are appended
  // in every case.
  if (!r.Resent) t.WebFields = FireCustomWebFieldsRequest();
  t.WebFields << QStringLiteral("FogBugzTrialID=") + o.TrackerTrialID << QStringLiteral("VG_OSType=") + r.OsType
              << QStringLiteral("VG_OSBuild=") + r.OsBuild << QStringLiteral("VG_ReproduceText=") + r.ReproduceText;
  t.MaxCount = o.TrackerMaxCount;
  t.TimeoutMs = target.TimeoutMs;
  std::unique_ptr<THTTPSendReport> sender = NewTrackerSender(o.WebDelivery, t);
  // A WebDelivery value with no tracker sender ends the step with the unknown-error text.
  if (!sender) return o.Texts[kTextUnknownError];
  const int result = sender->Send();
  if (result == 0) return {};
  if (result == 1) {
    // The closed-bug notice is shown only while the progress dialog is open, and it still counts
    // as success.
    if (r.Progress && r.Progress->IsOpen()) ShowResultMessageBox(true, o.Texts[kTextInformationCaption], o.Texts[kTextBugClosed]);
    return {};
  }
  // The sender's result picks a text from this table. For example, result 3 gives
  // kTextInvalidLogin and result 7 gives kTextInvalidModify.
  static const TVigrunText texts[] = {kTextInformationCaption, kTextBugClosed,     kTextUnknownError,  kTextInvalidLogin,
                                      kTextInvalidSelection,   kTextInvalidSearch, kTextInvalidInsert, kTextInvalidModify};
  const THTTPResponse& last = sender->LastResponse();
  // The last HTTP response's status code and text are appended to that text.
  return o.Texts[texts[result]] + QStringLiteral("\r\n\r\nError Code: %1\r\nError Message: \"%2\"").arg(last.Status).arg(last.StatusText);
}

// Action 6 before, action 7 after; the error event may ask for the whole step again.
bool WebStep(const TVigrunModuleOptions& o, const TSendRequest& r, const std::vector<TMailAttachment>& files) {
  for (;;) {
    if (!r.Resent && !FireActionNotify(atSendingWebMessage, true)) return true;
    if (r.Progress) r.Progress->SetStatus(kTextConnectingToWebServer);
    TWebTarget target;
    // The default scheme follows WebDelivery: 2 gives https, 3 gives ftp, and any other value
    // gives http.
    target.Address = SplitWebAddress(o.WebURL, o.WebPort, o.WebUser, o.WebPassword,
                                     o.WebDelivery == 2 ? QStringLiteral("https") : o.WebDelivery == 3 ? QStringLiteral("ftp") : QStringLiteral("http"));
    target.Proxy = ProxyFor(target.Address.Host, o.ProxyURL, o.ProxyPort);
    target.ProxyUser = o.ProxyUser;
    target.ProxyPassword = o.ProxyPassword;
    bool started = false;
    // The "sending data" status is set on the first progress callback of each attempt only.
    // `started` is made again on each pass of the loop.
    target.Progress = [&r, &started](qint64 sent, qint64 total) {
      if (!r.Progress) return;
      if (!started) r.Progress->SetStatus(kTextSendingData);
      started = true;
      r.Progress->SetProgress(sent, total);
    };
    QString failure;
    TVigrunLogErrorCode code = eeWebHTTPError;
    if (o.WebDelivery == 3) {
      code = eeWebFTPError;
      failure = FtpUpload(target, files);
    } else if (o.WebDelivery <= 2) {
      // The error code follows the scheme actually in the address, which may differ from the
      // configured default.
      code = target.Address.Scheme == QLatin1String("https") ? eeWebHTTPSError : eeWebHTTPError;
      failure = HttpUpload(target, r.Resent ? QStringList() : FireCustomWebFieldsRequest(), files);
    } else {
      // WebDelivery values above 3 go to an issue tracker.
      code = eeWebTrakerError;
      failure = TrackerStep(o, r, target, files);
    }
    if (failure.isEmpty()) {
      if (r.Progress) r.Progress->SetStatus(kTextDataSent);
      if (!r.Resent) FireActionNotify(atSentWebMessage, true);
      return true;
    }
    ReportActionFailure(code, QStringLiteral("[Web] %1").arg(failure));
    if (r.Resent || !FireErrorNotify(atSentWebMessage, false)) return false;
  }
}

}  // namespace

QStringList PackAttachments(const TVigrunModuleOptions& o, const QStringList& files, const QString& zipPath, const QDateTime& time) {
  TZipWriter zip(zipPath, o.ZipPassword.toUtf8());
  QStringList packed;
  for (const QString& file : files) {
    // Paths that are not files are skipped. Only the names that the zip accepted are returned.
    if (!QFileInfo(file).isFile()) continue;
    const QString name = Decorated(o, file, time);
    if (zip.AddFile(file, name)) packed << name;
  }
  // The zip is closed even when no file went in.
  zip.Close();
  return packed;
}

void KeepZip(const QString& zip, const QString& folder, const QString& decoratedName) {
  MakePrivateFolders(folder);
  const QString target = folder + QLatin1Char('/') + decoratedName;
  // A zip already at the target is removed first. When the rename fails, the zip is copied and the
  // original is removed only if the copy worked.
  QFile::remove(target);
  if (!QFile::rename(zip, target) && QFile::copy(zip, target)) QFile::remove(zip);
  // The whole report, the user's address and picture: the owner's only, wherever the log's folder is.
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // The zips are sorted by name, and the first ones in that order are deleted until 10 remain.
  QStringList kept = QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
  while (kept.size() > 10) QFile::remove(folder + QLatin1Char('/') + kept.takeFirst());
}

bool SendReport(const TVigrunModuleOptions& o, const TSendRequest& r) {
  // A folder given by the request is used as it is and is removed at the end like a made one.
  const QString temporary = r.Folder.isEmpty() ? MakePrivateTemporaryFolder() : r.Folder;
  const QString reportFile = temporary + QLatin1Char('/') + QFileInfo(r.LogFile).fileName();
  const QString xmlFile = temporary + QLatin1Char('/') + XmlExportFileName(QFileInfo(r.LogFile).fileName());
  const QString zipFile = temporary + QLatin1Char('/') + QLatin1String(kZipFileName);

  // The stored logs when the log ends as a whole report does, else this report alone.
  TLogFile log(r.LogFile);
  const QString logText = log.Text();
  // When the log does not end with a separator, only this report is sent, followed by a separator.
  const QString reportText = logText.endsWith(QLatin1String(kLogSeparator)) ? logText : r.Report + QLatin1String(kLogSeparator);
  WritePrivateFile(reportFile, ToCp1252(reportText));
  // The XML holds every stored report, or just this one when the log holds none.
  if (o.AttachXML) WritePrivateFile(xmlFile, LogToXml(log.Count() ? log.Reports() : QStringList{r.Report}, o));

  bool sent = true;
  // Each call rebuilds the same zip file from the options' attached files, the report, the
  // picture, the XML and, on a first send, the event's files.
  const auto pack = [&](bool withReport) {
    QStringList files;
    for (const QString& f : ExpandVariables(o.AttachedFiles, r.Variables).split(o.ListSeparator, Qt::SkipEmptyParts)) files << f.trimmed();
    if (withReport) files << reportFile;
    if (!r.Screenshot.isEmpty()) files << r.Screenshot;
    if (o.AttachXML) files << xmlFile;
    if (!r.Resent) files += FireAttachedFilesRequest();
    PackAttachments(o, files, zipFile, r.Time);
  };
  // Mail and web both send the same zip, under its decorated name.
  const std::vector<TMailAttachment> zip{{zipFile, Decorated(o, zipFile, r.Time)}};
  if (o.MailDelivery != 0) {
    // The report goes into the zip only when it is not already in the mail's body.
    pack(!o.AllLogsInMailBody);
    TEmail email;
    for (const QString& a : ExpandVariables(o.MailAddresses, r.Variables).split(o.ListSeparator, Qt::SkipEmptyParts)) email.Recipients << a.trimmed();
    email.Subject = ExpandVariables(o.MailSubject, r.Variables);
    email.Text = ExpandVariables(o.MailMessage, r.Variables);
    if (o.AllLogsInMailBody) email.Text += QLatin1String(kLogSeparator) + reportText;
    email.Attachments = zip;
    sent = EmailStep(o, r, email, reportText);
  }
  if (o.WebDelivery != 0) {
    // The web always gets the report among the files; the e-mail's zip lacks it when the logs
    // went in the mail's body.
    if (o.MailDelivery == 0 || o.AllLogsInMailBody) pack(true);
    // The web delivery is attempted even after the e-mail failed. `sent` stays true only if both
    // succeeded.
    sent = WebStep(o, r, zip) && sent;
  }

  // The copy and the result message come before the zip is moved, and the zip is moved before the
  // temporary folder is deleted.
  if (!sent && o.CopyReportOnFailure && r.CopyReport) r.CopyReport();
  if (o.ShowResultMessage && r.ShowResult) r.ShowResult(sent);
  if (!sent && o.KeepZipOnFailure && QFile::exists(zipFile))
    KeepZip(zipFile, QFileInfo(r.LogFile).absolutePath(), Decorated(o, zipFile, r.Time));
  // Kept before the temporary folder goes: the picture travels in the pending report.
  if (!sent && !r.Resent && o.ResendPendingReports) KeepPendingReport(r);
  // The temporary folder is removed whether the send succeeded or failed.
  if (!temporary.isEmpty()) QDir(temporary).removeRecursively();
  return sent;
}
