// The classic dialog and the settings file, driven as a user would: its buttons, its link, its
// e-mail check; and the settings that survive a missing file and a place outside the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "dialogs/classic_dialog.h"
#include "dialogs/dialog_settings.h"
#include "vigrunlog/VigrunLog.h"

namespace {

TVigrunDialogContext Context(bool canSend, bool showTerminate = false) {
  TVigrunDialogContext c;
  c.Message = QStringLiteral("Estoque negativo.");
  c.CanSend = canSend;
  c.ShowTerminate = showTerminate;
  return c;
}

// Runs the dialog and, once it is up, does what `act` does to it.
TVigrunDialogResult RunDialog(TVigrunClassicDialog& dialog, const std::function<void(TVigrunClassicDialog&)>& act) {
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
    TVigrunClassicDialog dialog(o, Context(true), QString());
    EXPECT_FALSE(dialog.SendButton()->isHidden());
    EXPECT_EQ(dialog.DontSendButton()->text(), QStringLiteral("&Don't Send"));
    const TVigrunDialogResult r = RunDialog(dialog, [](TVigrunClassicDialog& d) {
      d.ReproduceEdit()->setPlainText(QStringLiteral("  Cliquei em gravar duas vezes  "));
      d.SendButton()->click();
    });
    EXPECT_TRUE(r.Send);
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
      QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(r.Send);
    EXPECT_FALSE(r.Terminate) << "a cancelled dialog asks for nothing";
  }
  {
    TVigrunClassicDialog dialog(o, Context(true), QString());
    const TVigrunDialogResult r = RunDialog(dialog, [](TVigrunClassicDialog& d) { emit d.DetailsLink()->linkActivated(QStringLiteral("details")); });
    EXPECT_EQ(r.NextType, 3);
  }
}

TEST(ClassicDialog, TheTerminateBoxShowsOnlyPastTheThresholdAndItsTickAsksForTheEnd) {
  TVigrunModuleOptions o;
  {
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
  qApp->installEventFilter(&boxes);
  TVigrunClassicDialog dialog(o, Context(true), QStringLiteral("anterior@farmacia.example"));
  EXPECT_EQ(dialog.EmailEdit()->text(), QStringLiteral("anterior@farmacia.example"));
  int clicks = 0;
  const TVigrunDialogResult r = RunDialog(dialog, [&clicks](TVigrunClassicDialog& d) {
    d.EmailEdit()->setText(QStringLiteral("maria.farmacia"));
    d.SendButton()->click();  // refused: the dialog stays
    ++clicks;
    EXPECT_TRUE(d.isVisible());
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

TEST(DialogSettings, DefaultsWithoutAFileAndWhatWasSavedAfterwards) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sub/VigrunLog.ini"));
  const TVigrunDialogSettings missing = TVigrunDialogSettings::Load(path);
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
  broken.write("\x00\xff[Coordinates]\nWidth=wide\nHeight=\n");
  broken.close();
  EXPECT_EQ(TVigrunDialogSettings::Load(broken.fileName()).Width, 745);
  // An unwritable place loses nothing and raises nothing.
  changed.Save(QStringLiteral("/proc/VigrunLog.ini"));
}

TEST(DialogSettings, APlaceOutsideTheWorkAreaIsReplacedByTheCentre) {
  const QRect work(0, 0, 1280, 1000);
  TVigrunDialogSettings s;
  s.Left = 3000;
  s.Top = 10;
  const QRect outside = PlaceInWorkArea(s, work);
  EXPECT_EQ(outside.center(), work.center());
  s.Left = 40;
  const QRect inside = PlaceInWorkArea(s, work);
  EXPECT_EQ(inside.topLeft(), QPoint(40, 10));
  EXPECT_EQ(inside.size(), QSize(745, 468));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
