// The general sections are numbered 1 to 7 whatever is shown: a hidden item or section keeps the
// numbers of the others, which the log's item look-ups ("2.7", "2.8") rely on.
#include "report_builder.h"

#include "report/log_item.h"
#include "report/report_tables.h"

namespace {

struct Group {
  int label;      // text index of the section's label
  int firstItem;  // TVigrunItem of its first item
  int count;
};
const Group kGroups[] = {{kTextApplicationSection, kItemStartDate, 6},     {kTextExceptionSection, kItemExceptionDate, 10},
                         {kTextUserSection, kItemUserId, 5},                {kTextActiveControlsSection, kItemFormClass, 4},
                         {kTextComputerSection, kItemComputerName, 11},     {kTextOsSection, kItemOsType, 5},
                         {kTextNetworkSection, kItemIpAddress, 6}};

// The show flags of the user group list privileges before company.
int ShowFlag(int item) {
  if (item == kItemUserCompany) return kItemUserPrivileges;
  if (item == kItemUserPrivileges) return kItemUserCompany;
  return item;
}

}  // namespace

QString BuildReport(const TVigrunReportData& data, const TVigrunModuleOptions& o) {
  TLogItem general(0);
  for (const Group& g : kGroups) {
    general.AddSection(o.Texts[g.label]);
    const bool controls = g.label == kTextActiveControlsSection;
    for (int i = 0; i < g.count; ++i) {
      const int item = g.firstItem + i;
      const bool visible = o.ShowItems[ShowFlag(item)] && (!controls || data.WindowProgram);
      general.AddItem(o.Texts[g.label + 1 + i], data.Items[item], visible);
    }
  }
  return QLatin1String(kVigrunReportHeader) + general.Text() + QStringLiteral("\r\n") + CallStackSection(data.Stack, o) +
         ModulesSection(data.Modules, o) + ProcessesSection(data.Processes, o) + AssemblerSection(data.Assembler, o) +
         QStringLiteral("\r\n") + ProcessorSection(data.Cpu, o);
}

QString InsertSection(const QString& report, const QString& header, const QStringList& lines, bool freeText,
                      int inserted, const TVigrunModuleOptions& o) {
  TLogItem section(7 + inserted);
  section.AddSection(header);
  if (freeText) {
    section.AddItem(QString(), lines.join(QStringLiteral("\r\n")));
  } else {
    for (const QString& line : lines) {
      const qsizetype equals = line.indexOf(QLatin1Char('='));
      section.AddItem((equals < 0 ? line : line.left(equals)).trimmed(), equals < 0 ? QString() : line.mid(equals + 1).trimmed());
    }
  }
  const QString text = section.Text();
  if (text.isEmpty()) return report;
  const qsizetype at = report.indexOf(o.Texts[kTextCallStackTitle] + QStringLiteral(":\r\n"));
  if (at < 0) return report + text + QStringLiteral("\r\n");
  return report.left(at) + text + QStringLiteral("\r\n") + report.mid(at);
}
