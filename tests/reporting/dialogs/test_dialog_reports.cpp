// The dialogs with what real failures give them: a report written by a program that faulted among
// sleeping threads, a hostile report, and a picture of every dialog for the people who review them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "dialogs/classic_dialog.h"
#include "dialogs/detailed_dialog.h"
#include "dialogs/request_dialog.h"
#include "dialogs/send_progress.h"
#include "report/log_file.h"
#include "report/report_tables.h"

namespace {

// The report of a real program whose thread faulted while two others slept.
const QString& RealReport() {
  // The lambda runs once per test process, and every test shares its result. It runs vigrun_silent
  // with segv-among-threads, with XDG_DATA_HOME set to a temporary folder so the log is written
  // there and not into the user's data. The offscreen platform lets the program start without a
  // display. The folder is removed when the lambda returns, after the first report has been read
  // out of it.
  static const QString report = [] {
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VIGRUN_PROGRAMS "/vigrun_silent"), {QStringLiteral("segv-among-threads")});
    // If the program has not ended within a minute, the wait gives up and the log is read as it
    // stands.
    program.waitForFinished(60000);
    // value(0) gives an empty string when the log holds no report; each test that uses the report
    // asserts first that it is not empty.
    return TLogFile(home.path() + QStringLiteral("/VigrunLog/vigrun_silent.log")).Reports().value(0);
  }();
  return report;
}

struct Dialogs {
  TVigrunModuleOptions o;
  TVigrunDialogSettings settings;
  QTemporaryDir dir;
  QString Path() const { return dir.filePath(QStringLiteral("VigrunLog.ini")); }
  TVigrunDialogContext Context(const QString& report) const {
    TVigrunDialogContext c;
    c.Message = QStringLiteral("Access violation at address 0x55d3ac895040. Access of address (nil).");
    c.Report = report;
    c.CanSend = true;
    c.ShowTerminate = true;
    c.WillBeKept = true;
    return c;
  }
};

QString PageText(TVigrunDetailedDialog& dialog, int page) { return dialog.Tabs()->widget(page)->findChild<QTextEdit*>()->toPlainText(); }

