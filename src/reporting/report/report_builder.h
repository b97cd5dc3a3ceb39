// The bug report's text: header, the numbered general sections, the inserted sections and the tables.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "report/report_data.h"

constexpr char kVigrunReportHeader[] = "VigrunLog 6.0.21\r\n\r\n";

// The whole report.
QString BuildReport(const TVigrunReportData& data, const TVigrunModuleOptions& options);

// Inserts a section after the general sections, before the call stack; `inserted` is the number of
// sections inserted before (the first is numbered 8). `lines` are "name=value" lines, or one free
// text under an empty label when `freeText` is set.
QString InsertSection(const QString& report, const QString& header, const QStringList& lines, bool freeText,
                      int inserted, const TVigrunModuleOptions& options);
