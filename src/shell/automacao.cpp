// Unattended message boxes, and the screenshot at the end of the first activation.
#include "automacao.h"

#include <QApplication>
#include <QTimer>

#include "form_morvane.h"
#include "comum/respondedor_dialogos.h"

// Nothing is installed when the variable is unset or empty; any non-empty value hands the
// application to the responder.
void InstalarDialogosAutomaticos(QApplication& aplicacao) {
  if (qEnvironmentVariableIsEmpty("TESSALY_DIALOGOS_AUTOMATICOS")) return;
  RespondedorDeDialogos::Instalar(aplicacao);
}

void PrepararCapturaDaTela(TFormMorvane* janela) {
  const QString arquivo = qEnvironmentVariable("TESSALY_CAPTURA_TELA");
  if (arquivo.isEmpty()) return;
  // AtivacaoTerminada is emitted when the first activation ends, also after a failed one. The zero
  // timer makes the grab wait until the loop runs again, and the window closes whether or not the
  // PNG was saved.
  QObject::connect(janela, &TFormMorvane::AtivacaoTerminada, janela, [janela, arquivo] {
    QTimer::singleShot(0, janela, [janela, arquivo] {
      janela->grab().save(arquivo, "PNG");
      janela->close();
    });
  });
}
