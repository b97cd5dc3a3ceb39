// A worker thread does not wait for the box: the GUI thread may itself be waiting for this
// report to finish before it can show anything.
#include "message_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

namespace {

void Show(const QString& caption, const QString& message, QMessageBox::Icon icon = QMessageBox::Critical) {
  QMessageBox box(icon, caption, message, QMessageBox::Ok);
  // A box sized for a short message would cut its caption in the title bar: it is made wide enough
  // for the caption beside the title bar's buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(CaptionWidth(box, caption), 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void Restore() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || !window->isMinimized()) continue;
    window->showNormal();
    window->raise();
    window->activateWindow();
  }
}

}  // namespace

int CaptionWidth(const QWidget& window, const QString& caption) {
  QFont title = window.font();
  title.setBold(true);
  return QFontMetrics(title).horizontalAdvance(caption) + 160;
}

void RestoreMinimisedWindows() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  if (QThread::currentThread() == app->thread())
    Restore();
  else
    QMetaObject::invokeMethod(app, Restore, Qt::QueuedConnection);
}

bool ShowErrorMessageBox(const QString& caption, const QString& message) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  if (QThread::currentThread() == app->thread()) {
    Show(caption, message);
    return true;
  }
  QMetaObject::invokeMethod(app, [caption, message] { Show(caption, message); }, Qt::QueuedConnection);
  return true;
}

bool ShowResultMessageBox(bool success, const QString& caption, const QString& message) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  const QMessageBox::Icon icon = success ? QMessageBox::Information : QMessageBox::Critical;
  if (QThread::currentThread() == app->thread()) {
    Show(caption, message, icon);
    return true;
  }
  QMetaObject::invokeMethod(app, [caption, message, icon] { Show(caption, message, icon); }, Qt::QueuedConnection);
  return true;
}
