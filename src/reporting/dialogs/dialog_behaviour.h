// What every dialog of the library does beside its controls: its fonts, staying in front of the
// program's other windows, and noticing when it never got painted.
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QLocale>
#include <QObject>

class QDialog;
class QTimer;

struct TDialogFonts {
  QFont Normal, Title, Fixed;
};

// Western locales: Tahoma for the text, Verdana 8 pt for titles, Lucida Console for fixed-pitch
// text; other scripts: MS Sans Serif 10 pt and Courier New. Bold is weight 700. Fontconfig puts
// its substitutes in place of fonts the machine lacks.
TDialogFonts DialogFonts(const QLocale& locale = QLocale::system());

// Every 10 ms: when another window of this process has come in front, the dialog comes back in
// front, until the user drops that (the support link does).
class TStayInFront : public QObject {
 public:
  explicit TStayInFront(QDialog* dialog);
  void Drop() { dropped_ = true; }
  // One check, as the timer does it.
  void Check();

 private:
  QDialog* dialog_;
  QTimer* timer_;
  bool dropped_ = false;
};

// A dialog that never gets painted (no display, a window manager that never maps it) counts as not
// shown: after `limitMs` without a first paint it is closed and the failure goes to the message box.
class TPaintedCheck : public QObject {
 public:
  TPaintedCheck(QDialog* dialog, int limitMs = 5000);
  bool Painted() const { return painted_; }
  bool GaveUp() const { return gaveUp_; }
  // One check, as the timer does it.
  void Check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QDialog* dialog_;
  QTimer* timer_;
  QElapsedTimer clock_;
  int limitMs_;
  bool painted_ = false;
  bool gaveUp_ = false;
};
