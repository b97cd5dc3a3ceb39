// The dialog helper: shows a failure's dialog when the failing process cannot (after a fatal signal
// its own GUI is not to be trusted). Arguments: the dialog type, the message, and the flags "send-possible",
// "terminate-shown", "terminate-restarts", "no-screenshots", "will-be-kept" and "detailed", and
// "settings=" with the failing program's own settings file, which the dialogs read and write. Standard
// input brings a line with the length in bytes of the failing program's options as text, those
// options, then the report up to the end. It runs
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

#include "dialogs/notification.h"
#include "report/text_1252.h"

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
  if (argc < 3) {
    std::fprintf(stderr, "usage: vigrun_dialog TYPE MESSAGE [FLAG...] < OPTIONS-LENGTH, OPTIONS, REPORT\n");
    return 2;
  }
  QFile input;
  input.open(stdin, QIODevice::ReadOnly);
  const QByteArray given = input.readAll();
  const qsizetype lineEnd = given.indexOf('\n');
  bool numeric = false;
  const qsizetype optionsSize = lineEnd < 0 ? 0 : given.left(lineEnd).toLongLong(&numeric);
  if (!numeric || optionsSize < 0 || lineEnd + 1 + optionsSize > given.size()) {
    std::fprintf(stderr, "vigrun_dialog: standard input holds no options and report\n");
    return 2;
  }
  QApplication app(argc, argv);
  if (!qEnvironmentVariableIsEmpty("VIGRUNLOG_UNATTENDED")) app.installEventFilter(new Unattended);
  const int type = QByteArray(argv[1]).toInt();
  TVigrunModuleOptionsEx options;
  try {
    options = TVigrunModuleOptionsEx::FromText(QString::fromUtf8(given.mid(lineEnd + 1, optionsSize)));
  } catch (const std::exception&) {
    // The defaults show the dialog all the same.
  }
  TVigrunDialogContext context;
  context.Report = FromCp1252(given.mid(lineEnd + 1 + optionsSize));
  context.Message = QString::fromUtf8(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const QByteArray flag(argv[i]);
    context.CanSend = context.CanSend || flag == "send-possible";
    context.ShowTerminate = context.ShowTerminate || flag == "terminate-shown";
    context.TerminateRestarts = context.TerminateRestarts || flag == "terminate-restarts";
    context.Screenshots = context.Screenshots && flag != "no-screenshots";
    context.WillBeKept = context.WillBeKept || flag == "will-be-kept";
    context.DetailedMode = context.DetailedMode || flag == "detailed";
    if (flag.startsWith("settings=")) context.SettingsPath = QFile::decodeName(flag.mid(9));
  }
  // The termination is the failing process's to decide: the choice is only handed back.
  const TVigrunDialogResult result = RunNotification(type, options, context, nullptr);
  std::printf("shown=%d\nsend=%d\nscreenshot=%d\ncopy=%d\nterminate=%d\nemail=%s\nreproduce=%s\n", result.Shown, result.Send,
              result.Screenshot, result.CopyToClipboard, result.Terminate, result.Email.toUtf8().constData(),
              QString(result.ReproduceText).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
  return 0;
}
