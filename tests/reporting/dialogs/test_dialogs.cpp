// The classic dialog and the settings file, driven as a user would: its buttons, its link, its
// e-mail check; and the settings that survive a missing file and a place outside the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QFontInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QElapsedTimer>
#include <QProgressBar>
#include <thread>

#include "dialogs/classic_dialog.h"
#include "dialogs/detailed_dialog.h"
#include "dialogs/dialog_behaviour.h"
#include "dialogs/dialog_settings.h"
#include "dialogs/message_box.h"
#include "dialogs/own_caption.h"
#include "dialogs/request_dialog.h"
#include "dialogs/send_progress.h"
#include "report/report_tables.h"
#include "vigrunlog/VigrunLog.h"

namespace {

// A context with only a message and the two flags these tests vary; everything else keeps its
// default.
TVigrunDialogContext Context(bool canSend, bool showTerminate = false) {
  TVigrunDialogContext c;
  c.Message = QStringLiteral("Estoque negativo.");
  c.CanSend = canSend;
  c.ShowTerminate = showTerminate;
  return c;
}

// Runs the dialog and, once it is up, does what `act` does to it.
TVigrunDialogResult RunDialog(TVigrunClassicDialog& dialog, const std::function<void(TVigrunClassicDialog&)>& act) {
  // The zero-delay call is queued on the dialog, so it runs only once exec() has started its loop
  // and the dialog is shown. Because the dialog is the call's context, the call is dropped if the
  // dialog is destroyed first.
  QTimer::singleShot(0, &dialog, [&] { act(dialog); });
  dialog.exec();
  return dialog.Result();
}

// Closes the "Invalid email." box when it comes, noting that it came.
struct InvalidEmailBox : QObject {
  int seen = 0;
  QString text;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (auto* box = qobject_cast<QMessageBox*>(o); box && e->type() == QEvent::Show) {
      ++seen;
      text = box->windowTitle() + QLatin1Char('|') + box->text();
      QTimer::singleShot(0, box, [box] { box->accept(); });
    }
    return false;
  }
};

TEST(ClassicDialog, WithoutDeliveryThereIsNoSendButtonAndTheOtherReadsOk) {
  TVigrunModuleOptions o;
  TVigrunClassicDialog dialog(o, Context(false), QString());
  // The Send button is both hidden and disabled, so neither a click nor a default-button key can
  // trigger it.
  EXPECT_TRUE(dialog.SendButton()->isHidden());
  EXPECT_FALSE(dialog.SendButton()->isEnabled());
  EXPECT_EQ(dialog.DontSendButton()->text(), QStringLiteral("&OK"));
  EXPECT_TRUE(dialog.DontSendButton()->isDefault());
  EXPECT_TRUE(dialog.EmailEdit()->isHidden());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Error occurred"));
  EXPECT_EQ(dialog.width(), 419);
  const TVigrunDialogResult r = RunDialog(dialog, [](TVigrunClassicDialog& d) { d.DontSendButton()->click(); });
  EXPECT_TRUE(r.Shown);
  // Where sending was never possible, the answer keeps the option's start value; nothing can be sent anyway.
  EXPECT_EQ(r.Send, o.SendChecked);
}

