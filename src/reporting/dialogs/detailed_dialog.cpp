// The pages show the report itself: the General, Assembler and CPU pages are its sections as rich
// text, the lists are built from the same entries the report's tables were.
#include "detailed_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/events.h"
#include "dialogs/dialog_behaviour.h"
#include "dialogs/own_caption.h"
#include "dialogs/report_table_rows.h"

namespace {

// Span indexes this table by its colour argument, which must lie from 0 to 6. Index 0 is the first
// line, 1 item numbers, 2 dashes and titles, 3 values and plain lines, 4 labels.
const QColor kColours[] = {QColor(0, 100, 100), QColor(0, 0, 0), QColor(40, 40, 40), QColor(0, 0, 160),
                           QColor(160, 0, 0),   QColor(80, 80, 80), QColor(0, 100, 0)};

// The text is escaped before it is wrapped, so "<" or "&" in the report shows as text, not markup.
QString Span(const QString& text, int colour, bool bold = false) {
  const QString escaped = text.toHtmlEscaped();
  const QString coloured = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(kColours[colour].name(), escaped);
  return bold ? QStringLiteral("<b>") + coloured + QStringLiteral("</b>") : coloured;
}

// The part of the report from `start` up to `end` (to its end when `end` is empty).
QString Part(const QString& report, const QString& start, const QString& end) {
  // Only the first occurrence of start counts, and end is looked for only after it. When start is
  // missing the result is empty; when end is missing it runs to the report's end. For "A x B y",
  // start "A" and end "B" give "A x".
  const qsizetype from = report.indexOf(start);
  if (from < 0) return {};
  const qsizetype to = end.isEmpty() ? -1 : report.indexOf(end, from + start.size());
  return report.mid(from, to < 0 ? -1 : to - from).trimmed();
}

QWidget* TextPage(const QString& title, const QString& section, QWidget* parent, const TDialogFonts& fonts) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  auto* label = new QLabel(title, page);
  label->setObjectName(QLatin1String(kPageTitle));
  auto* text = new QTextEdit(page);
  text->setObjectName(QLatin1String(kPageContent));
  text->setReadOnly(true);
  text->setTabChangesFocus(true);
  text->setFont(fonts.Fixed);
  label->setFont(fonts.Title);
  // ReportSectionHtml splits on CRLF only, so the section keeps the report's line breaks.
  text->setHtml(ReportSectionHtml(section));
  layout->addWidget(label);
  layout->addWidget(text);
  return page;
}

// The list is returned and its page is given back through the out-parameter: callers fill the list
// and add the page as a tab.
QTreeWidget* ListPage(const QString& title, const QStringList& columns, QTabWidget* tabs, QWidget** page) {
  *page = new QWidget(tabs);
  auto* layout = new QVBoxLayout(*page);
  auto* label = new QLabel(title, *page);
  label->setObjectName(QLatin1String(kPageTitle));
  auto* list = new QTreeWidget(*page);
  list->setObjectName(QLatin1String(kPageContent));
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setAlternatingRowColors(false);
  // White base and black text regardless of the style's palette.
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  list->setPalette(palette);
  layout->addWidget(label);
  layout->addWidget(list);
  return list;
}

// Every column as wide as its widest cell or its header, so that nothing is cut off.
void FitColumns(QTreeWidget* list) {
  // resizeColumnToContents can leave a column narrower than its header; taking the larger of that
  // and the header's size hint keeps both readable.
  for (int c = 0; c < list->columnCount(); ++c) {
    list->resizeColumnToContents(c);
    list->setColumnWidth(c, std::max(list->columnWidth(c), list->header()->sectionSizeHint(c)));
  }
}

