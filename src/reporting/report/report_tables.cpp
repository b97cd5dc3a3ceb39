// Tables are plain text: "|" before and after every cell, cells padded with blanks to the widest
// text of their column, dash lines as long as a row.
#include "report_tables.h"

#include <algorithm>
#include <variant>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A row of cells, or a full-width cell that heads a thread's entries.
using Row = std::variant<QStringList, QString>;

// `widths` holds the minimum width of each column and must have an entry for every column. Header
// and cell lengths can only widen a column, never narrow it.
QString Table(const QString& title, const QStringList& headers, const std::vector<Row>& rows, std::vector<int> widths) {
  for (int c = 0; c < headers.size(); ++c) widths[c] = std::max(widths[c], static_cast<int>(headers[c].size()));
  for (const Row& row : rows)
    if (const auto* cells = std::get_if<QStringList>(&row))
      for (int c = 0; c < cells->size(); ++c) widths[c] = std::max(widths[c], static_cast<int>((*cells)[c].size()));
  // `inner` is a row's length without its outer bars: the widths plus one "|" between each pair of
  // columns. Example: widths {16, 4} give 21, and a row of 23 characters.
  int inner = static_cast<int>(widths.size()) - 1;
  for (int w : widths) inner += w;
  // A thread or leak header longer than all the columns together widens the last column. This
  // keeps every row and frame the same length as the header cell.
  for (const Row& row : rows)
    if (const auto* head = std::get_if<QString>(&row); head && head->size() > inner) {
      widths.back() += static_cast<int>(head->size()) - inner;
      inner = static_cast<int>(head->size());
    }
  auto line = [&](const QStringList& cells) {
    QString text = QStringLiteral("|");
    for (int c = 0; c < cells.size(); ++c) text += cells[c].leftJustified(widths[c], QLatin1Char(' ')) + QLatin1Char('|');
    return text + kCrLf;
  };
  // The dash lines are inner + 2 long, matching a full row with its outer bars. The frame lines
  // that wrap a header cell keep their bars.
  const QString dashes = QString(inner + 2, QLatin1Char('-')) + kCrLf;
  const QString frame = QLatin1Char('|') + QString(inner, QLatin1Char('-')) + QLatin1Char('|') + kCrLf;
  QString text = title + QLatin1Char(':') + kCrLf + dashes + line(headers) + dashes;
  // A plain string row is drawn as one cell across the whole table, between two frame lines.
  for (const Row& row : rows) {
    if (const auto* cells = std::get_if<QStringList>(&row))
      text += line(*cells);
    else
      text += frame + QLatin1Char('|') + std::get<QString>(row).leftJustified(inner, QLatin1Char(' ')) + QLatin1Char('|') + kCrLf + frame;
  }
  // The closing dash line is followed by an empty line that separates this section from the next.
  return text + dashes + kCrLf;
}

// A section the options leave out keeps its title over an empty dash line.
QString EmptySection(const QString& title) {
  const QString head = title + QLatin1Char(':');
  // The dash line is as long as the title with its colon, and an empty line follows.
  return head + kCrLf + QString(head.size(), QLatin1Char('-')) + kCrLf + kCrLf;
}

// Full entries always show. The other two kinds follow their options, and any other kind is left
// out.
bool Shown(TVigrunEntryKind kind, const TVigrunModuleOptions& o) {
  switch (kind) {
    case TVigrunEntryKind::Full: return true;
    case TVigrunEntryKind::UnitAndProcedure: return o.ShowUnitEntries;
    case TVigrunEntryKind::ProcedureOnly: return o.ShowProcedureEntries;
    default: return false;
  }
}

