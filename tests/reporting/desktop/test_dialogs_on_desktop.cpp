// The library's dialogs on a real X desktop (Xvfb with openbox), answered through xdotool as a
// person answers them: the keys and clicks go through the X server and the window manager, and
// what the user chose is read back from the program's log, its settings file and its successor.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include "support/log_reading.h"

namespace {

QString display;

QString Run(const QString& program, const QStringList& arguments, int timeoutMs = 15000) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), display);
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(timeoutMs)) process.kill();
  process.waitForFinished();
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString Xdotool(const QStringList& arguments) { return Run(QStringLiteral("xdotool"), arguments); }

// Waits until a window with exactly that caption is shown and active; its id, or empty.
QString ActiveWindowCalled(const QString& caption, int timeoutMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  QString window;
  while (clock.elapsed() < timeoutMs) {
    window = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QLatin1Char('^') + QRegularExpression::escape(caption) + QLatin1Char('$')})
                 .section(QLatin1Char('\n'), -1);
    // Keys go where the X server's input focus is; its focus-in event reaches the dialog before
    // any key sent after it.
    if (!window.isEmpty() && Xdotool({QStringLiteral("getactivewindow")}) == window &&
        Xdotool({QStringLiteral("getwindowfocus")}) == window)
      return window;
    QThread::msleep(50);
  }
  return {};
}

bool Gone(const QString& window, int timeoutMs = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    if (!Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(".")})
             .split(QLatin1Char('\n'))
             .contains(window))
      return true;
    QThread::msleep(50);
  }
  return false;
}

// The window's client area on the screen.
QRect Geometry(const QString& window) {
  const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
  const auto number = [&info](const char* label) {
    return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label))).match(info).captured(1).toInt();
  };
  return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")};
}

// The window's client area once it stands at `expected` (give or take a few pixels), or where it
// stands after a few seconds.
QRect GeometryOnceMoved(const QString& window, QPoint expected) {
  QElapsedTimer clock;
  clock.start();
  QRect area = Geometry(window);
  while ((area.topLeft() - expected).manhattanLength() > 8 && clock.elapsed() < 5000) {
    QThread::msleep(50);
    area = Geometry(window);
  }
  return area;
}

QImage Grab(const QRect& area) {
  return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

void Key(const QString& keys) {
  Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void Type(const QString& text) {
  Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text});
}

void Click(const QString& window, QPoint point) {
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(point.x()), QString::number(point.y()),
           QStringLiteral("click"), QStringLiteral("1")});
}

FailingProgram OnTheDesktop(const QString& name) {
  FailingProgram program(name);
  program.Environment().insert(QStringLiteral("DISPLAY"), display);
  program.Environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  program.Environment().insert(QStringLiteral("VIGRUN_ANSWERED_BY_HAND"), QStringLiteral("1"));
  program.Environment().insert(QStringLiteral("VIGRUNLOG_DIALOG_HELPER"), QStringLiteral(VIGRUN_DIALOG_HELPER));
  return program;
}

TEST(DialogsOnTheDesktop, AfterAFaultTheHelpersDetailedDialogIsMovedByItsOwnCaptionAndAnsweredWithTheKeyboard) {
  FailingProgram program = OnTheDesktop(QStringLiteral("vigrun_desktop_detailed"));
  std::unique_ptr<QProcess> process = program.Start({QStringLiteral("segv-in-window")});
  const QString dialog = ActiveWindowCalled(QStringLiteral("Error occurred"));
  ASSERT_FALSE(dialog.isEmpty()) << process->readAllStandardError().toStdString();
  // The dialog comes from the helper program, not from the faulting one.
  EXPECT_NE(Xdotool({QStringLiteral("getwindowpid"), dialog}).toLongLong(), process->processId());

  // The own look: no frame of the window manager, the painted caption at the window's top.
  const QRect before = Geometry(dialog);
  QImage picture = Grab(before);
  ASSERT_FALSE(picture.isNull());
  QDir().mkpath(QStringLiteral(VIGRUN_SCREENSHOTS));
  picture.save(QStringLiteral(VIGRUN_SCREENSHOTS "/helper-detailed-on-desktop.png"));
  EXPECT_EQ(QColor(picture.pixel(before.width() - 40, 1)), QColor(130, 154, 194));
  EXPECT_EQ(QColor(picture.pixel(before.width() - 40, 5)), QColor(119, 141, 178));

  // Dragging the caption moves the dialog.
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), dialog, QString::number(before.width() - 60), QStringLiteral("10"),
           QStringLiteral("mousedown"), QStringLiteral("1")});
  Xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-60"), QStringLiteral("40")});
  Xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-60"), QStringLiteral("40")});
  Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  const QRect after = GeometryOnceMoved(dialog, before.topLeft() + QPoint(-120, 80));
  EXPECT_NEAR(after.x() - before.x(), -120, 4);
  EXPECT_NEAR(after.y() - before.y(), 80, 4);

  // Enter presses OK; the question how to reproduce follows, typed into and confirmed by keys.
  ASSERT_EQ(ActiveWindowCalled(QStringLiteral("Error occurred")), dialog);
  Key(QStringLiteral("Return"));
  ASSERT_TRUE(Gone(dialog));
  const QString request = ActiveWindowCalled(QStringLiteral("Error occurred"));
  ASSERT_FALSE(request.isEmpty());
  Type(QStringLiteral("Gravei o produto e a tela fechou"));
  Key(QStringLiteral("Tab"));
  Key(QStringLiteral("Return"));
  ASSERT_TRUE(process->waitForFinished(30000));
  EXPECT_EQ(process->exitCode(), 128 + 11);
  const QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("8.1")), QStringLiteral("Gravei o produto e a tela fechou"));
}

