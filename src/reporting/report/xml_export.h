// The log in XML: each stored report becomes a "Log" element read back from its text.
#pragma once

#include <QByteArray>
#include <QString>
#include <list>
#include <utility>
#include <vector>

#include "vigrunlog/TVigrunModuleOptions.h"

struct TXMLItem {
  QString Name;
  std::vector<std::pair<QString, QString>> Attributes;
  QString Text;
  std::list<TXMLItem> Children;  // the tree's TXMLItems; a list keeps each child in place as more are added

  TXMLItem& Add(const QString& name, std::vector<std::pair<QString, QString>> attributes = {});
  // The element at that indentation level, each level two blanks deeper.
  QByteArray Write(int level) const;
};

// One stored report as its "Log" element; the options give the section titles it looks for.
TXMLItem ReportToXml(const QString& report, const TVigrunModuleOptions& options);

// The whole export: every report's element inside "<Doc>".
QByteArray LogToXml(const QStringList& reports, const TVigrunModuleOptions& options);

// Characters 0 to 31, the quote, "&", the apostrophe, "<", ">" and 127 to 255 as "&#" and three digits.
QByteArray XmlEscape(const QString& text);
