// Rendering of numbered sections.
#include "log_item.h"

#include <algorithm>

#include "report/formats.h"

// Restarts item numbering so that the section's first item is "n.1". With TLogItem(0) the first
// section is 1; with TLogItem(7) it is 8.
void TLogItem::AddSection(const QString& label) {
  ++section_;
  item_ = 0;
  sections_.push_back({label, {}, {}});
}

void TLogItem::AddItem(const QString& label, const QString& value, bool visible) {
  ++item_;
  // The number is taken before the visibility test, so a hidden item still uses up its number.
  // Items added before any section are counted and then dropped.
  if (!visible || sections_.empty()) return;
  const QString head = QStringLiteral("  %1.%2 %3").arg(section_).arg(item_).arg(label);
  QString text = NormaliseLineBreaks(value);
  if (text.contains(QStringLiteral("\r\n"))) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (int i = 0; i < lines.size(); ++i) {
      lines[i].replace(QStringLiteral(": "), QStringLiteral(":_"));
      if (lines[i].isEmpty()) lines[i] = QStringLiteral(".");
      // Continuation lines get one leading blank, and empty ones become ".". The XML export reads
      // this form back as further lines of the same value.
      if (i > 0) lines[i].prepend(QLatin1Char(' '));
    }
    text = lines.join(QStringLiteral("\r\n"));
  }
  sections_.back().items << head + QStringLiteral(": ") + text;
  // The head's length is the offset where ": " starts. Text pads at that offset so that every
  // colon of a section lines up.
  sections_.back().colons.push_back(static_cast<int>(head.size()));
}

QString TLogItem::Text() const {
  QString out;
  bool first = true;
  for (const Section& s : sections_) {
    if (s.items.isEmpty()) continue;
    const int colon = *std::max_element(s.colons.begin(), s.colons.end());
    QStringList lines;
    for (int i = 0; i < s.items.size(); ++i) {
      const QString& item = s.items[i];
      const int at = s.colons[i];
      // Blanks go between the head and its ": ". Example: colons at 10 and 14 give the first item
      // 4 blanks.
      lines << item.left(at) + QString(colon - at, QLatin1Char(' ')) + item.mid(at);
    }
    const QString header = s.label + QLatin1Char(':');
    // The dash line is as long as the longest physical line of the section, including the header.
    qsizetype longest = header.size();
    for (const QString& item : lines)
      for (const QString& line : item.split(QStringLiteral("\r\n"))) longest = std::max(longest, line.size());
    if (!first) out += QStringLiteral("\r\n");
    first = false;
    out += header + QStringLiteral("\r\n") + QString(longest, QLatin1Char('-')) + QStringLiteral("\r\n");
    for (const QString& item : lines) out += item + QStringLiteral("\r\n");
  }
  return out;
}
