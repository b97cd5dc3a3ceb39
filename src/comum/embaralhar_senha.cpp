// Scrambling byte by byte: each output byte takes the low five bits of one input byte and the top
// three of the next, the last wrapping round to the first.
#include "embaralhar_senha.h"

#include "texto_1252.h"

QString EmbaralharSenha(const QString& texto) {
  const QByteArray b = ParaCp1252(texto);
  const qsizetype n = b.size();
  QString saida;
  saida.reserve(2 * n);
  for (qsizetype i = n - 1; i >= 0; --i) {
    const auto atual = static_cast<unsigned char>(b[i]);
    const auto seguinte = static_cast<unsigned char>(b[(i + 1) % n]);
    const unsigned byte = ((atual << 3) | (seguinte >> 5)) & 0xFF;
    saida += QChar('A' + (byte >> 4));
    saida += QChar('A' + (byte & 0xF));
  }
  return saida;
}