TEST(DialogsOnTheDesktop, TheClassicDialogRefusesABadAddressKeepsAGoodOneAndItsTerminateBoxRestartsTheProgram) {
  FailingProgram program = OnTheDesktop(QStringLiteral("vigrun_desktop_classic"));
  const QString marker = program.Folder() + QStringLiteral("/started");
  std::unique_ptr<QProcess> process = program.Start({QStringLiteral("restart"), marker});
  const QString dialog = ActiveWindowCalled(QStringLiteral("Error occurred"));
  ASSERT_FALSE(dialog.isEmpty()) << process->readAllStandardError().toStdString();
  const QRect area = Geometry(dialog);
  EXPECT_EQ(area.width(), 419);
  // The places of the e-mail box and of the terminate box, from the bottom and the top of the dialog.
  const QPoint email(200, area.height() - 49);
  const QPoint terminate(18, 133);
  Click(dialog, email);
  Type(QStringLiteral("maria"));
  Key(QStringLiteral("Return"));
  const QString refused = ActiveWindowCalled(QStringLiteral("Error."));
  ASSERT_FALSE(refused.isEmpty());
  Key(QStringLiteral("Return"));
  ASSERT_TRUE(Gone(refused));
  // The dialog stays, with what was typed.
  ASSERT_EQ(ActiveWindowCalled(QStringLiteral("Error occurred")), dialog);
  Click(dialog, email);
  Key(QStringLiteral("ctrl+a"));
  Type(QStringLiteral("maria@farmacia.example"));
  Click(dialog, terminate);
  Key(QStringLiteral("Return"));
  // No server is configured: the send fails and says so, then the restart goes on.
  const QString result = ActiveWindowCalled(QStringLiteral("Information."));
  ASSERT_FALSE(result.isEmpty());
  Key(QStringLiteral("Return"));
  ASSERT_TRUE(process->waitForFinished(30000));
  EXPECT_EQ(process->exitCode(), 1);
  // The successor started, and the address reached the report and the user's settings.
  QElapsedTimer clock;
  clock.start();
  while (!QFile::exists(marker + QStringLiteral(".successor")) && clock.elapsed() < 15000) QThread::msleep(50);
  EXPECT_TRUE(QFile::exists(marker + QStringLiteral(".successor")));
  const QStringList reports = program.Reports();
  ASSERT_GE(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("3.3")), QStringLiteral("maria@farmacia.example"));
  QFile settings(program.Folder() + QStringLiteral("/VigrunLog/vigrun_desktop_classic/VigrunLog.ini"));
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_TRUE(settings.readAll().contains("Email=maria@farmacia.example"));
}

// Answers the boxes that tell how the send went ("Information.") until the program has ended.
bool AnswerUntilEnded(QProcess& process) {
  QElapsedTimer clock;
  clock.start();
  while (process.state() == QProcess::Running && clock.elapsed() < 30000) {
    if (!ActiveWindowCalled(QStringLiteral("Information."), 500).isEmpty()) Key(QStringLiteral("Return"));
    process.waitForFinished(200);
  }
  return process.state() == QProcess::NotRunning;
}

