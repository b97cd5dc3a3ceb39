// The rights are read the way the suite's other programs write them: one character per position.
#include "direitos_acesso.h"

QString MaiusculasAZ(const QString& texto) {
  QString resultado = texto;
  for (QChar& c : resultado)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return resultado;
}

unsigned char CodigoDoDireito(unsigned char inicial, const DireitoDeAcesso& direito) {
  return static_cast<unsigned char>(inicial + direito.deslocamento);
}

bool DireitoConcedido(const QByteArray& direitos, const QByteArray& nome, const DireitoDeAcesso& direito) {
  if (direito.posicao > direitos.size() || nome.isEmpty()) return false;
  return static_cast<unsigned char>(direitos[direito.posicao - 1]) ==
         CodigoDoDireito(static_cast<unsigned char>(nome[0]), direito);
}
