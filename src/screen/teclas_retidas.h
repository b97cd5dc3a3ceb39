// Keys typed into a window while the screen is between states (a rule waits, a focus move or a
// selection is still to come) are held and then handed, in order, to the control the screen has
// settled in, as a keyboard's queue delivers them after a wait that blocks the screen.
#pragma once

#include <QEvent>
#include <QObject>
#include <deque>
#include <memory>

class QWidget;

class TeclasRetidas : public QObject {
 public:
  explicit TeclasRetidas(QWidget* janela);

  // Holds every key typed into the window from now on, until each Reter has had its Entregar.
  void Reter();
  // Ends one hold; once none is left, sends the held keys, in order, to the window's focus at the
  // moment each is sent. A key whose handling starts a new hold leaves the keys after it held.
  void Entregar();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void Enviar();

  QWidget* janela_;
  int retencoes_ = 0;
  bool enviando_ = false;
  std::deque<std::unique_ptr<QEvent>> teclas_;
};
