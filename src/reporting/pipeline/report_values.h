// The values of the report's general items that this process can tell about a failure.
#pragma once

#include "pipeline/dispatch.h"
#include "report/report_data.h"

struct TModuleNames {
  QString Path, Description, Version;
  QDateTime LinkTime;  // from the module's build stamp; invalid when it has none
  QString FileName() const { return Path.section(QLatin1Char('/'), -1); }
};

// The module that holds the address (its file, and what the module says of itself: its build stamp,
// else for the program the version the application object was given).
TModuleNames ModuleAt(const void* address);
TModuleNames MainModule();

void FillReportValues(TVigrunReportData& data, const TExceptNotifyParams& params, const QDateTime& now,
                      const QString& message, const QString& bugId);
