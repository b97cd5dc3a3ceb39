// The export reads the report as the report builder wrote it: titled sections, numbered items and
// "|"-framed table rows; what it does not recognise is left out rather than guessed.
#include "xml_export.h"

#include <QRegularExpression>
#include <QStringList>

#include "report/text_1252.h"

namespace {

// Part tells which section the current lines belong to. It starts at General and changes only when
// a table section's title is found.
enum class Part { General, CallStack, Modules, Processes, Assembler, Cpu };

QStringList Cells(const QString& row) {
  QStringList cells = row.split(QLatin1Char('|'));
  // The pieces before the first bar and after the last are dropped. Example: "| A | B |" gives "A"
  // and "B".
  cells.removeFirst();
  cells.removeLast();
  for (QString& c : cells) c = c.trimmed();
  return cells;
}

// An empty line is not a dash line.
bool DashLine(const QString& line) { return !line.isEmpty() && line.count(QLatin1Char('-')) == line.size(); }

QString Capture(const QString& text, const QString& pattern) {
  const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
  // The result is the first group, or empty when there is no match.
  return m.hasMatch() ? m.captured(1) : QString();
}

class ReportReader {
 public:
  ReportReader(const QString& report, const TVigrunModuleOptions& o) : o_(o), lines_(report.split(QStringLiteral("\r\n"))) {}

  TXMLItem Read() {
    // The version is whatever follows "VigrunLog " on the first line; it is empty when that line
    // has another form.
    TXMLItem log{QStringLiteral("Log"), {{QStringLiteral("Version"), Capture(lines_.value(0), QStringLiteral("^VigrunLog (\\S+)"))}}, {}, {}};
    general_ = &log.Add(QStringLiteral("General"));
    callStack_ = &log.Add(QStringLiteral("CallStack"));
    modules_ = &log.Add(QStringLiteral("Modules"));
    processes_ = &log.Add(QStringLiteral("Processes"));
    assembler_ = &log.Add(QStringLiteral("Assembler"));
    cpu_ = &log.Add(QStringLiteral("CPU"));
    registers_ = &cpu_->Add(QStringLiteral("Registers"));
    stack_ = &cpu_->Add(QStringLiteral("Stack"));
    dump_ = &cpu_->Add(QStringLiteral("MemoryDump"));
    for (int i = 1; i < lines_.size(); ++i) ReadLine(i);
    // The element name is written as it stands. Its text is the last value read from the request
    // group, or empty.
    log.Add(QStringLiteral("HoToReproduce"), {{QStringLiteral("Text"), reproduce_}});
    return log;
  }

 private:
  bool Title(int i, const QString& title) const {
    // A title counts only when its line is followed by a dash line. This keeps a cell or value
    // that equals the title from switching sections.
    return lines_[i] == title + QLatin1Char(':') && i + 1 < lines_.size() && DashLine(lines_[i + 1]);
  }

  void ReadLine(int i) {
    const QString& line = lines_[i];
    const std::pair<TVigrunText, Part> titles[] = {{kTextCallStackTitle, Part::CallStack}, {kTextModulesTitle, Part::Modules},
                                                   {kTextProcessesTitle, Part::Processes}, {kTextAssemblerTitle, Part::Assembler},
                                                   {kTextRegisters, Part::Cpu}};
    // Finding a title switches the part and marks the next framed row as the table's header. The
    // title's own dash line then fails every row test.
    for (const auto& [text, part] : titles)
      if (Title(i, o_.Texts[text])) {
        part_ = part;
        tableHeader_ = true;
        return;
      }
    switch (part_) {
      case Part::General: return General(i);
      case Part::CallStack: return CallStackRow(line);
      case Part::Modules: return TableRow(line, modules_, QStringLiteral("Module"), {"Handle", "Name", "Description", "Version", "Size", "Modified", "Path"});
      case Part::Processes: return TableRow(line, processes_, QStringLiteral("Process"), {"ID", "Name", "Description", "Version", "Memory", "Priority", "Threads", "Path"});
      case Part::Assembler: return AssemblerLine(line);
      case Part::Cpu: return CpuLine(line);
    }
  }

