// Sending one report: the temporary files, the attachments packed into "BugReport.zip", the e-mail,
// the result message, the zip kept on failure and the clean-up of every temporary file.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "report/variables.h"
#include "vigrunlog/TVigrunModuleOptions.h"

class TVigrunSendProgress;

struct TSendRequest {
  QString Report;
  QString LogFile;     // the log's path: its name names the temporary report, its folder keeps zips
  QString Screenshot;  // the picture written for this report, or empty
  // The send's own temporary folder (already holding the picture), or empty for one made by the send.
  QString Folder;
  QDateTime Time;      // the failure's time, for the decorated names
  TVigrunVariables Variables;
  // What an issue tracker files the report under.
  QString BugIdentifier, ExceptionClass, ExceptionMessage, Version, OsType, OsBuild, ReproduceText;
  TVigrunSendProgress* Progress = nullptr;
  // The result message (when configured) and the copy of the report on failure (when configured).
  std::function<void(bool sent)> ShowResult;
  std::function<void()> CopyReport;
  // Sent again from the outbox: no failure is being reported, so no event fires, and a failure
  // leaves the pending report as it was.
  bool Resent = false;
};

// Answers whether every configured delivery succeeded. A failure keeps the report in the outbox
// when `ResendPendingReports` is set.
bool SendReport(const TVigrunModuleOptions& options, const TSendRequest& request);

// The attachments of one report packed into the zip at `zipPath`; the files that travelled in it
// by their decorated names. Files that do not exist are left out.
QStringList PackAttachments(const TVigrunModuleOptions& options, const QStringList& files, const QString& zipPath,
                            const QDateTime& time);
// Moves the zip into the log's folder under its decorated name and keeps the 10 last "*.zip" there.
void KeepZip(const QString& zip, const QString& folder, const QString& decoratedName);
