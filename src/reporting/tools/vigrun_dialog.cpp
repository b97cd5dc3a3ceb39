// The dialog helper: shows a failure's dialog when the failing process cannot (after a fatal signal
// its own GUI is not to be trusted). Arguments: the dialog type, the report file, the options file
// (the failing program's options as text), the message, and the flags "send-possible",
// "terminate-shown", "terminate-restarts", "no-screenshots", "will-be-kept" and "detailed". It runs
// the same notification loop as the program would (the classic dialog's link, the request for the
// reproduce text) and answers on standard output, one "name=value" line each: shown, send,
// screenshot, copy, terminate, email, reproduce.
// VIGRUNLOG_UNATTENDED=1 answers the dialog with its default button (unattended runs and tests).
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "../dialogs/notification.h"
#include "../report/text_1252.h"

namespace {

// Presses the default button of each dialog once it is up, after telling what it showed.
class Unattended : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(object);
    if (!dialog || event->type() != QEvent::Show) return false;
    const auto* box = qobject_cast<QMessageBox*>(dialog);
    std::fprintf(stderr, "helper shows: %s|%s\n", qPrintable(dialog->windowTitle()), qPrintable(box ? box->text() : dialog->objectName()));
    QTimer::singleShot(0, dialog, [dialog] {
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisible()) return b->click();
      dialog->accept();
    });
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: vigrun_dialog TYPE REPORT-FILE OPTIONS-FILE MESSAGE [FLAG...]\n");
    return 2;
  }
  QApplication app(argc, argv);
  if (!qEnvironmentVariableIsEmpty("VIGRUNLOG_UNATTENDED")) app.installEventFilter(new Unattended);
  const int type = QByteArray(argv[1]).toInt();
  QFile reportFile(QString::fromLocal8Bit(argv[2]));
  reportFile.open(QIODevice::ReadOnly);
  TVigrunModuleOptionsEx options;
  QFile optionsFile(QString::fromLocal8Bit(argv[3]));
  if (optionsFile.open(QIODevice::ReadOnly)) {
    try {
      options = TVigrunModuleOptionsEx::FromText(QString::fromUtf8(optionsFile.readAll()));
    } catch (const std::exception&) {
      // The defaults show the dialog all the same.
    }
  }
  TVigrunDialogContext context;
  context.Report = FromCp1252(reportFile.readAll());
  context.Message = QString::fromUtf8(argv[4]);
  for (int i = 5; i < argc; ++i) {
    const QByteArray flag(argv[i]);
    context.CanSend = context.CanSend || flag == "send-possible";
    context.ShowTerminate = context.ShowTerminate || flag == "terminate-shown";
    context.TerminateRestarts = context.TerminateRestarts || flag == "terminate-restarts";
    context.Screenshots = context.Screenshots && flag != "no-screenshots";
    context.WillBeKept = context.WillBeKept || flag == "will-be-kept";
    context.DetailedMode = context.DetailedMode || flag == "detailed";
  }
  // The termination is the failing process's to decide: the choice is only handed back.
  const TVigrunDialogResult result = RunNotification(type, options, context, nullptr);
  std::printf("shown=%d\nsend=%d\nscreenshot=%d\ncopy=%d\nterminate=%d\nemail=%s\nreproduce=%s\n", result.Shown, result.Send,
              result.Screenshot, result.CopyToClipboard, result.Terminate, result.Email.toUtf8().constData(),
              QString(result.ReproduceText).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
  return 0;
}
