// A table is its title line, a dash line, the column headings, a dash line, then rows between "|"
// up to the first line that is not one. Every row is padded to the headings' columns, so the cells
// are cut where the headings' bars stand (a "|" inside a name stays in its cell); a row without a
// bar there is a thread's heading, and a row of dashes separates those.
#include "report_table_rows.h"

#include <vector>

std::vector<TReportTableRow> ReportTableRows(const QString& report, const QString& title) {
  std::vector<TReportTableRow> rows;
  const QString heading = title + QStringLiteral(":\r\n");
  const qsizetype at = report.startsWith(heading) ? 0 : report.indexOf(QStringLiteral("\r\n") + heading);
  if (at < 0) return rows;
  const QStringList lines = report.mid(at).split(QStringLiteral("\r\n"));
  const int first = lines.value(0).isEmpty() ? 1 : 0;  // the line break before the title
  const QString& columns = lines.value(first + 2);
  std::vector<qsizetype> bars;
  for (qsizetype i = 0; i < columns.size(); ++i)
    if (columns[i] == QLatin1Char('|')) bars.push_back(i);
  if (bars.size() < 2) return rows;
  for (int i = first + 4; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (!line.startsWith(QLatin1Char('|'))) break;
    const QString inner = line.mid(1, line.size() - 2);
    if (!inner.isEmpty() && inner.count(QLatin1Char('-')) == inner.size()) continue;
    bool cut = line.size() >= columns.size();
    for (qsizetype bar : bars) cut = cut && line.at(bar) == QLatin1Char('|');
    TReportTableRow row;
    row.Thread = !cut;
    if (row.Thread) {
      row.Cells << inner.trimmed();
    } else {
      for (size_t b = 0; b + 1 < bars.size(); ++b) row.Cells << line.mid(bars[b] + 1, bars[b + 1] - bars[b] - 1).trimmed();
    }
    rows.push_back(row);
  }
  return rows;
}