TEST(ClassicDialog, SendDontSendEscapeAndTheLinkEachGiveTheirAnswer) {
  TVigrunModuleOptions o;
  o.MailDelivery = 2;
  {
    // With MailDelivery 2 and CanSend, the Send button is shown and the other button reads "Don't
    // Send".
    TVigrunClassicDialog dialog(o, Context(true), QString());
    EXPECT_FALSE(dialog.SendButton()->isHidden());
    EXPECT_EQ(dialog.DontSendButton()->text(), QStringLiteral("&Don't Send"));
    const TVigrunDialogResult r = RunDialog(dialog, [](TVigrunClassicDialog& d) {
      d.ReproduceEdit()->setPlainText(QStringLiteral("  Cliquei em gravar duas vezes  "));
      d.SendButton()->click();
    });
    EXPECT_TRUE(r.Send);
    // The text in the reproduce box is trimmed before it goes into the answer.
    EXPECT_EQ(r.ReproduceText, QStringLiteral("Cliquei em gravar duas vezes"));
  }
  {
    TVigrunClassicDialog dialog(o, Context(true), QString());
    EXPECT_FALSE(RunDialog(dialog, [](TVigrunClassicDialog& d) { d.DontSendButton()->click(); }).Send);
  }
  {
    TVigrunClassicDialog dialog(o, Context(true, true), QString());
    const TVigrunDialogResult r = RunDialog(dialog, [](TVigrunClassicDialog& d) {
      d.TerminateBox()->setChecked(true);
      // Escape cancels the dialog, and the terminate tick set just before it is ignored.
      QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(r.Send);
    EXPECT_FALSE(r.Terminate) << "a cancelled dialog asks for nothing";
  }
  {
    TVigrunClassicDialog dialog(o, Context(true), QString());
    // The link's signal is emitted directly, with no mouse involved; following the link ends the
    // dialog with NextType 3.
    const TVigrunDialogResult r = RunDialog(dialog, [](TVigrunClassicDialog& d) { emit d.DetailsLink()->linkActivated(QStringLiteral("details")); });
    EXPECT_EQ(r.NextType, 3);
  }
}

TEST(ClassicDialog, TheTerminateBoxShowsOnlyPastTheThresholdAndItsTickAsksForTheEnd) {
  TVigrunModuleOptions o;
  {
    // Without ShowTerminate the box stays hidden even after the dialog is shown.
    TVigrunClassicDialog hidden(o, Context(false, false), QString());
    hidden.show();
    EXPECT_FALSE(hidden.TerminateBox()->isVisible());
    hidden.close();
  }
  TVigrunClassicDialog dialog(o, Context(false, true), QString());
  EXPECT_EQ(dialog.TerminateBox()->text(), QStringLiteral("Terminate application."));
  const TVigrunDialogResult r = RunDialog(dialog, [](TVigrunClassicDialog& d) {
    d.TerminateBox()->setChecked(true);
    d.DontSendButton()->click();
  });
  EXPECT_TRUE(r.Terminate);
}

TEST(ClassicDialog, AnEmailWithoutAtIsRefusedAndTheDialogStaysAnEmptyOneIsAccepted) {
  TVigrunModuleOptions o;
  o.MailDelivery = 2;
  InvalidEmailBox boxes;
  // The filter goes on the application because the error box is made inside the dialog, after this
  // point.
  qApp->installEventFilter(&boxes);
  TVigrunClassicDialog dialog(o, Context(true), QStringLiteral("anterior@farmacia.example"));
  EXPECT_EQ(dialog.EmailEdit()->text(), QStringLiteral("anterior@farmacia.example"));
  int clicks = 0;
  const TVigrunDialogResult r = RunDialog(dialog, [&clicks](TVigrunClassicDialog& d) {
    d.EmailEdit()->setText(QStringLiteral("maria.farmacia"));
    // The click returns only after the error box has been shown and accepted, so the dialog can be
    // checked as still open on the next lines.
    d.SendButton()->click();  // refused: the dialog stays
    ++clicks;
    EXPECT_TRUE(d.isVisible());
    // The spaces around the address are trimmed both for the check and in r.Email.
    d.EmailEdit()->setText(QStringLiteral(" maria@farmacia.example "));
    d.SendButton()->click();
  });
  qApp->removeEventFilter(&boxes);
  EXPECT_EQ(boxes.seen, 1);
  EXPECT_EQ(boxes.text, QStringLiteral("Error.|Invalid email."));
  EXPECT_EQ(r.Email, QStringLiteral("maria@farmacia.example"));
  EXPECT_TRUE(AcceptableEmail(QString()));
  EXPECT_FALSE(AcceptableEmail(QStringLiteral("a@b")));
  EXPECT_TRUE(AcceptableEmail(QStringLiteral("a@b.c")));
}

TEST(ClassicDialog, ACustomButtonEventThatLeavesItsFlagKeepsTheDialogOpen) {
  TVigrunModuleOptions o;
  o.ShowCustomButton = true;
  int clicks = 0;
  // The handler is process-wide. It sets close only on the second click, so the first click leaves
  // the dialog open, and it is reset to nullptr afterwards so no other test sees it.
  VigrunLogHandlers().CustomButtonClick = [&clicks](TVigrunExceptionRecord&, bool& close) { close = ++clicks == 2; };
  TVigrunClassicDialog dialog(o, Context(false), QString());
  const TVigrunDialogResult r = RunDialog(dialog, [](TVigrunClassicDialog& d) {
    d.CustomButton()->click();
    EXPECT_TRUE(d.isVisible());
    d.CustomButton()->click();
  });
  VigrunLogHandlers().CustomButtonClick = nullptr;
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(r.Shown);
}

struct DetailedFixture {
  TVigrunModuleOptions o;
  TVigrunModuleInfo module{.Handle = 0x400000, .Start = 0x400000, .End = 0x500000, .Path = QStringLiteral("/opt/tessaly/tessaly"), .Version = QStringLiteral("1.2"), .Size = 123456};
  TVigrunStackList stack;
  TVigrunModulesList modules;
  TVigrunProcessesList processes;
  TVigrunDialogSettings settings;
  QTemporaryDir dir;
  QString Path() const { return dir.filePath(QStringLiteral("VigrunLog.ini")); }
  // Each call rebuilds modules before the entries, because every entry points at modules[0].
  // Assigning modules again invalidates those pointers, and only reassigning the entries
  // afterwards makes them valid again. Thread 7 is the main, failing thread and has two full
  // entries; thread 9 has one entry that gives only a procedure.
  TVigrunDialogContext Context(bool canSend) {
    TVigrunDialogContext c;
    c.Message = QStringLiteral("Estoque negativo.");
    c.CanSend = canSend;
    modules = {module};
    processes = {{.Id = 42, .Path = QStringLiteral("/usr/bin/tessaly"), .Priority = QStringLiteral("Normal"), .Memory = 2048, .Threads = 4}};
    stack.Threads = {{.Id = 7, .Main = true, .Failing = true}, {.Id = 9}};
    stack.Entries = {{.Kind = TVigrunEntryKind::Full, .Module = &modules[0], .Thread = 7, .Address = 0x401000, .Unit = QStringLiteral("a.cpp"), .Procedure = QStringLiteral("Gravar"), .Line = 10},
                     {.Kind = TVigrunEntryKind::Full, .Module = &modules[0], .Thread = 7, .Address = 0x401100, .Unit = QStringLiteral("a.cpp"), .Procedure = QStringLiteral("operator|"), .Line = 20},
                     {.Kind = TVigrunEntryKind::ProcedureOnly, .Module = &modules[0], .Thread = 9, .Address = 0x402000, .Procedure = QStringLiteral("Dormir")}};
    // The dialog reads the lists from the report's own tables.
    c.Report = QStringLiteral("VigrunLog 6.0.21\r\n\r\nApplication:\r\n-----\r\n  1.1 Start Date : hoje\r\n\r\n") +
               CallStackSection(stack, o) + ModulesSection(modules, o) + ProcessesSection(processes, o) +
               QStringLiteral("Assembler Information:\r\n---\r\nmov\r\n\r\nRegisters:\r\n---\r\nRAX: 0");
    // Everything the dialog lists comes from the report text built above through the same section
    // writers the program uses.
    return c;
  }
};

QStringList TabTitles(QTabWidget* tabs) {
  QStringList titles;
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  return titles;
}

TEST(DetailedDialog, TheTabsFollowWhatTheReportHoldsAndTheConfiguredFirstTab) {
  DetailedFixture f;
  // FirstTab 5 opens on the sixth page, CPU.
  f.o.FirstTab = 5;
  TVigrunDetailedDialog all(f.o, f.Context(false), f.settings, f.Path());
  EXPECT_EQ(TabTitles(all.Tabs()), QStringList({QStringLiteral("General"), QStringLiteral("Call Stack"), QStringLiteral("Modules"),
                                                QStringLiteral("Processes"), QStringLiteral("Assembler"), QStringLiteral("CPU")}));
  EXPECT_EQ(all.Tabs()->currentIndex(), 5);
  f.o.AddModulesAndProcesses = false;
  f.o.AddAssemblerAndCPU = false;
  f.o.FirstTab = 2;
  TVigrunDetailedDialog few(f.o, f.Context(false), f.settings, f.Path());
  EXPECT_EQ(TabTitles(few.Tabs()), QStringList({QStringLiteral("General"), QStringLiteral("Call Stack")}));
  // With four pages turned off, FirstTab 2 is past the last tab, and the dialog opens on the first
  // tab instead.
  EXPECT_EQ(few.Tabs()->currentIndex(), 0);
}

TEST(DetailedDialog, TheListsShowThreadsWithTheirEntriesAndNumbersAlignedRight) {
  DetailedFixture f;
  // The modules' widths as a settings file keeps them: they are the ones the list takes.
  f.settings.ColModSaved = true;
  TVigrunDetailedDialog dialog(f.o, f.Context(false), f.settings, f.Path());
  auto* stack = dialog.Tabs()->widget(1)->findChild<QTreeWidget*>();
  ASSERT_TRUE(stack);
  ASSERT_EQ(stack->topLevelItemCount(), 2);
  EXPECT_TRUE(stack->topLevelItem(0)->text(0).startsWith(QStringLiteral("*Exception Thread: ID=7")));
  EXPECT_EQ(stack->topLevelItem(0)->childCount(), 2);
  // A bar inside a name stays in its cell.
  EXPECT_EQ(stack->topLevelItem(0)->child(1)->text(4), QStringLiteral("operator|"));
  EXPECT_EQ(stack->topLevelItem(0)->child(1)->text(5), QStringLiteral("20[0]"));
  EXPECT_EQ(stack->topLevelItem(1)->child(0)->text(4), QStringLiteral("Dormir"));
  auto* modules = dialog.Tabs()->widget(2)->findChild<QTreeWidget*>();
  ASSERT_EQ(modules->topLevelItemCount(), 1);
  EXPECT_EQ(modules->topLevelItem(0)->text(4), QStringLiteral("123456"));
  // Numeric columns such as size and thread count are right-aligned.
  EXPECT_TRUE(modules->topLevelItem(0)->textAlignment(4) & Qt::AlignRight);
  EXPECT_EQ(modules->columnWidth(5), 712);
  auto* processes = dialog.Tabs()->widget(3)->findChild<QTreeWidget*>();
  EXPECT_EQ(processes->topLevelItem(0)->text(6), QStringLiteral("4"));
  EXPECT_TRUE(processes->topLevelItem(0)->textAlignment(6) & Qt::AlignRight);
}

TEST(DetailedDialog, CheckBoxesFollowWhetherSendingIsPossibleAndTheButtonsAnswer) {
  DetailedFixture f;
  f.o.ShowCopyToClipboard = true;
  {
    TVigrunDetailedDialog dialog(f.o, f.Context(false), f.settings, f.Path());
    dialog.show();
    // Without sending, the send and screenshot boxes stay hidden; the copy box shows because
    // ShowCopyToClipboard is set, and the terminate button hides because ShowTerminate is off.
    EXPECT_FALSE(dialog.SendBox()->isVisible());
    EXPECT_FALSE(dialog.ScreenshotBox()->isVisible());
    EXPECT_TRUE(dialog.CopyBox()->isVisible());
    EXPECT_FALSE(dialog.TerminateButton()->isVisible());
    EXPECT_EQ(dialog.OkButton()->height(), 25);
    EXPECT_GE(dialog.OkButton()->width(), 75);
    dialog.CopyBox()->setChecked(true);
    dialog.OkButton()->click();
    EXPECT_TRUE(dialog.Result().CopyToClipboard);
    EXPECT_FALSE(dialog.Result().Terminate);
  }
  {
    TVigrunDialogContext c = f.Context(true);
    c.ShowTerminate = true;
    c.TerminateRestarts = true;
    TVigrunDetailedDialog dialog(f.o, c, f.settings, f.Path());
    dialog.show();
    // When sending is possible the send box starts ticked, and the screenshot box is enabled only
    // while the send box is ticked.
    EXPECT_TRUE(dialog.SendBox()->isChecked());
    EXPECT_TRUE(dialog.ScreenshotBox()->isEnabled());
    dialog.SendBox()->setChecked(false);
    EXPECT_FALSE(dialog.ScreenshotBox()->isEnabled());
    // TerminateRestarts changes the terminate button's caption to "&Restart".
    EXPECT_EQ(dialog.TerminateButton()->text(), QStringLiteral("&Restart"));
    dialog.TerminateButton()->click();
    EXPECT_TRUE(dialog.Result().Terminate);
    EXPECT_FALSE(dialog.Result().Send);
  }
  {
    TVigrunDetailedDialog dialog(f.o, f.Context(true), f.settings, f.Path());
    dialog.show();
    dialog.CopyBox()->setChecked(true);
    // Escape throws away the ticks: nothing is sent and nothing is copied.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.Result().Send);
    EXPECT_FALSE(dialog.Result().CopyToClipboard);
  }
}

TEST(DetailedDialog, DetailsToggleThePagesAndLeavingDetailedModeSavesItsFrameAndColumns) {
  DetailedFixture f;
  // Left 50000 lies past every screen, so the dialog is centred; only its horizontal centre is
  // checked, within 2 pixels.
  f.settings.Left = 50000;  // beyond any screen: centred instead
  f.settings.Top = 20;
  TVigrunDetailedDialog dialog(f.o, f.Context(false), f.settings, f.Path());
  dialog.show();
  EXPECT_FALSE(dialog.Tabs()->isVisible());
  dialog.DetailsButton()->click();
  EXPECT_TRUE(dialog.Detailed());
  EXPECT_TRUE(dialog.Tabs()->isVisible());
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LT(std::abs(dialog.geometry().center().x() - work.center().x()), 2);
  auto* modules = dialog.Tabs()->widget(2)->findChild<QTreeWidget*>();
  // A column width changed in detailed mode is written to the file when detailed mode is left,
  // together with a position inside the work area.
  modules->setColumnWidth(0, 123);
  dialog.DetailsButton()->click();
  EXPECT_FALSE(dialog.Tabs()->isVisible());
  const TVigrunDialogSettings saved = TVigrunDialogSettings::Load(f.Path());
  EXPECT_EQ(saved.ColMod[0], 123);
  EXPECT_TRUE(saved.Left.has_value());
  EXPECT_LT(*saved.Left, work.right());
}

TEST(DetailedDialog, TheOwnLookPaintsItsCaptionInDarkeningBandsAndItsCloseBoxClosesAsEscapeDoes) {
  DetailedFixture f;
  // Stay-on-top is turned off before the dialog is built, because the second half needs another
  // window to become active.
  f.o.StayOnTop = false;
  TVigrunDetailedDialog dialog(f.o, f.Context(true), f.settings, f.Path());
  ASSERT_TRUE(dialog.Caption());
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  const auto rgb = [](const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); };
  QImage caption = dialog.Caption()->grab().toImage();
  // The caption's rows darken from the top: (130,154,194) at row 1, (124,147,186) at row 3 and
  // (119,141,178) at row 5, with a dark-grey frame line at row 0.
  const int x = caption.width() - 30;  // clear of the title and of the close box
  EXPECT_EQ(rgb(caption, x, 0), QColor(Qt::darkGray));  // the frame
  EXPECT_EQ(rgb(caption, x, 1), QColor(130, 154, 194));
  EXPECT_EQ(rgb(caption, x, 3), QColor(124, 147, 186));
  EXPECT_EQ(rgb(caption, x, 5), QColor(119, 141, 178));
  int white = 0;  // the title, in white on the bands
  // More than 20 pure-white pixels in a 94 by 14 area near the left show that the title was drawn.
  for (int px = 6; px < 100; ++px)
    for (int py = 4; py < 18; ++py) white += rgb(caption, px, py) == QColor(Qt::white);
  EXPECT_GT(white, 20);
  // Just below the caption, the dialog's face colour (212,208,200) begins.
  EXPECT_EQ(rgb(dialog.grab().toImage(), 3, caption.height() + 3), QColor(212, 208, 200));
  // Another window in front: grey bands.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  caption = dialog.Caption()->grab().toImage();
  EXPECT_EQ(rgb(caption, x, 1), QColor(151, 151, 151));
  EXPECT_EQ(rgb(caption, x, 3), QColor(144, 144, 144));
  // The close box ends the dialog as Escape does: it was shown, and nothing is sent.
  dialog.Caption()->CloseBox()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(dialog.Result().Shown);
  EXPECT_FALSE(dialog.Result().Send);
  // Without the own look the window manager draws the caption.
  f.o.OwnLook = false;
  TVigrunDetailedDialog plain(f.o, f.Context(true), f.settings, f.Path());
  EXPECT_FALSE(plain.Caption());
  EXPECT_FALSE(plain.windowFlags() & Qt::FramelessWindowHint);
}

TEST(DetailedDialog, AutoCloseCountsIdleSecondsAndAnyInputStartsAgain) {
  DetailedFixture f;
  // Each tick counts one idle second. Two ticks followed by a key bring the count back to 0; two
  // more ticks leave the dialog open, and the third consecutive tick closes it, the count having
  // reached AutoCloseSeconds = 3.
  f.o.AutoCloseSeconds = 3;
  TVigrunDetailedDialog dialog(f.o, f.Context(false), f.settings, f.Path());
  dialog.show();
  dialog.AutoCloseTick();
  dialog.AutoCloseTick();
  QTest::keyClick(dialog.Tabs(), Qt::Key_Right);
  EXPECT_EQ(dialog.AutoCloseCount(), 0);
  dialog.AutoCloseTick();
  dialog.AutoCloseTick();
  EXPECT_TRUE(dialog.isVisible());
  dialog.AutoCloseTick();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(dialog.Result().Shown);
}

// Presses Tab in every multi-line box of the shown dialog (each page's in turn); the boxes seen.
QStringList TabLeavesEachMultiLineBox(QDialog& dialog, QTabWidget* pages) {
  // Keys and focus need the window to be active. If it never becomes active, a single marker entry
  // is returned, so the caller's comparison fails with a readable list.
  dialog.show();
  dialog.activateWindow();
  if (!QTest::qWaitForWindowActive(&dialog)) return {QStringLiteral("not active")};
  QList<QWidget*> boxes;
  // Plain-text boxes are collected first and rich-text boxes after them, and the expected lists
  // follow that order.
  for (QPlainTextEdit* box : dialog.findChildren<QPlainTextEdit*>()) boxes << box;
  for (QTextEdit* box : dialog.findChildren<QTextEdit*>()) boxes << box;
  QStringList seen;
  for (QWidget* box : boxes) {
    // Each box's page is made current first, so the box is visible and can take the focus.
    if (pages)
      for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(box)) pages->setCurrentIndex(i);
    auto text = [box] {
      if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->toPlainText();
      return qobject_cast<QTextEdit*>(box)->toPlainText();
    };
    box->setFocus(Qt::OtherFocusReason);
    // A box that refuses the focus is reported instead of being tested.
    if (!box->hasFocus()) {
      seen << box->objectName() + QStringLiteral(" took no focus");
      continue;
    }
    const QString before = text();
    QTest::keyClick(box, Qt::Key_Tab);
    // When Tab moves the focus on and leaves the text as it was, the entry is the box's object
    // name alone, which is what the expected lists hold.
    seen << box->objectName() + (box->hasFocus() ? QStringLiteral(" kept the focus") : QString()) +
                (text() != before ? QStringLiteral(" changed") : QString());
  }
  return seen;
}