void AlignRight(QTreeWidgetItem* item, std::initializer_list<int> columns) {
  for (int c : columns) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

// The first line is always bold in colour 0. A line made only of dashes gets colour 2. A title
// ends with ":", has no leading space, is not the last line, and is bold colour 2. A numbered item
// is split into three spans. Everything else gets colour 3.
QString ReportSectionHtml(const QString& text) {
  QString html = QStringLiteral("<pre style=\"font-family:monospace\">");
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const bool dashes = !line.isEmpty() && line.count(QLatin1Char('-')) == line.size();
    // The last line is never a title, even when it ends with ":".
    const bool title = i + 1 < lines.size() && line.endsWith(QLatin1Char(':')) && !line.startsWith(QLatin1Char(' '));
    if (i == 0) {
      html += Span(line, 0, true);
    } else if (dashes) {
      html += Span(line, 2);
    } else if (title) {
      html += Span(line, 2, true);
    } else if (line.startsWith(QStringLiteral("  ")) && line.indexOf(QStringLiteral(": ")) > 0 && line.at(2).isDigit()) {
      // "  2.6 Message : text": the number, the label, the value.
      const qsizetype space = line.indexOf(QLatin1Char(' '), 2);
      // For "  2.6 Message : text", space is 5 and colon 14: the number is mid(2, 3) "2.6", the
      // label mid(5, 11) " Message : ", the value "text". The condition guarantees ": " exists, so
      // a space is always found by then.
      const qsizetype colon = line.indexOf(QStringLiteral(": "));
      html += QStringLiteral("  ") + Span(line.mid(2, space - 2), 1) + Span(line.mid(space, colon + 2 - space), 4) +
              Span(line.mid(colon + 2), 3);
    } else {
      html += Span(line, 3);
    }
    // Inside <pre> the newline is what breaks the line.
    html += QLatin1Char('\n');
  }
  return html + QStringLiteral("</pre>");
}

// Send starts true only when it is configured checked and sending is possible.
TVigrunDetailedDialog::TVigrunDetailedDialog(const TVigrunModuleOptions& o, const TVigrunDialogContext& context,
                                             TVigrunDialogSettings& settings, const QString& settingsPath)
    : options_(o), context_(context), settings_(settings), settingsPath_(settingsPath) {
  setObjectName(QStringLiteral("VG_DIALOG"));
  setWindowTitle(o.Texts[kTextDialogCaption]);
  const TDialogFonts fonts = DialogFonts();
  setFont(fonts.Normal);
  if (o.StayOnTop) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    inFront_ = new TStayInFront(this);
  }
  painted_ = new TPaintedCheck(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The painted caption goes into the margin-less outer layout first, so it sits on top, edge to
  // edge.
  if (o.OwnLook) AddOwnLook(outer, fonts.Title);
  result_.Send = o.SendChecked && context.CanSend;
  result_.Screenshot = o.ScreenshotChecked;

  // The outer layout holds the painted caption edge to edge; the controls keep the usual margins.
  auto* layout = new QVBoxLayout;
  const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
  layout->setContentsMargins(margin, margin, margin, margin);
  outer->addLayout(layout, 1);
  // Existing comment covers the width.
  setMinimumWidth(419);  // as wide as the classic dialog, so the message keeps to few lines
  AddHeader(layout);
  AddPages(layout, fonts);
  AddCheckBoxes(layout);
  AddButtons(layout);
  // Without the window manager's frame the corner grip is what resizes the detailed dialog.
  if (caption_) {
    grip_ = new QSizeGrip(this);
    outer->addWidget(grip_, 0, Qt::AlignBottom | Qt::AlignRight);
  }
  ConnectButtons();
  // The event filters are installed on the children that exist now, so this follows every Add
  // step; a widget created later would not reset the idle count.
  StartAutoClose();
  // SetDetailed needs tabs_ and grip_, so it runs last.
  SetDetailed(context.DetailedMode || o.StartDetailed);
}

void TVigrunDetailedDialog::AddOwnLook(QVBoxLayout* outer, const QFont& titleFont) {
  QPalette own = palette();
  own.setColor(QPalette::Window, QColor(212, 208, 200));
  setPalette(own);
  setAutoFillBackground(true);
  // Frameless, so the window manager draws no caption and TOwnCaption stands in for it.
  setWindowFlag(Qt::FramelessWindowHint);
  caption_ = new TOwnCaption(this, titleFont);
  outer->addWidget(caption_);
}

