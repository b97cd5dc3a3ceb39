// The window's active control among a set of boxes: the box the window's own focus is in, whether or
// not the window is active at the moment. Leaving and entering follow its changes rather than Qt's
// focus events, so a dialog that opens and closes (the window losing and regaining activation) is no
// move, and a move made while the window was inactive is seen when the window is active again.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;
class TeclasRetidas;

class ControleAtivo : public QObject {
 public:
  // Keys typed while a move is still to come are held by `teclas` and reach the box moved to.
  ControleAtivo(QWidget* painel, TeclasRetidas& teclas);

  void Observar(QWidget* caixa);
  QWidget* Atual() const { return atual_; }

  // Run when a box stops being the active control, and when one becomes it.
  std::function<void(QWidget*)> AoSair;
  std::function<void(QWidget*)> AoEntrar;

  // Moves the focus to the box once the current event has ended and selects its text. Asked while a
  // box is being left, the move replaces the entry of the control the focus was on its way to.
  void MoverPara(QWidget* caixa);
  // Takes the focus off the box, to the window itself, so that disabling the box does not hand the
  // focus on to the next control (and run its rules) as Qt otherwise would. The window keeps it
  // when it is activated again after a dialog.
  void Liberar(QWidget* caixa);

  // Compares the window's focus with the active control and runs the leaving and entering.
  void Sincronizar();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  QWidget* CaixaDe(QWidget* foco) const;
  QWidget* CaixaComFoco() const;

  QWidget* painel_;
  TeclasRetidas& teclas_;
  std::vector<QWidget*> caixas_;
  QPointer<QWidget> atual_;
  QPointer<QWidget> destino_;  // where a move asked by a leaving rule goes
  bool saindo_ = false;  // a leaving rule runs
  bool sincronizando_ = false;
  bool pendente_ = false;
};

// Hides a panel; a focus inside it goes to the window itself rather than to the next control, as
// the suite's screens do, so that no control's rules run on the way.
void EsconderPainel(QWidget* painel);