TEST(DialogsWithRealReports, TheCallStackPageListsEveryThreadOfTheReportWithItsEntriesAndGeneralItsSections) {
  const QString& report = RealReport();
  ASSERT_FALSE(report.isEmpty());
  // What the report itself holds: thread headings and the entries under each.
  const QString section = report.section(QStringLiteral("Call Stack Information:"), 1).section(QStringLiteral("\r\n\r\n"), 0, 0);
  // The section is the text after "Call Stack Information:" up to the first blank line. A heading
  // line contains " Thread: ID=", and the expected heading is that line without its first and last
  // characters and outer spaces. An entry line has a digit at position 1 and a bar at position 17,
  // so mid(1, 16) takes the 16 characters between them. Entries that come before any heading are
  // skipped.
  QStringList headings;
  QList<QStringList> addresses;
  for (const QString& line : section.split(QStringLiteral("\r\n"))) {
    if (line.contains(QStringLiteral(" Thread: ID="))) {
      headings << line.mid(1).chopped(1).trimmed();
      addresses << QStringList();
    } else if (!headings.isEmpty() && line.size() > 17 && line.at(17) == QLatin1Char('|') && line.at(1).isDigit()) {
      addresses.last() << line.mid(1, 16);
    }
  }
  // Three threads: the one that faulted and the two that slept.
  ASSERT_EQ(headings.size(), 3);

  Dialogs d;
  TVigrunDetailedDialog dialog(d.o, d.Context(report), d.settings, d.Path());
  auto* stack = dialog.Tabs()->widget(1)->findChild<QTreeWidget*>();
  // The tree has one top-level item per heading, in the report's order, and the children of each
  // are its entries in the same order.
  ASSERT_EQ(stack->topLevelItemCount(), headings.size());
  for (int t = 0; t < headings.size(); ++t) {
    SCOPED_TRACE(headings[t].toStdString());
    QTreeWidgetItem* thread = stack->topLevelItem(t);
    EXPECT_EQ(thread->text(0), headings[t]);
    EXPECT_TRUE(thread->isExpanded());
    ASSERT_EQ(thread->childCount(), addresses[t].size());
    EXPECT_GT(thread->childCount(), 0);
    for (int e = 0; e < thread->childCount(); ++e) EXPECT_EQ(thread->child(e)->text(0), addresses[t][e]);
  }
  // The faulting thread comes first, and its heading starts with a star.
  EXPECT_TRUE(stack->topLevelItem(0)->text(0).startsWith(QStringLiteral("*Exception Thread")));
  // The General page: every general section of the report, nothing of the tables.
  const QString general = PageText(dialog, 0);
  // Section titles are the unindented lines ending in ':' before the call stack. Requiring at
  // least five makes sure the parse found real titles, so the loop is not checking nothing.
  const QString head = report.section(QStringLiteral("Call Stack Information:"), 0, 0);
  int titles = 0;
  for (const QString& line : head.split(QStringLiteral("\r\n")))
    if (line.endsWith(QLatin1Char(':')) && !line.startsWith(QLatin1Char(' '))) {
      ++titles;
      EXPECT_TRUE(general.contains(line)) << line.toStdString();
    }
  EXPECT_GE(titles, 5);
  EXPECT_TRUE(general.contains(QStringLiteral("2.5 Type")));
  // The tables stay off the General page; page 5 shows the registers.
  EXPECT_FALSE(general.contains(QStringLiteral("Call Stack Information")));
  EXPECT_TRUE(PageText(dialog, 5).contains(QStringLiteral("RIP: ")));
  // The modules list: the program itself among them, with its path.
  auto* modules = dialog.Tabs()->widget(2)->findChild<QTreeWidget*>();
  // Column 1 of the modules list holds the module's name.
  EXPECT_FALSE(modules->findItems(QStringLiteral("vigrun_silent"), Qt::MatchExactly, 1).isEmpty());
}

TEST(DialogsWithRealReports, AHostileReportShowsWhole) {
  // 1025 entries, a line of 10,000 characters and control characters in the message and the names.
  TVigrunModuleOptions o;
  // The path is "/opt/" plus 10,000 characters, 10,005 in all, which is the length checked at the
  // end.
  TVigrunModulesList modules = {{.Handle = 0x400000, .Path = QStringLiteral("/opt/") + QString(10000, QLatin1Char('m'))}};
  TVigrunStackList stack;
  stack.Threads = {{.Id = 7, .Main = true, .Failing = true}};
  // The addresses run from 0x401000 to 0x401000 + 1024. Each procedure name carries a control
  // character and a tab before its index.
  for (int i = 0; i < 1025; ++i)
    stack.Entries.push_back({.Kind = TVigrunEntryKind::Full, .Module = &modules[0], .Thread = 7, .Address = 0x401000u + i,
                             .Unit = QStringLiteral("a.cpp"), .Procedure = QStringLiteral("Passo\x01\t%1").arg(i), .Line = i + 1});
  const QString report = QStringLiteral("VigrunLog 6.0.21\r\n\r\nException:\r\n-----\r\n  2.6 Message : ") + QString(10000, QLatin1Char('x')) +
                         QStringLiteral("\r\n\r\n") + CallStackSection(stack, o) + ModulesSection(modules, o);
  Dialogs d;
  TVigrunDialogContext context = d.Context(report);
  // With the length given, fromLatin1 reads on past the embedded NUL instead of stopping at it.
  context.Message = QString::fromLatin1("linha\x07\x1b[31m\r\nnova\x00" "fim", 22);
  TVigrunDetailedDialog dialog(d.o, context, d.settings, d.Path());
  dialog.SetDetailed(true);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* tree = dialog.Tabs()->widget(1)->findChild<QTreeWidget*>();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1025);
  // Column 4 is the procedure. The last child ending in 1024 shows that no entry was dropped past
  // the thousandth.
  EXPECT_TRUE(tree->topLevelItem(0)->child(1024)->text(4).endsWith(QStringLiteral("1024")));
  EXPECT_TRUE(PageText(dialog, 0).contains(QString(10000, QLatin1Char('x'))));
  auto* modulesList = dialog.Tabs()->widget(2)->findChild<QTreeWidget*>();
  ASSERT_EQ(modulesList->topLevelItemCount(), 1);
  EXPECT_EQ(modulesList->topLevelItem(0)->text(5).size(), 10005);
  // The dialog answers: a page change and the close box go through.
  dialog.Tabs()->setCurrentIndex(1);
  // Escape is sent after a page change; the dialog hides, so a report this size does not stall its
  // input.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