void TVigrunDetailedDialog::AddHeader(QVBoxLayout* layout) {
  auto* header = new QHBoxLayout;
  auto* symbol = new QLabel(this);
  symbol->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  auto* message = new QLabel(context_.Message, this);
  message->setObjectName(QLatin1String(kDetailedHeader));
  message->setWordWrap(true);
  // The symbol stands clear of the message's first letter.
  header->setSpacing(10);
  header->addWidget(symbol, 0, Qt::AlignTop);
  header->addWidget(message, 1);
  layout->addLayout(header);
}

void TVigrunDetailedDialog::AddPages(QVBoxLayout* layout, const TDialogFonts& fonts) {
  const TVigrunModuleOptions& o = options_;
  const QString& report = context_.Report;
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QLatin1String(kDetailedTabs));
  // General runs from "VigrunLog" up to the call-stack title with its colon.
  const QString general = Part(report, QStringLiteral("VigrunLog"), o.Texts[kTextCallStackTitle] + QLatin1Char(':'));
  tabs_->addTab(TextPage(o.Texts[kTextGeneralTitle], general, tabs_, fonts), o.Texts[kTextGeneralTab]);
  AddCallStackPage();
  if (o.AddModulesAndProcesses) {
    AddModulesPage();
    AddProcessesPage();
  }
  if (o.AddAssemblerAndCPU) {
    const QString assembler = Part(report, o.Texts[kTextAssemblerTitle] + QLatin1Char(':'), o.Texts[kTextRegisters] + QLatin1Char(':'));
    tabs_->addTab(TextPage(o.Texts[kTextAssemblerTitle], assembler, tabs_, fonts), o.Texts[kTextAssemblerTab]);
    const QString cpu = Part(report, o.Texts[kTextRegisters] + QLatin1Char(':'), QString());
    tabs_->addTab(TextPage(o.Texts[kTextCpuTitle], cpu, tabs_, fonts), o.Texts[kTextCpuTab]);
  }
  // The first tab is chosen after every page exists, because it is matched against the tab titles.
  ShowConfiguredFirstTab();
  layout->addWidget(tabs_, 1);
}

void TVigrunDetailedDialog::AddCallStackPage() {
  const TVigrunModuleOptions& o = options_;
  QWidget* page = nullptr;
  const QStringList columns{o.Texts[kTextAddressColumn], o.Texts[kTextModuleColumn], o.Texts[kTextUnitColumn],
                            o.Texts[kTextClassColumn], o.Texts[kTextProcedureColumn], o.Texts[kTextLineColumn]};
  QTreeWidget* stack = ListPage(o.Texts[kTextCallStackTitle], columns, tabs_, &page);
  // Root decoration is turned back on here, because thread rows hold their entries as children.
  stack->setRootIsDecorated(true);
  QTreeWidgetItem* thread = nullptr;
  const QIcon fullSymbol = style()->standardIcon(QStyle::SP_FileIcon);
  const QIcon partSymbol = style()->standardIcon(QStyle::SP_FileLinkIcon);
  // A thread row becomes a top-level item spanning all columns and is expanded; later rows nest
  // under the latest thread, and rows before any thread go to the top level.
  for (const TReportTableRow& r : ReportTableRows(context_.Report, o.Texts[kTextCallStackTitle])) {
    if (r.Thread) {
      thread = new QTreeWidgetItem(stack, r.Cells);
      thread->setFirstColumnSpanned(true);
      thread->setExpanded(true);
      continue;
    }
    auto* row = thread ? new QTreeWidgetItem(thread, r.Cells) : new QTreeWidgetItem(stack, r.Cells);
    // A full symbol for entries with a source line, a lighter one for those named by module or procedure.
    row->setIcon(0, r.Cells.value(5).isEmpty() ? partSymbol : fullSymbol);
  }
  FitColumns(stack);
  tabs_->addTab(page, o.Texts[kTextCallStackTab]);
}