TEST(DialogKeys, TabMovesTheFocusOnFromEveryMultiLineBoxAndTypesNothing) {
  TVigrunModuleOptions o;
  o.ReproduceText = QStringLiteral("Salvei");
  TVigrunClassicDialog classic(o, Context(true), QString());
  EXPECT_EQ(TabLeavesEachMultiLineBox(classic, nullptr), QStringList({QLatin1String(kClassicMessage), QLatin1String(kClassicReproduceEdit)}));
  TVigrunRequestDialog request(o);
  EXPECT_EQ(TabLeavesEachMultiLineBox(request, nullptr), QStringList({QLatin1String(kRequestEdit)}));
  DetailedFixture f;
  TVigrunDialogContext c = f.Context(false);
  c.DetailedMode = true;
  TVigrunDetailedDialog detailed(f.o, c, f.settings, f.Path());
  // The detailed dialog in detailed mode has three such boxes, all named kPageContent.
  EXPECT_EQ(TabLeavesEachMultiLineBox(detailed, detailed.Tabs()),
            QStringList({QLatin1String(kPageContent), QLatin1String(kPageContent), QLatin1String(kPageContent)}));
}

TEST(DetailedDialog, AtItsDefaultSizeEveryListColumnFitsItsContentUnlessWidthsWereRemembered) {
  DetailedFixture f;
  TVigrunDialogContext c = f.Context(false);
  c.DetailedMode = true;
  TVigrunDetailedDialog dialog(f.o, c, f.settings, f.Path());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // The error symbol beside the message, clear of its first letter.
  auto* message = dialog.findChild<QLabel*>(QLatin1String(kDetailedHeader));
  QLabel* symbol = nullptr;
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (!label->pixmap().isNull()) symbol = label;
  ASSERT_TRUE(message && symbol);
  EXPECT_GE(message->geometry().left() + message->contentsRect().left() - symbol->geometry().right(), 8);
  QDir().mkpath(QStringLiteral(VIGRUN_SCREENSHOTS));
  int lists = 0;
  for (int page = 0; page < dialog.Tabs()->count(); ++page) {
    dialog.Tabs()->setCurrentIndex(page);
    if (auto* list = dialog.Tabs()->widget(page)->findChild<QTreeWidget*>()) {
      ++lists;
      // A column as shown is at least as wide as its content and its header ask for.
      for (int column = 0; column < list->columnCount(); ++column) {
        const int shown = list->columnWidth(column);
        list->resizeColumnToContents(column);
        EXPECT_GE(shown, list->columnWidth(column)) << "page " << page << " column " << column;
        list->setColumnWidth(column, shown);
      }
    }
    dialog.grab().save(QStringLiteral(VIGRUN_SCREENSHOTS "/detailed-page-%1.png").arg(page + 1));
  }
  // Three pages carry a list: call stack, modules and processes.
  EXPECT_EQ(lists, 3);
  // Widths the user left in the settings file win over the content's.
  TVigrunDialogSettings remembered;
  remembered.ColModSaved = true;
  remembered.ColMod[0] = 61;
  TVigrunDetailedDialog again(f.o, c, remembered, f.Path());
  EXPECT_EQ(again.Tabs()->widget(2)->findChild<QTreeWidget*>()->columnWidth(0), 61);
}