  void General(int i) {
    const QString& line = lines_[i];
    // Inserted sections sit before the call stack, so they are read here as groups too. A group's
    // ID stays empty until one of its items is read.
    if (line.endsWith(QLatin1Char(':')) && !line.startsWith(QLatin1Char(' ')) && i + 1 < lines_.size() && DashLine(lines_[i + 1])) {
      group_ = &general_->Add(QStringLiteral("Group"), {{QStringLiteral("ID"), QString()}, {QStringLiteral("Label"), line.chopped(1)}});
      groupLabel_ = line.chopped(1);
      return;
    }
    // The label is taken lazily up to the blanks that pad it before ": ". Example: "  1.3 Version
    // : 6.0" gives ID "1.3", label "Version" and value "6.0".
    static const QRegularExpression item(QStringLiteral("^  (\\d+)\\.(\\d+) (.*?) *: (.*)$"));
    const QRegularExpressionMatch m = item.match(line);
    if (m.hasMatch() && group_) {
      // The group's ID comes from its items' section number, so a group whose items are all hidden
      // keeps an empty ID.
      group_->Attributes[0].second = m.captured(1);
      item_ = &group_->Add(QStringLiteral("Line"), {{QStringLiteral("ID"), m.captured(1) + QLatin1Char('.') + m.captured(2)},
                                                    {QStringLiteral("Label"), m.captured(3)},
                                                    {QStringLiteral("Value"), m.captured(4)}});
      // Each item of the request group overwrites `reproduce_`, so the last one wins.
      if (groupLabel_ == o_.Texts[kTextRequestSection]) reproduce_ = m.captured(4);
      return;
    }
    // A value of several lines goes on with lines indented by one blank.
    if (item_ && line.startsWith(QLatin1Char(' ')) && !line.startsWith(QStringLiteral("  "))) {
      // Attribute 2 is the item's Value. The line is joined with CR LF without its leading blank,
      // so an empty line written as " ." comes back as ".".
      item_->Attributes[2].second += QStringLiteral("\r\n") + line.mid(1);
      if (groupLabel_ == o_.Texts[kTextRequestSection]) reproduce_ = item_->Attributes[2].second;
    }
  }

  // The first row of a table is its header.
  bool DataRow(const QString& line) {
    // Lines not starting with "|" and frame lines such as "|----|" are never data rows. Neither of
    // them uses up the header skip.
    if (!line.startsWith(QLatin1Char('|')) || DashLine(line.mid(1).chopped(1))) return false;
    if (tableHeader_) {
      tableHeader_ = false;
      return false;
    }
    return true;
  }

  void CallStackRow(const QString& line) {
    if (!DataRow(line)) return;
    const QStringList cells = Cells(line);
    // A single cell is a header row. Leak headers become MemoryLeak elements, and the rows after
    // one become its children through `thread_`.
    if (cells.size() == 1) {
      const QString& head = cells[0];
      // Only the first leak header starts with "+", so the others are recognised by the
      // memory-leak text at their start.
      if (head.startsWith(QLatin1Char('+')) || head.startsWith(o_.Texts[kTextMemoryLeak])) {
        thread_ = &callStack_->Add(QStringLiteral("MemoryLeak"),
                                   {{QStringLiteral("Type"), Capture(head, o_.Texts[kTextLeakType] + QStringLiteral("=([^;]*)"))},
                                    {QStringLiteral("TotalSize"), Capture(head, o_.Texts[kTextLeakTotalSize] + QStringLiteral("=(\\d+)"))},
                                    {QStringLiteral("Count"), Capture(head, o_.Texts[kTextLeakCount] + QStringLiteral("=(\\d+)"))}});
        return;
      }
      QString element = QStringLiteral("RunningThread");
      if (head.startsWith(o_.Texts[kTextCallingThread])) element = QStringLiteral("CallingThread");
      else if (head.startsWith(QLatin1Char('*') + o_.Texts[kTextExceptionThread]) || head.startsWith(o_.Texts[kTextExceptionThread])) element = QStringLiteral("ExceptionThread");
      const bool main = head.contains(QStringLiteral("[") + o_.Texts[kTextMainThread] + QLatin1Char(']'));
      thread_ = &callStack_->Add(element, {{QStringLiteral("ID"), Capture(head, o_.Texts[kTextThreadId] + QStringLiteral("=(\\d+)"))},
                                           {QStringLiteral("Priority"), Capture(head, o_.Texts[kTextThreadPriority] + QStringLiteral("=(-?\\d+)"))},
                                           {QStringLiteral("MainThread"), main ? QStringLiteral("True") : QStringLiteral("False")}});
      return;
    }
    // Only six-cell rows are stack entries. Rows before any header go directly under CallStack.
    if (cells.size() != 6) return;
    TXMLItem* parent = thread_ ? thread_ : callStack_;
    // Number and Offset are split from "line[offset]". Example: "120[4]" gives 120 and 4, and an
    // empty cell gives two empty values.
    parent->Add(QStringLiteral("Line"), {{QStringLiteral("Address"), cells[0]},
                                         {QStringLiteral("Module"), cells[1]},
                                         {QStringLiteral("Unit"), cells[2]},
                                         {QStringLiteral("Class"), cells[3]},
                                         {QStringLiteral("Procedure"), cells[4]},
                                         {QStringLiteral("Number"), Capture(cells[5], QStringLiteral("^(\\d+)"))},
                                         {QStringLiteral("Offset"), Capture(cells[5], QStringLiteral("\\[(-?\\d+)\\]"))}});
  }

  void TableRow(const QString& line, TXMLItem* parent, const QString& element, std::initializer_list<const char*> names) {
    if (!DataRow(line)) return;
    const QStringList cells = Cells(line);
    // A row with a different number of cells than names is dropped. Otherwise its attributes are
    // named in column order.
    if (cells.size() != static_cast<qsizetype>(names.size())) return;
    std::vector<std::pair<QString, QString>> attributes;
    int c = 0;
    for (const char* name : names) attributes.emplace_back(QLatin1String(name), cells[c++]);
    parent->Add(element, std::move(attributes));
  }