void TVigrunDetailedDialog::AddModulesPage() {
  const TVigrunModuleOptions& o = options_;
  QWidget* page = nullptr;
  const QStringList columns{o.Texts[kTextModuleHandleColumn], o.Texts[kTextModuleNameColumn],
                            o.Texts[kTextModuleDescriptionColumn], o.Texts[kTextModuleVersionColumn],
                            o.Texts[kTextModuleSizeColumn], o.Texts[kTextModulePathColumn],
                            o.Texts[kTextModuleModifiedColumn]};
  modules_ = ListPage(o.Texts[kTextModulesTitle], columns, tabs_, &page);
  // The report has the date before the path, the list the path first.
  for (const TReportTableRow& r : ReportTableRows(context_.Report, o.Texts[kTextModulesTitle])) {
    // Rows with fewer than seven cells are skipped, because the reordering reads cell 6.
    if (r.Thread || r.Cells.size() < 7) continue;
    // Cells 0 to 4 keep their place, then cell 6 and cell 5: the report's date-then-path becomes
    // path-then-date.
    auto* row = new QTreeWidgetItem(modules_, r.Cells.mid(0, 5) << r.Cells[6] << r.Cells[5]);
    // Columns 3 and 4 are right-aligned.
    AlignRight(row, {3, 4});
  }
  // Saved widths replace fitting entirely; the seven matches the column count.
  if (settings_.ColModSaved)
    for (int c = 0; c < 7; ++c) modules_->setColumnWidth(c, settings_.ColMod[c]);
  else
    FitColumns(modules_);
  tabs_->addTab(page, o.Texts[kTextModulesTab]);
}

void TVigrunDetailedDialog::AddProcessesPage() {
  const TVigrunModuleOptions& o = options_;
  QWidget* page = nullptr;
  const QStringList columns{o.Texts[kTextProcessIdColumn], o.Texts[kTextProcessNameColumn],
                            o.Texts[kTextProcessDescriptionColumn], o.Texts[kTextProcessVersionColumn],
                            o.Texts[kTextProcessMemoryColumn], o.Texts[kTextProcessPriorityColumn],
                            o.Texts[kTextProcessThreadsColumn], o.Texts[kTextProcessPathColumn]};
  processes_ = ListPage(o.Texts[kTextProcessesTitle], columns, tabs_, &page);
  for (const TReportTableRow& r : ReportTableRows(context_.Report, o.Texts[kTextProcessesTitle])) {
    if (r.Thread) continue;
    AlignRight(new QTreeWidgetItem(processes_, r.Cells), {3, 4, 5, 6});
  }
  // Same rule for the eight process columns.
  if (settings_.ColProSaved)
    for (int c = 0; c < 8; ++c) processes_->setColumnWidth(c, settings_.ColPro[c]);
  else
    FitColumns(processes_);
  tabs_->addTab(page, o.Texts[kTextProcessesTab]);
}

// The configured first tab, by its title; General when that page is not there.
void TVigrunDetailedDialog::ShowConfiguredFirstTab() {
  // FirstTab indexes this array; out of range leaves the first page. The match is by title, so a
  // configured page that was not added leaves General, and when two titles match, the later tab
  // wins.
  const TVigrunText configured[] = {kTextGeneralTab, kTextCallStackTab, kTextModulesTab, kTextProcessesTab, kTextAssemblerTab, kTextCpuTab};
  tabs_->setCurrentIndex(0);
  if (options_.FirstTab >= 0 && options_.FirstTab < 6)
    for (int i = 0; i < tabs_->count(); ++i)
      if (tabs_->tabText(i) == options_.Texts[configured[options_.FirstTab]]) tabs_->setCurrentIndex(i);
}