TEST(MessageBox, AShortMessageLeavesRoomForTheWholeCaption) {
  const QString caption = QStringLiteral("MORVANE - Cadastro de Produtos de Revenda");
  int width = 0, needed = 0;
  QTimer watch;
  // Every 10 ms the timer looks for a visible message box; it measures the caption in the box's
  // font made bold, notes the box's width and accepts it. ShowErrorMessageBox blocks until then,
  // and the box must be at least 120 pixels wider than the caption.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
        QFont title = box->font();
        title.setBold(true);
        needed = QFontMetrics(title).horizontalAdvance(caption);
        width = box->width();
        box->accept();
      }
  });
  watch.start(10);
  ASSERT_TRUE(ShowErrorMessageBox(caption, QStringLiteral("Erro.")));
  EXPECT_GE(width, needed + 120);
}

TEST(DetailedDialog, ReportSectionsBecomeColouredRichText) {
  // The first line is bold teal and a section title bold dark grey. An item's label is red, with
  // its span starting after the number "1.1", and its value is blue, with '<' and '>' escaped.
  const QString html = ReportSectionHtml(QStringLiteral("VigrunLog 6.0.21\r\n\r\nApplication:\r\n-----\r\n  1.1 Start Date : <hoje>"));
  EXPECT_TRUE(html.contains(QStringLiteral("<b><span style=\"color:#006464\">VigrunLog 6.0.21</span></b>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<b><span style=\"color:#282828\">Application:</span></b>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:#a00000\"> Start Date : </span>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:#0000a0\">&lt;hoje&gt;</span>")));
}

