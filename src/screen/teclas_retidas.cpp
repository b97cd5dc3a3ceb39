// Holding keys through an application-wide filter: it sees every key before the window's own filters.
#include "teclas_retidas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TeclasRetidas::TeclasRetidas(QWidget* janela) : QObject(janela), janela_(janela) {}

void TeclasRetidas::Reter() {
  if (retendo_) return;
  retendo_ = true;
  qApp->installEventFilter(this);
}

bool TeclasRetidas::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress && evento->type() != QEvent::KeyRelease) return false;
  auto* alvo = qobject_cast<QWidget*>(objeto);
  if (!alvo || alvo->window() != janela_->window()) return false;
  teclas_.emplace_back(evento->clone());
  return true;
}

void TeclasRetidas::Entregar() {
  if (!retendo_) return;
  retendo_ = false;
  qApp->removeEventFilter(this);
  std::vector<std::unique_ptr<QEvent>> teclas;
  teclas.swap(teclas_);
  QWidget* janela = janela_->window();
  for (const auto& tecla : teclas) {
    QWidget* foco = janela->focusWidget();
    QCoreApplication::sendEvent(foco ? foco : janela, tecla.get());
  }
}