// The three check boxes, and the support link at the right of their row.
void TVigrunDetailedDialog::AddCheckBoxes(QVBoxLayout* layout) {
  const TVigrunModuleOptions& o = options_;
  auto* checks = new QHBoxLayout;
  send_ = new QCheckBox(o.Texts[kTextSendBox], this);
  send_->setObjectName(QLatin1String(kDetailedSendBox));
  send_->setChecked(result_.Send);
  // The send box shows only when sending is possible; the screenshot box also needs Screenshots
  // and is enabled only while send is checked.
  send_->setVisible(context_.CanSend);
  screenshot_ = new QCheckBox(o.Texts[kTextScreenshotBox], this);
  screenshot_->setObjectName(QLatin1String(kDetailedScreenshotBox));
  screenshot_->setChecked(o.ScreenshotChecked);
  screenshot_->setVisible(context_.CanSend && context_.Screenshots);
  screenshot_->setEnabled(send_->isChecked());
  connect(send_, &QCheckBox::toggled, screenshot_, &QWidget::setEnabled);
  copy_ = new QCheckBox(o.Texts[kTextCopyBox], this);
  copy_->setObjectName(QLatin1String(kDetailedCopyBox));
  copy_->setVisible(o.ShowCopyToClipboard);
  support_ = new QLabel(QStringLiteral("<a href=\"support\">%1</a>").arg(o.Texts[kTextSupportLink].toHtmlEscaped()), this);
  support_->setVisible(!o.SupportURL.isEmpty());
  // Stay-in-front is dropped and the top hint cleared, so the browser can open above the dialog;
  // setWindowFlag hides a visible window, hence show().
  connect(support_, &QLabel::linkActivated, this, [this] {
    if (inFront_) inFront_->Drop();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    QDesktopServices::openUrl(QUrl(options_.SupportURL));
  });
  checks->addWidget(send_);
  checks->addWidget(screenshot_);
  checks->addWidget(copy_);
  checks->addStretch();
  checks->addWidget(support_);
  layout->addLayout(checks);
}

