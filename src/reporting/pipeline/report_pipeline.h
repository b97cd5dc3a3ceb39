// The ordered pipeline of one failure: filters, report, events, dialog, log, terminate.
#pragma once

#include "pipeline/dispatch.h"

// True when the caller's standard handling goes on.
bool RunReportPipeline(TExceptNotifyParams& params);

// The log step alone: appends the report to the log (or counts a duplicate); false on failure with
// the reason in `error`.
bool WriteReportToLog(const QString& report, const QString& bugId, const TVigrunModuleOptions& options, QString* error);

// Where the log goes: the options' name with its variables expanded, or the per-user folder when
// that place cannot be written.
QString LogFilePath(const TVigrunModuleOptions& options);

// True when a report with this identifier is already in the log.
bool IsDuplicate(const QString& bugId, const TVigrunModuleOptions& options);
