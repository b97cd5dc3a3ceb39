// The active control follows the window's focus widget, which Qt keeps per window even while another
// window (a message box) is active.
#include "controle_ativo.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include "teclas_retidas.h"

ControleAtivo::ControleAtivo(QWidget* painel, TeclasRetidas& teclas) : QObject(painel), painel_(painel), teclas_(teclas) {
  connect(qApp, &QApplication::focusChanged, this, [this] { Sincronizar(); });
}

void ControleAtivo::Observar(QWidget* caixa) {
  caixas_.push_back(caixa);
  caixa->installEventFilter(this);
}

QWidget* ControleAtivo::CaixaDe(QWidget* foco) const {
  if (!foco) return nullptr;
  for (QWidget* caixa : caixas_)
    if (caixa == foco || caixa->isAncestorOf(foco)) return caixa;
  return nullptr;
}

QWidget* ControleAtivo::CaixaComFoco() const { return CaixaDe(painel_->window()->focusWidget()); }

bool ControleAtivo::eventFilter(QObject*, QEvent* evento) {
  // Entering is seen when the new box gets its focus event, after Qt has recorded the move.
  if (evento->type() == QEvent::FocusIn) Sincronizar();
  return false;
}

void ControleAtivo::Sincronizar() {
  if (sincronizando_) {
    pendente_ = true;
    return;
  }
  struct Guarda {
    bool& ativo;
    ~Guarda() { ativo = false; }
  } guarda{sincronizando_ = true};
  do {
    pendente_ = false;
    QWidget* nova = CaixaComFoco();
    if (nova == atual_) continue;
    if (QWidget* antiga = atual_) {
      atual_ = nullptr;
      destino_ = nullptr;
      saindo_ = true;
      struct FimDaSaida {
        bool& saindo;
        ~FimDaSaida() { saindo = false; }
      } fim{saindo_};
      if (AoSair) AoSair(antiga);
      nova = CaixaComFoco();  // the leaving may have moved the focus
    }
    // A leaving rule that sends the focus elsewhere decides the next entry.
    if (destino_ && nova != destino_) continue;
    destino_ = nullptr;
    atual_ = nova;
    if (nova && AoEntrar) AoEntrar(nova);
  } while (pendente_);
}

void ControleAtivo::MoverPara(QWidget* caixa) {
  if (saindo_) destino_ = caixa;
  teclas_.Reter();
  QTimer::singleShot(0, this, [this, alvo = QPointer<QWidget>(caixa)] {
    struct AoTerminar {
      TeclasRetidas& teclas;
      ~AoTerminar() { teclas.Entregar(); }
    } entrega{teclas_};
    const bool pode = alvo && alvo->isEnabled() && alvo->isVisible();
    if (pode) alvo->setFocus(Qt::OtherFocusReason);
    if (destino_ == alvo) destino_ = nullptr;  // not entered yet: the window is inactive, or the move failed
    Sincronizar();
    if (!pode) return;
    auto* combo = qobject_cast<QComboBox*>(alvo.data());
    if (QLineEdit* edicao = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(alvo.data())) edicao->selectAll();
  });
}

void ControleAtivo::Liberar(QWidget* caixa) {
  QWidget* foco = painel_->window()->focusWidget();
  if (foco && (foco == caixa || caixa->isAncestorOf(foco))) painel_->window()->setFocus(Qt::OtherFocusReason);
}

void EsconderPainel(QWidget* painel) {
  QWidget* foco = painel->window()->focusWidget();
  if (foco && painel->isAncestorOf(foco)) painel->window()->setFocus(Qt::OtherFocusReason);
  painel->hide();
}
