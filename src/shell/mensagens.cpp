// Message boxes over QMessageBox, echoed to standard error for support staff and automated runs.
#include "mensagens.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace {

// Escapes CR and LF as the two-character texts \r and \n, so each message takes exactly one line
// on standard error; for example "a\nb" is logged as a\nb.
QString UmaLinha(QString texto) {
  texto.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  texto.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return texto;
}

// Informacao, and any other value, gives the information icon.
QMessageBox::Icon IconeDe(TipoMensagem tipo) {
  switch (tipo) {
    case TipoMensagem::Aviso: return QMessageBox::Warning;
    case TipoMensagem::Erro: return QMessageBox::Critical;
    case TipoMensagem::Informacao: break;
  }
  return QMessageBox::Information;
}

}  // namespace

// The flush makes the line reach standard error before a modal box blocks the program.
void RegistrarNoErroPadrao(const QString& linha) {
  const QByteArray bytes = UmaLinha(linha).toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

// The text is logged before the box opens, so it is recorded even if nobody ever answers it.
void MostrarMensagem(const QString& texto, TipoMensagem tipo, QWidget* dono) {
  const QString titulo = QApplication::applicationDisplayName();
  RegistrarNoErroPadrao(QStringLiteral("Mensagem [%1]: %2").arg(titulo, texto));
  QMessageBox caixa(IconeDe(tipo), titulo, texto, QMessageBox::Ok, dono);
  caixa.exec();
}

// Unlike MostrarMensagem, the question is logged after the answer, with Sim or Não appended.
bool PerguntarSimNao(const QString& texto, QWidget* dono) {
  const QString titulo = QApplication::applicationDisplayName();
  QMessageBox caixa(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No, dono);
  const bool sim = caixa.exec() == QMessageBox::Yes;
  RegistrarNoErroPadrao(QStringLiteral("Pergunta [%1]: %2 -> %3")
                            .arg(titulo, texto, sim ? QStringLiteral("Sim") : QStringLiteral("Não")));
  return sim;
}