// Saves the widget's picture under the build folder; a picture of one or two colours shows nothing.
void Picture(QWidget& widget, const QString& name) {
  // Colours are counted on every third pixel in both directions, which is enough to tell a painted
  // dialog from an empty or one-colour grab.
  const QImage image = widget.grab().toImage();
  const QString path = QStringLiteral(VIGRUN_SCREENSHOTS "/") + name + QStringLiteral(".png");
  EXPECT_TRUE(image.save(path)) << path.toStdString();
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 8) << name.toStdString();
}

TEST(DialogPictures, EveryDialogAndEveryPageOfTheDetailedOneIsPictured) {
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(VIGRUN_SCREENSHOTS)));
  const QString& report = RealReport();
  ASSERT_FALSE(report.isEmpty());
  Dialogs d;
  // The support address is set before the classic dialog is built, so its picture is taken with a
  // support address in the options.
  d.o.SupportURL = QStringLiteral("https://suporte.example/");
  TVigrunClassicDialog classic(d.o, d.Context(report), QStringLiteral("maria@farmacia.example"));
  classic.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&classic));
  Picture(classic, QStringLiteral("classic"));
  classic.close();

  TVigrunDetailedDialog simple(d.o, d.Context(report), d.settings, d.Path());
  simple.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&simple));
  Picture(simple, QStringLiteral("detailed-simple"));
  // The six names follow the tab order; the assertion below ties the loop to the real number of
  // pages.
  simple.SetDetailed(true);
  const QStringList pages = {QStringLiteral("general"), QStringLiteral("call-stack"), QStringLiteral("modules"),
                             QStringLiteral("processes"), QStringLiteral("assembler"), QStringLiteral("cpu")};
  ASSERT_EQ(simple.Tabs()->count(), pages.size());
  for (int i = 0; i < pages.size(); ++i) {
    simple.Tabs()->setCurrentIndex(i);
    // The newly current page is allowed to lay out and paint before it is grabbed.
    QApplication::processEvents();
    Picture(simple, QStringLiteral("detailed-") + pages[i]);
  }
  simple.close();

  d.o.ReproduceText = QStringLiteral("Abri o cadastro e gravei.");
  TVigrunRequestDialog request(d.o);
  request.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&request));
  // The request dialog opens with the options' ReproduceText already in its box.
  EXPECT_EQ(request.Edit()->toPlainText(), d.o.ReproduceText);
  Picture(request, QStringLiteral("request"));
  request.close();

  TVigrunSendProgress progress(d.o);
  progress.Open();
  progress.SetStatus(kTextSendingMessage);
  progress.SetProgress(40, 100);
  // The progress window appears on its own after Open. It is found among the top-level widgets by
  // its object name VG_SERVER and polled for up to 200 rounds of about 10 ms each.
  QWidget* shown = nullptr;
  for (int i = 0; i < 200 && !shown; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("VG_SERVER") && w->isVisible()) shown = w;
  }
  ASSERT_TRUE(shown);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
  QApplication::processEvents();
  // SetProgress(40, 100) leaves the bar at 40.
  EXPECT_EQ(shown->findChild<QProgressBar*>()->value(), 40);
  Picture(*shown, QStringLiteral("send-progress"));
  progress.Close();
}

}  // namespace