QString ThreadHeader(const TVigrunStackEntry& e, const TVigrunStackList& stack, const TVigrunModuleOptions& o) {
  const TVigrunStackThread* t = stack.Thread(e.Thread);
  QString role;
  // Role 0 is the calling thread. A failing thread gets the exception text behind a "*", which the
  // XML export accepts with or without the star.
  if (e.ThreadRole == 0) role = o.Texts[kTextCallingThread];
  else if (t && t->Failing) role = QLatin1Char('*') + o.Texts[kTextExceptionThread];
  else role = o.Texts[kTextRunningThread];
  // When the thread is not found, priority 0 is written and the class and main-thread parts are
  // skipped.
  QString text = role + QStringLiteral(": ") +
                 QStringLiteral("%1=%2; %3=%4")
                     .arg(o.Texts[kTextThreadId])
                     .arg(e.Thread)
                     .arg(o.Texts[kTextThreadPriority])
                     .arg(t ? t->Priority : 0);
  if (t && !t->ClassName.isEmpty()) text += QStringLiteral("; %1=%2").arg(o.Texts[kTextThreadClass], t->ClassName);
  if (t && t->Main) text += QStringLiteral("; [") + o.Texts[kTextMainThread] + QLatin1Char(']');
  // The entry's own thread name wins over the thread's name; when both are empty, nothing is
  // appended.
  const QString name = !e.ThreadName.isEmpty() ? e.ThreadName : t ? t->Name : QString();
  if (!name.isEmpty()) text += QStringLiteral(" (") + name + QLatin1Char(')');
  return text;
}

QString LeakHeader(const TVigrunStackEntry& e, const TVigrunModuleOptions& o, bool first) {
  // Only the type "Data" is translated; other types are written as they are. The "+" marks only
  // the first leak header.
  const QString type = e.LeakType == QLatin1String("Data") ? o.Texts[kTextLeakData] : e.LeakType;
  return (first ? QStringLiteral("+") : QString()) +
         QStringLiteral("%1: %2=%3; %4=%5; %6=%7")
             .arg(o.Texts[kTextMemoryLeak], o.Texts[kTextLeakType], type, o.Texts[kTextLeakTotalSize])
             .arg(e.LeakSize)
             .arg(o.Texts[kTextLeakCount])
             .arg(e.LeakCount);
}

// An invalid date gives an empty cell.
QString FileDate(const QDateTime& t) { return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(); }

}  // namespace

QString HexAddress(std::uintptr_t address, int digits) {
  // The number is zero-padded to `digits` and upper-cased. Example: 0x1a2b with 8 digits gives
  // "00001A2B".
  return QStringLiteral("%1").arg(static_cast<qulonglong>(address), digits, 16, QLatin1Char('0')).toUpper();
}

QString CallStackSection(const TVigrunStackList& stack, const TVigrunModuleOptions& o) {
  std::vector<Row> rows;
  bool firstRow = true;
  bool firstLeak = true;
  std::uint32_t thread = 0;
  for (const TVigrunStackEntry& e : stack.Entries) {
    // Entries hidden by the options are skipped before the header logic, so they never start a new
    // thread header.
    if (!Shown(e.Kind, o)) continue;
    if (e.Leak) {
      rows.emplace_back(LeakHeader(e, o, firstLeak));
      firstLeak = false;
    } else if (firstRow || e.Thread != thread) {
      rows.emplace_back(ThreadHeader(e, stack, o));
    }
    firstRow = false;
    thread = e.Thread;
    // An entry the raw scan found, not the chain of frames, is marked so after its address.
    rows.emplace_back(QStringList{HexAddress(e.Address) + (e.Scanned ? QStringLiteral("?") : QString()), e.Module ? e.Module->FileName() : QString(), e.Unit, e.Class,
                                  e.Procedure,
                                  e.Line ? QStringLiteral("%1[%2]").arg(e.Line).arg(e.Offset) : QString()});
  }
  const QStringList headers{o.Texts[kTextAddressColumn], o.Texts[kTextModuleColumn], o.Texts[kTextUnitColumn],
                            o.Texts[kTextClassColumn], o.Texts[kTextProcedureColumn], o.Texts[kTextLineColumn]};
  // The address column is at least 16 wide, the length of a full address.
  return Table(o.Texts[kTextCallStackTitle], headers, rows, {16, 0, 0, 0, 0, 0});
}