TEST(SendProgress, ASenderInAnotherThreadWalksTheStatusesWhileTheGuiThreadShowsThem) {
  TVigrunModuleOptions o;
  QStringList seen;
  QList<int> bars;
  auto readBack = [&] {
    // Asked of the GUI thread after everything the sender posted before it.
    QMetaObject::invokeMethod(qApp, [&] {
      QDialog* dialog = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("VG_SERVER") && w->isVisible()) dialog = qobject_cast<QDialog*>(w);
      if (!dialog) return;
      seen << dialog->findChild<QLabel*>(QLatin1String(kProgressStatus))->text();
      bars << dialog->findChild<QProgressBar*>(QLatin1String(kProgressBar))->value();
    }, Qt::BlockingQueuedConnection);
  };
  TVigrunSendProgress progress(o);
  std::thread sender([&] {
    progress.Open();
    // Eleven statuses run from kTextResolvingDns to kTextDataSent, with progress going from 1/11
    // to 11/11.
    for (int status = kTextResolvingDns; status <= kTextDataSent; ++status) {
      progress.SetStatus(status);
      progress.SetProgress(status - kTextResolvingDns + 1, 11);
      readBack();
    }
    progress.Close();
  });
  QElapsedTimer clock;
  clock.start();
  while (seen.size() < 11 && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  QCoreApplication::processEvents();
  QStringList expected;
  for (int status = kTextResolvingDns; status <= kTextDataSent; ++status) expected << o.Texts[status];
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(bars.size(), 11);
  // 1 of 11 shows as 9 (1·100/11 = 9.09, cut to 9), and 11 of 11 shows as 100.
  EXPECT_EQ(bars.first(), 9);
  EXPECT_EQ(bars.last(), 100);
  EXPECT_FALSE(progress.IsOpen());
  // Pending deferred deletions are carried out first, so a progress window deleted after Close is
  // gone before the last check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->objectName() == QLatin1String("VG_SERVER") && w->isVisible());
}

