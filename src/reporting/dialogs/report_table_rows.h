// Reading back the tables of a report's text (call stack, modules, processes), so that a dialog
// shows exactly what the report holds, in the failing process or in the dialog helper.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct TReportTableRow {
  bool Thread = false;  // a thread's heading row of the call stack: Cells holds its caption alone
  QStringList Cells;
};

// The rows under the table titled `title` (without its ":"); empty when the report has no such table.
std::vector<TReportTableRow> ReportTableRows(const QString& report, const QString& title);
