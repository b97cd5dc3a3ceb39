// tessaly-aviso: the question the program asks while its window waits on a server that does not
// answer. Exit status 1 gives the operation up, 0 goes on waiting.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "comum/mensagens.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  const QString titulo = QString::fromUtf8(kTituloDaAplicacao);
  const QString texto = QStringLiteral(
      "O servidor de banco de dados não responde.\r\n\r\nDeseja continuar aguardando ou cancelar a operação? "
      "O que já foi gravado não se perde, e o que não foi gravado continua pendente neste computador.");
  QMessageBox caixa(QMessageBox::Warning, titulo, texto);
  caixa.setWindowFlag(Qt::WindowStaysOnTopHint);
  QPushButton* aguardar = caixa.addButton(QStringLiteral("Continuar aguardando"), QMessageBox::AcceptRole);
  QPushButton* cancelar = caixa.addButton(QStringLiteral("Cancelar operação"), QMessageBox::RejectRole);
  caixa.setDefaultButton(aguardar);
  caixa.setEscapeButton(cancelar);
  caixa.exec();
  const bool desistir = caixa.clickedButton() == cancelar;
  RegistrarNoErroPadrao(QStringLiteral("Pergunta [%1]: %2 -> %3")
                            .arg(titulo, texto, desistir ? cancelar->text() : aguardar->text()));
  return desistir ? 1 : 0;
}