TEST(DialogBehaviour, FontsFollowTheLocalesScriptAndFixedTextIsFixedPitch) {
  // A Western locale gives Tahoma 8 with a bold Verdana title and Lucida Console for fixed text; a
  // Cyrillic one gives MS Sans Serif 10 and Courier New.
  const TDialogFonts western = DialogFonts(QLocale(QStringLiteral("pt_BR")));
  EXPECT_EQ(western.Normal.family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(western.Normal.pointSize(), 8);
  EXPECT_EQ(western.Title.family(), QStringLiteral("Verdana"));
  EXPECT_EQ(western.Title.weight(), QFont::Bold);
  EXPECT_EQ(western.Fixed.family(), QStringLiteral("Lucida Console"));
  EXPECT_TRUE(QFontInfo(western.Fixed).fixedPitch()) << "fontconfig's substitute is a fixed-pitch font";
  const TDialogFonts cyrillic = DialogFonts(QLocale(QStringLiteral("ru_RU")));
  EXPECT_EQ(cyrillic.Normal.family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(cyrillic.Normal.pointSize(), 10);
  EXPECT_EQ(cyrillic.Fixed.family(), QStringLiteral("Courier New"));
}

TEST(DialogBehaviour, ADialogThatStaysInFrontComesBackWhenAnotherWindowOfTheProgramIsActivated) {
  auto settle = [] {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  QDialog dialog;
  dialog.show();
  QWidget other;
  other.show();
  other.activateWindow();
  settle();
  ASSERT_EQ(QApplication::activeWindow(), &other) << "the platform activates windows";
  // Made only now: its own timer would otherwise bring the dialog back while the platform settles.
  TStayInFront inFront(&dialog);
  // Check, with another window of the program active, brings the dialog back to the front; after
  // Drop, Check leaves the dialog behind.
  inFront.Check();
  settle();
  EXPECT_EQ(QApplication::activeWindow(), &dialog);
  inFront.Drop();
  other.activateWindow();
  settle();
  inFront.Check();
  settle();
  EXPECT_EQ(QApplication::activeWindow(), &other) << "dropped: the dialog stays behind";
}

TEST(DialogBehaviour, ADialogNeverPaintedClosesItselfAsNotShown) {
  QDialog dialog;
  // With 0 as the second argument, a Check on a dialog that was never painted gives up and closes
  // it, which ends exec().
  TPaintedCheck check(&dialog, 0);
  QTimer::singleShot(0, &dialog, [&] { check.Check(); });
  // Never shown, never painted: the check gives up and closes it.
  dialog.setAttribute(Qt::WA_DontShowOnScreen);
  dialog.exec();
  EXPECT_TRUE(check.GaveUp());
  EXPECT_FALSE(check.Painted());
  QDialog shown;
  TPaintedCheck painted(&shown, 60000);
  shown.show();
  QElapsedTimer clock;
  clock.start();
  while (!painted.Painted() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(painted.Painted());
  // Once the dialog has been painted, a Check does not give up, even though it is called directly.
  painted.Check();
  EXPECT_FALSE(painted.GaveUp());
}

TEST(DialogSettings, DefaultsWithoutAFileAndWhatWasSavedAfterwards) {
  QTemporaryDir dir;
  // The subfolder does not exist; the values read back after Save show that Save creates it.
  const QString path = dir.filePath(QStringLiteral("sub/VigrunLog.ini"));
  const TVigrunDialogSettings missing = TVigrunDialogSettings::Load(path);
  // With no file, the defaults apply: 745 by 468, ColPro[7] = 330, and no Left position.
  EXPECT_EQ(missing.Width, 745);
  EXPECT_EQ(missing.Height, 468);
  EXPECT_EQ(missing.ColPro[7], 330);
  EXPECT_FALSE(missing.Left);
  TVigrunDialogSettings changed = missing;
  changed.Width = 900;
  changed.Left = 10;
  changed.Top = 20;
  changed.ColMod[5] = 400;
  changed.Email = QStringLiteral("maria@farmacia.example");
  changed.Save(path);
  const TVigrunDialogSettings read = TVigrunDialogSettings::Load(path);
  EXPECT_EQ(read.Width, 900);
  EXPECT_EQ(read.Left, 10);
  EXPECT_EQ(read.ColMod[5], 400);
  EXPECT_EQ(read.Email, changed.Email);
  QFile broken(dir.filePath(QStringLiteral("broken.ini")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // Garbage values fall back one by one; what is sound beside them is kept.
  broken.write(QByteArray("\x00\xff junk\n[Coordinates]\nWidth=wide\nHeight=500\nLeft=-40\nTop=99999999\nWindowsState=77\n"
                          "ColMod1=-3\nColMod2=250\n[User]\nEmail=ana@farmacia.example\n", 139));
  broken.close();
  // The 139 bytes begin with a NUL and a 0xff. Width "wide" falls back to its default, a negative
  // Left of -40 is kept, Top 99999999 is dropped and left unset, WindowsState 77 and ColMod1 = -3
  // take their defaults, while ColMod2 and Email are kept. Each ColModN key maps to ColMod[N].
  const TVigrunDialogSettings garbage = TVigrunDialogSettings::Load(broken.fileName());
  EXPECT_EQ(garbage.Width, 745);
  EXPECT_EQ(garbage.Height, 500);
  EXPECT_EQ(garbage.Left, -40);
  EXPECT_FALSE(garbage.Top);
  EXPECT_EQ(garbage.WindowsState, missing.WindowsState);
  EXPECT_EQ(garbage.ColMod[1], missing.ColMod[1]);
  EXPECT_EQ(garbage.ColMod[2], 250);
  EXPECT_EQ(garbage.Email, QStringLiteral("ana@farmacia.example"));
  // An unwritable place loses nothing and raises nothing.
  changed.Save(QStringLiteral("/proc/VigrunLog.ini"));
}

TEST(DialogSettings, APlaceOutsideTheWorkAreaIsReplacedByTheCentre) {
  const QRect work(0, 0, 1280, 1000);
  TVigrunDialogSettings s;
  s.Left = 3000;
  s.Top = 10;
  // Left 3000 lies beyond the 1280-pixel width, so the rectangle is centred in the work area. A
  // place inside is kept at (40,10) with the default size of 745 by 468.
  const QRect outside = PlaceInWorkArea(s, work);
  EXPECT_EQ(outside.center(), work.center());
  s.Left = 40;
  const QRect inside = PlaceInWorkArea(s, work);
  EXPECT_EQ(inside.topLeft(), QPoint(40, 10));
  EXPECT_EQ(inside.size(), QSize(745, 468));
}

}  // namespace
