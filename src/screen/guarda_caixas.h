// Keeps the boxes that the screen's rules keep out of reach or locked from being changed by any way
// around the focus: a middle-click paste, a drop, an input method, or a key that reaches one anyway.
#pragma once

#include <QObject>
#include <functional>
#include <map>

class QKeyEvent;
class QWidget;

class GuardaDeCaixas : public QObject {
 public:
  // `alteravel` says whether the user may change the box now; `alteraTexto` whether a key would.
  GuardaDeCaixas(QObject* pai, std::function<bool(QWidget*)> alteravel,
                 std::function<bool(QWidget*, const QKeyEvent*)> alteraTexto);

  // Guards the box and, for a combo box, its text part, which the mouse and the drops reach.
  void Guardar(QWidget* caixa);

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  std::function<bool(QWidget*)> alteravel_;
  std::function<bool(QWidget*, const QKeyEvent*)> alteraTexto_;
  std::map<QObject*, QWidget*> caixas_;  // each guarded widget and the box it belongs to
};