  void AssemblerLine(const QString& line) {
    // A "; " line that is not the dashed underline sets the comment. It stays on every following
    // instruction until the next such line, and is empty before the first.
    if (line.startsWith(QStringLiteral("; ")) && !DashLine(line.mid(2))) {
      comment_ = line.mid(2);
      return;
    }
    // The instruction needs 8 to 16 upper-case hex digits and two blanks. The rest of the line is
    // trimmed only at its ends.
    static const QRegularExpression instruction(QStringLiteral("^([0-9A-F]{8,16})  (.*)$"));
    const QRegularExpressionMatch m = instruction.match(line);
    if (!m.hasMatch()) return;
    assembler_->Add(QStringLiteral("Line"), {{QStringLiteral("Address"), m.captured(1)},
                                             {QStringLiteral("Command"), m.captured(2).trimmed()},
                                             {QStringLiteral("Comment"), comment_}});
  }

  void CpuLine(const QString& line) {
    static const QRegularExpression registers(QStringLiteral("^(\\w+) *: (\\S+)   (\\w+) *: (\\S+)$"));
    static const QRegularExpression dump(
        QStringLiteral("^([0-9A-F?]{8,16}): ([0-9A-F?]{8,16})   ([0-9A-F]{8,16}): ((?:[0-9A-F?]{2} ){16}) (.*)$"));
    QRegularExpressionMatch m = dump.match(line);
    // A dump row gives two elements: its stack slot under Stack and its 16 bytes under MemoryDump.
    // The bytes lose their trailing blank, and any "?" is kept as written.
    if (m.hasMatch()) {
      stack_->Add(QStringLiteral("Line"), {{QStringLiteral("Address"), m.captured(1)}, {QStringLiteral("Value"), m.captured(2)}});
      dump_->Add(QStringLiteral("Line"), {{QStringLiteral("Address"), m.captured(3)},
                                          {QStringLiteral("Bytes"), m.captured(4).trimmed()},
                                          {QStringLiteral("Chars"), m.captured(5)}});
      return;
    }
    m = registers.match(line);
    if (!m.hasMatch()) return;
    // Each register line adds two attributes named after the registers. The padded "R8 :" form
    // yields "R8". Lines that match neither pattern are ignored.
    registers_->Attributes.emplace_back(m.captured(1), m.captured(2));
    registers_->Attributes.emplace_back(m.captured(3), m.captured(4));
  }

  const TVigrunModuleOptions& o_;
  QStringList lines_;
  Part part_ = Part::General;
  bool tableHeader_ = false;
  TXMLItem *general_ = nullptr, *callStack_ = nullptr, *modules_ = nullptr, *processes_ = nullptr;
  TXMLItem *assembler_ = nullptr, *cpu_ = nullptr, *registers_ = nullptr, *stack_ = nullptr, *dump_ = nullptr;
  TXMLItem *group_ = nullptr, *item_ = nullptr, *thread_ = nullptr;
  QString groupLabel_, comment_, reproduce_;
};

}  // namespace

TXMLItem& TXMLItem::Add(const QString& name, std::vector<std::pair<QString, QString>> attributes) {
  // The child is appended last, and a reference to it is returned so the caller can add to it.
  Children.push_back(TXMLItem{name, std::move(attributes), {}, {}});
  return Children.back();
}

// Each level indents by two blanks. An element with no text and no children closes itself;
// otherwise its text follows the opening tag and each child comes on its own line.
QByteArray TXMLItem::Write(int level) const {
  const QByteArray indent(2 * level, ' ');
  QByteArray out = indent + '<' + Name.toLatin1();
  for (const auto& [name, value] : Attributes) out += ' ' + name.toLatin1() + "=\"" + XmlEscape(value) + '"';
  if (Text.isEmpty() && Children.empty()) return out + "/>\r\n";
  out += '>' + XmlEscape(Text) + "\r\n";
  for (const TXMLItem& child : Children) out += child.Write(level + 1);
  return out + indent + "</" + Name.toLatin1() + ">\r\n";
}

TXMLItem ReportToXml(const QString& report, const TVigrunModuleOptions& options) { return ReportReader(report, options).Read(); }

QByteArray LogToXml(const QStringList& reports, const TVigrunModuleOptions& options) {
  QByteArray out = "<Doc>\r\n";
  // Each report becomes one Log element at level 1 under a single Doc root.
  for (const QString& report : reports) out += ReportToXml(report, options).Write(1);
  return out + "</Doc>";
}

// Text is converted to code page 1252 first. Every byte outside 32–126, and each of " & ' < >,
// becomes a three-digit decimal reference. Example: "<" (60) gives "&#060;", and CR (13) gives
// "&#013;".
QByteArray XmlEscape(const QString& text) {
  QByteArray out;
  for (char c : ToCp1252(text)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 127 || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>')
      out += "&#" + QByteArray::number(b).rightJustified(3, '0') + ';';
    else
      out += c;
  }
  return out;
}
