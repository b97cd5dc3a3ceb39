// Keys typed into a window while a rule waits are held and then handed, in order, to the control the
// wait ends in, as a keyboard's queue delivers them after a wait that blocks the screen.
#pragma once

#include <QEvent>
#include <QObject>
#include <memory>
#include <vector>

class QWidget;

class TeclasRetidas : public QObject {
 public:
  explicit TeclasRetidas(QWidget* janela);

  // Holds every key typed into the window from now on.
  void Reter();
  // Stops holding and sends the held keys, in order, to the window's focus at the moment each is sent.
  void Entregar();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  QWidget* janela_;
  bool retendo_ = false;
  std::vector<std::unique_ptr<QEvent>> teclas_;
};
