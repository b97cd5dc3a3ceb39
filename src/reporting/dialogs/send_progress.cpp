// Changes are posted to the GUI thread's queue: a sender never blocks on a GUI thread that may itself
// be waiting for the report.
#include "send_progress.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>

// Shows the send-progress dialog to a sender on any thread. Each method hands its change to InGui,
// which runs it on the GUI thread. Shared is kept alive by every queued lambda. Its Open flag
// flips at once in the caller's thread. Its guarded Dialog pointer is set on the GUI thread only
// after the dialog is built. Updates that run before then, or after the dialog is deleted, do
// nothing.
struct TVigrunSendProgress::Shared {
  QPointer<QDialog> Dialog;
  std::atomic<bool> Open{false};
};

namespace {

template <typename Function>
void InGui(Function f) {
  QObject* context = QCoreApplication::instance();
  // Without a QApplication, nothing is shown and every change is dropped.
  if (!qobject_cast<QApplication*>(context)) return;
  // On the GUI thread the change runs now; from any other thread it is queued on the application
  // object.
  if (QThread::currentThread() == context->thread())
    f();
  else
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

}  // namespace

TVigrunSendProgress::TVigrunSendProgress(const TVigrunModuleOptions& options)
    : options_(options), shared_(std::make_shared<Shared>()) {}

TVigrunSendProgress::~TVigrunSendProgress() { Close(); }

void TVigrunSendProgress::Open() {
  // exchange turns a second Open into a no-op until Close clears the flag.
  if (shared_->Open.exchange(true)) return;
  const QString title = options_.Texts[kTextSendCaption].isEmpty() ? options_.Texts[kTextDialogCaption] : options_.Texts[kTextSendCaption];
  InGui([shared = shared_, title] {
    if (!shared->Open) return;  // closed before the GUI thread got to it
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("VG_SERVER"));
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(dialog);
    auto* symbol = new QLabel(dialog);
    symbol->setPixmap(dialog->style()->standardIcon(QStyle::SP_ArrowUp).pixmap(32, 32));
    layout->addWidget(symbol);
    auto* column = new QVBoxLayout;
    auto* status = new QLabel(dialog);
    status->setObjectName(QLatin1String(kProgressStatus));
    auto* bar = new QProgressBar(dialog);
    bar->setObjectName(QLatin1String(kProgressBar));
    bar->setRange(0, 100);
    bar->setValue(0);
    column->addWidget(status);
    column->addWidget(bar);
    layout->addLayout(column);
    dialog->show();
    // WA_DeleteOnClose deletes the dialog when it closes, and the QPointer then reads null.
    shared->Dialog = dialog;
  });
}

void TVigrunSendProgress::SetStatus(int textIndex) {
  if (textIndex >= 0 && textIndex < kVigrunTextCount) SetStatusText(options_.Texts[textIndex]);
}

void TVigrunSendProgress::SetStatusText(const QString& text) {
  InGui([shared = shared_, text] {
    if (shared->Dialog)
      if (auto* status = shared->Dialog->findChild<QLabel*>(QLatin1String(kProgressStatus))) status->setText(text);
  });
}

void TVigrunSendProgress::SetProgress(qint64 done, qint64 total) {
  // done 512 of total 2048 gives 25; done past total is capped at 100, and a zero total shows 0.
  const int percent = total > 0 ? static_cast<int>(std::min<qint64>(100, done * 100 / total)) : 0;
  InGui([shared = shared_, percent] {
    if (shared->Dialog)
      if (auto* bar = shared->Dialog->findChild<QProgressBar*>(QLatin1String(kProgressBar))) bar->setValue(percent);
  });
}

void TVigrunSendProgress::Close() {
  // Clearing the flag here also stops an Open that is still queued from building the dialog.
  if (!shared_->Open.exchange(false)) return;
  InGui([shared = shared_] {
    if (shared->Dialog) shared->Dialog->close();
  });
}

bool TVigrunSendProgress::IsOpen() const { return shared_->Open.load(); }
