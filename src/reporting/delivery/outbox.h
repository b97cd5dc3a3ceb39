// The outbox: a report whose send failed waits beside the log, one owner-only file per bug
// identifier, until a later send gets it through.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "delivery/report_sender.h"

constexpr int kMaxPendingReports = 20;

// Keeps what the request's report needs to be sent again: never its options (passwords among
// them), which are read again from the program's own when it is resent. A report of the same
// identifier already waiting is replaced; past kMaxPendingReports the oldest go. False when the
// file cannot be written.
bool KeepPendingReport(const TSendRequest& request);

// The log's pending files, oldest first.
QStringList PendingReportFiles(const QString& logFile);

// Sends each of the log's pending reports with the options, without dialogs or events, and removes
// those that went. One that cannot be read is left where it is, with a line on standard error.
// `goOn` is asked before each report. Answers how many were sent.
int SendPendingReports(const TVigrunModuleOptions& options, const QString& logFile, const std::function<bool()>& goOn = {});