QString ModulesSection(const TVigrunModulesList& modules, const TVigrunModuleOptions& o) {
  if (!o.AddModulesAndProcesses) return EmptySection(o.Texts[kTextModulesTitle]);
  // The handles are padded to the column's width, so their digits fill the cell even when the
  // header text is longer than 16.
  int handleWidth = std::max(16, static_cast<int>(o.Texts[kTextModuleHandleColumn].size()));
  std::vector<Row> rows;
  for (const TVigrunModuleInfo& m : modules)
    rows.emplace_back(QStringList{HexAddress(m.Handle, handleWidth), m.FileName(), m.Description, m.Version,
                                  QString::number(m.Size), FileDate(m.Modified), m.Path});
  const QStringList headers{o.Texts[kTextModuleHandleColumn], o.Texts[kTextModuleNameColumn],
                            o.Texts[kTextModuleDescriptionColumn], o.Texts[kTextModuleVersionColumn],
                            o.Texts[kTextModuleSizeColumn], o.Texts[kTextModuleModifiedColumn],
                            o.Texts[kTextModulePathColumn]};
  return Table(o.Texts[kTextModulesTitle], headers, rows, {handleWidth, 0, 0, 0, 0, 0, 0});
}

QString ProcessesSection(const TVigrunProcessesList& processes, const TVigrunModuleOptions& o) {
  if (!o.AddModulesAndProcesses) return EmptySection(o.Texts[kTextProcessesTitle]);
  std::vector<Row> rows;
  for (const TVigrunProcessInfo& p : processes)
    rows.emplace_back(QStringList{QString::number(p.Id), p.FileName(), p.Description, p.Version, QString::number(p.Memory),
                                  p.Priority, p.Threads > 0 ? QString::number(p.Threads) : QStringLiteral("??"), p.Path});
  const QStringList headers{o.Texts[kTextProcessIdColumn], o.Texts[kTextProcessNameColumn],
                            o.Texts[kTextProcessDescriptionColumn], o.Texts[kTextProcessVersionColumn],
                            o.Texts[kTextProcessMemoryColumn], o.Texts[kTextProcessPriorityColumn],
                            o.Texts[kTextProcessThreadsColumn], o.Texts[kTextProcessPathColumn]};
  return Table(o.Texts[kTextProcessesTitle], headers, rows, {0, 0, 0, 0, 0, 0, 0, 0});
}

QString AssemblerSection(const std::vector<TVigrunAsmLine>& lines, const TVigrunModuleOptions& o) {
  const QString head = o.Texts[kTextAssemblerTitle] + QLatin1Char(':');
  QString text = head + kCrLf + QString(head.size(), QLatin1Char('-')) + kCrLf;
  // With the option off, the section is just its title and dash line, with no empty line after it
  // as EmptySection writes.
  if (!o.AddAssemblerAndCPU) return text;
  QString location;
  int line = -1;
  bool firstBlock = true;
  for (const TVigrunAsmLine& l : lines) {
    // A new source line of the same procedure is a new location too.
    if (!l.Location.isEmpty() && (l.Location != location || l.Line != line)) {
      location = l.Location;
      line = l.Line;
      // A lone ";" line separates blocks. The XML export matches neither its comment nor its
      // instruction pattern, so it skips this line.
      if (!firstBlock) text += QStringLiteral(";") + kCrLf;
      firstBlock = false;
      const QString where = l.Location + QStringLiteral("(Line=%1 - Offset=%2)").arg(l.Line).arg(l.Offset);
      text += QStringLiteral("; ") + where + kCrLf + QStringLiteral("; ") + QString(where.size(), QLatin1Char('-')) + kCrLf;
    }
    // Two blanks follow the address; the XML export's instruction pattern expects exactly this.
    // The exception marker stays part of the line's text.
    text += HexAddress(l.Address) + QStringLiteral("  ") + l.Text +
            (l.AtException ? QStringLiteral("      <-- EXCEPTION") : QString()) + kCrLf;
  }
  return text;
}

