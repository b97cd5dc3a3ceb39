// Boxes are answered from the event loop they run in, so the modal code that showed them goes on.
#include "respondedor_dialogos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

RespondedorDeDialogos* RespondedorDeDialogos::Instalar(QApplication& aplicacao) {
  // The responder is parented to the application, which owns it and keeps it alive as long as
  // itself.
  auto* respondedor = new RespondedorDeDialogos(&aplicacao);
  aplicacao.installEventFilter(respondedor);
  return respondedor;
}

QStringList RespondedorDeDialogos::Recolher() {
  QStringList textos;
  // swap hands over the collected texts and leaves the list empty for the next call.
  textos.swap(textos_);
  return textos;
}

bool RespondedorDeDialogos::eventFilter(QObject* objeto, QEvent* evento) {
  auto* caixa = qobject_cast<QMessageBox*>(objeto);
  if (!caixa || evento->type() != QEvent::Show) return false;
  textos_ << caixa->text();
  QPointer<QMessageBox> alvo(caixa);
  // The zero-delay call runs inside the box's own modal loop once the box is showing, and the
  // click ends that loop; the QPointer skips a box destroyed in the meantime.
  QTimer::singleShot(0, caixa, [alvo] {
    if (!alvo) return;
    QAbstractButton* botao = alvo->defaultButton();
    if (!botao) botao = alvo->escapeButton();
    // The default button is tried first, then the Escape one, then the first button; a box with no
    // buttons stays open.
    if (!botao && !alvo->buttons().isEmpty()) botao = alvo->buttons().first();
    if (botao) botao->click();
  });
  return false;
}
