// Holding keys through an application-wide filter: it sees every key before the window's own filters.
#include "teclas_retidas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TeclasRetidas::TeclasRetidas(QWidget* janela) : QObject(janela), janela_(janela) {}

void TeclasRetidas::Reter() {
  if (retencoes_++ == 0) qApp->installEventFilter(this);
}

bool TeclasRetidas::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress && evento->type() != QEvent::KeyRelease) return false;
  auto* alvo = qobject_cast<QWidget*>(objeto);
  if (!alvo || alvo->window() != janela_->window()) return false;
  teclas_.emplace_back(evento->clone());
  return true;
}

void TeclasRetidas::Entregar() {
  if (retencoes_ == 0) return;
  if (--retencoes_ > 0) return;
  qApp->removeEventFilter(this);
  Enviar();
}

void TeclasRetidas::Enviar() {
  // A hold that ends while held keys are being sent (the rule a key ran settled at once) goes on
  // with the same sending.
  if (enviando_) return;
  enviando_ = true;
  QWidget* janela = janela_->window();
  while (retencoes_ == 0 && !teclas_.empty()) {
    std::unique_ptr<QEvent> tecla = std::move(teclas_.front());
    teclas_.pop_front();
    QWidget* foco = janela->focusWidget();
    QCoreApplication::sendEvent(foco ? foco : janela, tecla.get());
  }
  enviando_ = false;
}
