// The checks run on timers of the dialog's own thread (the GUI thread) and act only on their dialog.
#include "dialog_behaviour.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

// The locale's script decides: Latin or AnyScript counts as western. Fixed copies Normal's point
// size, so it is 8 pt in western locales and 10 pt otherwise.
TDialogFonts DialogFonts(const QLocale& locale) {
  static const QList<QLocale::Script> kWestern = {QLocale::LatinScript, QLocale::AnyScript};
  const bool western = kWestern.contains(locale.script());
  TDialogFonts fonts;
  fonts.Normal = western ? QFont(QStringLiteral("Tahoma"), 8) : QFont(QStringLiteral("MS Sans Serif"), 10);
  fonts.Title = western ? QFont(QStringLiteral("Verdana"), 8) : fonts.Normal;
  // Bold is set after the choice, so in other scripts Title is a bold copy of Normal at 10 pt.
  fonts.Title.setWeight(QFont::Bold);
  fonts.Fixed = western ? QFont(QStringLiteral("Lucida Console"), fonts.Normal.pointSize())
                        : QFont(QStringLiteral("Courier New"), fonts.Normal.pointSize());
  fonts.Fixed.setStyleHint(QFont::TypeWriter);
  fonts.Fixed.setFixedPitch(true);
  return fonts;
}

// The timer belongs to this object, and this object to the dialog, so both end with the dialog.
// Checks begin at once, every 10 ms.
TStayInFront::TStayInFront(QDialog* dialog) : QObject(dialog), dialog_(dialog), timer_(new QTimer(this)) {
  connect(timer_, &QTimer::timeout, this, &TStayInFront::Check);
  timer_->start(10);
}

void TStayInFront::Check() {
  if (dropped_ || !dialog_->isVisible()) return;
  QWidget* active = QApplication::activeWindow();
  // A window of the dialog itself (its own message box) may stand in front of it.
  if (!active || active == dialog_ || dialog_->isAncestorOf(active) || active->parentWidget() == dialog_) return;
  dialog_->raise();
  dialog_->activateWindow();
}

// The clock starts here, so the limit counts from construction rather than from showing; a 1 ms
// timer polls it.
TPaintedCheck::TPaintedCheck(QDialog* dialog, int limitMs)
    : QObject(dialog), dialog_(dialog), timer_(new QTimer(this)), limitMs_(limitMs) {
  dialog->installEventFilter(this);
  connect(timer_, &QTimer::timeout, this, &TPaintedCheck::Check);
  clock_.start();
  timer_->start(1);
}

void TPaintedCheck::Check() {
  if (painted_) {
    timer_->stop();
    return;
  }
  // With limitMs 5000, every check before 5000 ms have passed returns here; the first one after
  // that, without a paint, closes the dialog.
  if (clock_.elapsed() < limitMs_) return;
  timer_->stop();
  // Set before reject, so GaveUp reads true once exec has returned.
  gaveUp_ = true;
  dialog_->reject();
}

bool TPaintedCheck::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the paint still reach the dialog; the filter only watches.
  if (watched == dialog_ && event->type() == QEvent::Paint) painted_ = true;
  return false;
}