void TVigrunDetailedDialog::AddButtons(QVBoxLayout* layout) {
  const TVigrunModuleOptions& o = options_;
  auto* buttons = new QHBoxLayout;
  terminate_ = new QPushButton(context_.TerminateRestarts ? o.Texts[kTextRestartButton] : o.Texts[kTextTerminateButton], this);
  terminate_->setObjectName(QLatin1String(kDetailedTerminateButton));
  terminate_->setVisible(context_.ShowTerminate);
  custom_ = new QPushButton(o.Texts[kTextCustomButton], this);
  custom_->setObjectName(QLatin1String(kDetailedCustomButton));
  custom_->setVisible(o.ShowCustomButton);
  ok_ = new QPushButton(o.Texts[kTextOkButton], this);
  ok_->setObjectName(QLatin1String(kDetailedOkButton));
  ok_->setDefault(true);
  details_ = new QPushButton(o.Texts[kTextDetailsButton], this);
  details_->setObjectName(QLatin1String(kDetailedDetailsButton));
  details_->setVisible(o.ShowDetailsButton);
  // Buttons are as wide as the widest of their texts and a letter, at least 75, and 25 high.
  int width = 75;
  for (int t = kTextOkButton; t <= kTextCustomButton; ++t)
    width = std::max(width, fontMetrics().horizontalAdvance(QString(o.Texts[t]).remove(QLatin1Char('&')) + QLatin1Char('W')));
  for (QPushButton* b : {terminate_, custom_, ok_, details_}) {
    b->setFixedSize(width, 25);
    // Only OK is auto-default, so Enter presses OK.
    b->setAutoDefault(b == ok_);
  }
  buttons->addWidget(terminate_);
  buttons->addWidget(custom_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addStretch();
  buttons->addWidget(details_);
  layout->addLayout(buttons);
}

void TVigrunDetailedDialog::ConnectButtons() {
  connect(ok_, &QPushButton::clicked, this, [this] { Close(false); });
  connect(terminate_, &QPushButton::clicked, this, [this] {
    result_.Terminate = true;
    Close(false);
  });
  connect(custom_, &QPushButton::clicked, this, [this] {
    if (FireCustomButtonClick(false)) Close(false);
  });
  connect(details_, &QPushButton::clicked, this, [this] { SetDetailed(!detailed_); });
  // Changing tabs counts as input for the auto-close count.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { idleSeconds_ = 0; });
}

// The count of idle seconds, which every input in the dialog starts again.
void TVigrunDetailedDialog::StartAutoClose() {
  // One tick per second; the timer runs only when AutoCloseSeconds is positive.
  autoClose_ = new QTimer(this);
  autoClose_->setInterval(1000);
  connect(autoClose_, &QTimer::timeout, this, &TVigrunDetailedDialog::AutoCloseTick);
  if (options_.AutoCloseSeconds > 0) autoClose_->start();
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void TVigrunDetailedDialog::SetDetailed(bool detailed) {
  // Geometry is saved while still detailed, before the dialog shrinks to its compact size.
  if (detailed_ && !detailed) SaveGeometryToSettings();
  detailed_ = detailed;
  tabs_->setVisible(detailed);
  if (grip_) grip_->setVisible(detailed);
  if (!detailed) {
    // The window state is reset before adjustSize, so a maximized window can shrink.
    setWindowState(Qt::WindowNoState);
    adjustSize();
    return;
  }
  QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen() : QGuiApplication::primaryScreen();
  // Without any screen, a 1024 by 768 area is assumed.
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The window is placed with PlaceInWorkArea, from the saved settings and the work area.
  setGeometry(PlaceInWorkArea(settings_, work));
  // State 3 is the value SaveGeometryToSettings writes for a maximized window.
  if (settings_.WindowsState == 3) setWindowState(Qt::WindowMaximized);
}

void TVigrunDetailedDialog::SaveGeometryToSettings() {
  settings_.Width = width();
  settings_.Height = height();
  settings_.Left = x();
  settings_.Top = y();
  // Stored as 3 when maximized, 6 when minimized, 1 otherwise.
  settings_.WindowsState = isMaximized() ? 3 : isMinimized() ? 6 : 1;
  // The lists exist only when AddModulesAndProcesses is set; otherwise the saved widths are left
  // as they were.
  if (modules_)
    for (int c = 0; c < 7; ++c) settings_.ColMod[c] = modules_->columnWidth(c);
  if (processes_)
    for (int c = 0; c < 8; ++c) settings_.ColPro[c] = processes_->columnWidth(c);
  settings_.Save(settingsPath_);
}

bool TVigrunDetailedDialog::NeverPainted() const { return painted_->GaveUp(); }

void TVigrunDetailedDialog::AutoCloseTick() {
  if (options_.AutoCloseSeconds <= 0) return;
  // The dialog cancels itself after that many ticks without input: with 30, the 30th idle second
  // calls reject.
  if (++idleSeconds_ >= options_.AutoCloseSeconds) reject();
}

bool TVigrunDetailedDialog::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: case QEvent::KeyPress: case QEvent::Shortcut:
      idleSeconds_ = 0;
      break;
    default:
      break;
  }
  // The filter only watches input; returning the base result lets every event through.
  return QDialog::eventFilter(watched, event);
}

// Timeout and Escape both come here: sending and copying are cleared, and the screenshot choice is
// left as it was.
void TVigrunDetailedDialog::reject() {
  result_.Send = false;
  result_.CopyToClipboard = false;
  result_.Shown = true;
  if (detailed_) SaveGeometryToSettings();
  QDialog::reject();
}

void TVigrunDetailedDialog::Close(bool cancelled) {
  if (!cancelled) {
    // Send is read only when sending is possible; otherwise it keeps its starting value, which was
    // then false.
    if (context_.CanSend) result_.Send = send_->isChecked();
    result_.Screenshot = screenshot_->isChecked();
    result_.CopyToClipboard = copy_->isChecked();
  }
  result_.Shown = true;
  // Geometry is saved only from the detailed view, whose size is the one worth restoring.
  if (detailed_) SaveGeometryToSettings();
  accept();
}