TEST(DialogsOnTheDesktop, TabLeavesTheReproduceBoxAndTheHelpersEmailIsTheProgramsNextDialogsEmail) {
  FailingProgram program = OnTheDesktop(QStringLiteral("vigrun_desktop_classic"));
  std::unique_ptr<QProcess> process = program.Start({QStringLiteral("segv-in-window")});
  const QString dialog = ActiveWindowCalled(QStringLiteral("Error occurred"));
  ASSERT_FALSE(dialog.isEmpty()) << process->readAllStandardError().toStdString();
  EXPECT_NE(Xdotool({QStringLiteral("getwindowpid"), dialog}).toLongLong(), process->processId());
  // From the e-mail box back to the reproduce box; its text, then Tab to the e-mail box again.
  const QRect area = Geometry(dialog);
  Click(dialog, QPoint(200, area.height() - 49));
  Key(QStringLiteral("shift+Tab"));
  Type(QStringLiteral("Salvei duas vezes"));
  Key(QStringLiteral("Tab"));
  Type(QStringLiteral("ana@farmacia.example"));
  Key(QStringLiteral("Return"));
  ASSERT_TRUE(Gone(dialog));
  ASSERT_TRUE(AnswerUntilEnded(*process));
  EXPECT_EQ(process->exitCode(), 128 + 11);
  QStringList reports = program.Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("8.1")), QStringLiteral("Salvei duas vezes"));
  EXPECT_EQ(ReportItem(reports[0], QStringLiteral("3.3")), QStringLiteral("ana@farmacia.example"));
  // The helper kept the address in the failing program's own settings, not in settings of its own.
  QFile settings(program.Folder() + QStringLiteral("/VigrunLog/vigrun_desktop_classic/VigrunLog.ini"));
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_TRUE(settings.readAll().contains("Email=ana@farmacia.example"));
  EXPECT_FALSE(QFileInfo::exists(program.Folder() + QStringLiteral("/VigrunLog/vigrun_dialog")));

  // The program's next failure shows its own classic dialog with that address already in its box.
  std::unique_ptr<QProcess> next = program.Start({QStringLiteral("event-handler")});
  const QString second = ActiveWindowCalled(QStringLiteral("Error occurred"));
  ASSERT_FALSE(second.isEmpty()) << next->readAllStandardError().toStdString();
  EXPECT_EQ(Xdotool({QStringLiteral("getwindowpid"), second}).toLongLong(), next->processId());
  Key(QStringLiteral("Return"));
  ASSERT_TRUE(Gone(second));
  if (!ActiveWindowCalled(QStringLiteral("Information."), 5000).isEmpty()) Key(QStringLiteral("Return"));
  ASSERT_TRUE(next->waitForFinished(30000));
  reports = program.Reports();
  ASSERT_EQ(reports.size(), 2);
  EXPECT_EQ(ReportItem(reports[1], QStringLiteral("3.3")), QStringLiteral("ana@farmacia.example"));
}

TEST(DialogsOnTheDesktop, KeysTypedWhileTheMainThreadWaitsForItsReportNeverReachTheProgram) {
  FailingProgram program = OnTheDesktop(QStringLiteral("vigrun_silent"));
  std::unique_ptr<QProcess> process = program.Start({QStringLiteral("pump-desktop")});
  ASSERT_FALSE(ActiveWindowCalled(QStringLiteral("pump-desktop")).isEmpty()) << process->readAllStandardError().toStdString();
  Type(QStringLiteral("x"));
  // The failure happens in the main thread; while its report is written, a person goes on typing.
  QByteArray errors;
  QElapsedTimer clock;
  clock.start();
  while (!errors.contains("failing") && clock.elapsed() < 20000 && process->state() == QProcess::Running) {
    process->waitForReadyRead(50);
    errors += process->readAllStandardError();
  }
  ASSERT_TRUE(errors.contains("failing")) << errors.constData();
  Type(QStringLiteral("abc"));
  ASSERT_TRUE(process->waitForFinished(30000));
  errors += process->readAllStandardError();
  EXPECT_EQ(process->exitCode(), 0) << errors.constData();
  // What came before the failure is there; what was typed during its report is not.
  EXPECT_TRUE(errors.contains("text=x\n")) << errors.constData();
  EXPECT_EQ(program.Reports().size(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir folder;
  const QString script = QStringLiteral(VIGRUN_ROOT "/scripts/area-de-trabalho-teste.sh");
  QProcess start;
  start.start(QStringLiteral("bash"), {script, QStringLiteral("iniciar"), folder.path()});
  start.waitForFinished(30000);
  display = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
  if (start.exitCode() != 0 || display.isEmpty()) {
    std::fprintf(stderr, "The test desktop (Xvfb and openbox) could not be started: %s\n", start.readAllStandardError().constData());
    return 1;
  }
  qputenv("DISPLAY", display.toUtf8());
  qputenv("QT_QPA_PLATFORM", "xcb");
  int result = 1;
  {
    QGuiApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("parar"), folder.path()});
  return result;
}