QString ProcessorSection(const TVigrunCpuState& cpu, const TVigrunModuleOptions& o) {
  const QString& title = o.Texts[kTextRegisters];
  // The dash line is one longer than the title, to cover the colon as well.
  if (!o.AddAssemblerAndCPU) return title + QLatin1Char(':') + kCrLf + QString(title.size() + 1, QLatin1Char('-')) + kCrLf;
  auto reg = [&](int r) { return cpu.Valid ? HexAddress(cpu.Registers[r]) : QStringLiteral("????").leftJustified(16, QLatin1Char(' ')); };
  const struct {
    const char* a;
    int ra;
    const char* b;
    int rb;
  } pairs[] = {{"RAX", kRegRax, "RDI", kRegRdi}, {"RBX", kRegRbx, "RSI", kRegRsi}, {"RCX", kRegRcx, "RSP", kRegRsp},
               {"RDX", kRegRdx, "RIP", kRegRip}, {"R8 ", kRegR8, "R12", kRegR12},   {"R9 ", kRegR9, "R13", kRegR13},
               {"R10", kRegR10, "R14", kRegR14}, {"R11", kRegR11, "R15", kRegR15},  {"RBP", kRegRbp, "RFL", kRegFlags}};
  // 45 is the length of a register line: "RAX: " (5), 16 digits, 3 blanks, "RDI: " (5) and 16
  // digits.
  QString text = title + QLatin1Char(':') + kCrLf + QString(45, QLatin1Char('-')) + kCrLf;
  for (const auto& p : pairs)
    text += QStringLiteral("%1: %2   %3: %4").arg(QLatin1String(p.a), reg(p.ra), QLatin1String(p.b), reg(p.rb)) + kCrLf;
  // 37 is the width of the stack column (16 + 2 + 16) plus the 3 blanks before the dump. Its
  // dashes are 34; the dump's 83 are 18 + 16 × 3 + 1 + 16.
  text += kCrLf + (o.Texts[kTextStack] + QLatin1Char(':')).leftJustified(37, QLatin1Char(' ')) + o.Texts[kTextMemoryDump] + QLatin1Char(':') + kCrLf;
  text += QString(34, QLatin1Char('-')) + QStringLiteral("   ") + QString(83, QLatin1Char('-')) + kCrLf;
  // There are always 16 rows. Missing stack slots show 16 "?" per field, and each dump row's
  // address is MemoryAddress + 16 × i even where no bytes were read.
  for (int i = 0; i < 16; ++i) {
    const bool slot = i < static_cast<int>(cpu.Stack.size());
    text += QStringLiteral("%1: %2   %3: ")
                .arg(slot ? HexAddress(cpu.Stack[i].first) : QString(16, QLatin1Char('?')),
                     slot ? HexAddress(cpu.Stack[i].second) : QString(16, QLatin1Char('?')),
                     HexAddress(cpu.MemoryAddress + 16 * i));
    QString bytes;
    QString chars;
    for (int b = 0; b < 16; ++b) {
      const int at = 16 * i + b;
      if (at < static_cast<int>(cpu.Memory.size())) {
        const std::uint8_t v = cpu.Memory[at];
        bytes += QStringLiteral("%1 ").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        // Only printable ASCII, 32 to 126, appears in the character column; any other byte shows
        // as ".".
        chars += v < 32 || v > 126 ? QLatin1Char('.') : QLatin1Char(static_cast<char>(v));
      } else {
        bytes += QStringLiteral("?? ");
        chars += QLatin1Char('?');
      }
    }
    text += bytes + QLatin1Char(' ') + chars + kCrLf;
  }
  return text;
}
