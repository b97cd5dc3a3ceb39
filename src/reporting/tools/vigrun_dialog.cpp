// The dialog helper: shows a failure's dialog when the failing process cannot (after a fatal signal
// its own GUI is not to be trusted). Arguments: the dialog type, the report file, the options file
// (the failing program's options as text), the message, and the flags "send-possible" and
// "terminate-shown". It answers on standard output, one "name=value"
// line each: shown, send, screenshot, copy, terminate, email, reproduce.
// VIGRUNLOG_UNATTENDED=1 answers the dialog with its default button (unattended runs and tests).
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "../dialogs/classic_dialog.h"
#include "../dialogs/detailed_dialog.h"
#include "../dialogs/dialog_settings.h"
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
    std::fprintf(stderr, "usage: vigrun_dialog TYPE REPORT-FILE OPTIONS-FILE MESSAGE [send-possible] [terminate-shown]\n");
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
    if (QByteArray(argv[i]) == "send-possible") context.CanSend = true;
    if (QByteArray(argv[i]) == "terminate-shown") context.ShowTerminate = true;
  }
  TVigrunDialogResult result;
  TVigrunDialogSettings settings = TVigrunDialogSettings::Load(TVigrunDialogSettings::DefaultPath());
  if (type == 2) {
    TVigrunClassicDialog dialog(options, context, settings.Email);
    dialog.exec();
    result = dialog.Result();
  } else if (type == 3) {
    TVigrunDetailedDialog dialog(options, context, settings, TVigrunDialogSettings::DefaultPath());
    dialog.exec();
    result = dialog.Result();
  } else {
    QMessageBox box(QMessageBox::Critical, options.Texts[3], context.Message, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    result.Shown = true;
  }
  std::printf("shown=%d\nsend=%d\nscreenshot=%d\ncopy=%d\nterminate=%d\nemail=%s\nreproduce=%s\n", result.Shown, result.Send,
              result.Screenshot, result.CopyToClipboard, result.Terminate, result.Email.toUtf8().constData(),
              QString(result.ReproduceText).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
  return 0;
}
