// Only the 26 unaccented letters change case; accents come off by a fixed table of code page 1252.
#include "texto_normal.h"

namespace {

// Adding 32 moves an ASCII capital to its small letter, as 'A' (65) to 'a' (97). Anything outside
// A to Z passes unchanged, accented capitals included.
QChar Minuscula(QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c; }
QChar Maiuscula(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c; }

// Each listed code maps to a small plain letter, whatever its case. Any other character is
// returned as it came.
QChar SemAcento(QChar c) {
  switch (c.unicode()) {
    case 192: case 193: case 194: case 195:
    case 224: case 225: case 226: case 227: return QLatin1Char('a');
    case 199: case 231: return QLatin1Char('c');
    case 201: case 202: case 233: case 234: return QLatin1Char('e');
    case 205: case 237: return QLatin1Char('i');
    case 209: case 241: return QLatin1Char('n');
    case 211: case 212: case 213: case 243: case 244: case 245: return QLatin1Char('o');
    case 218: case 219: case 220: case 250: case 251: case 252: return QLatin1Char('u');
    default: return c;
  }
}

}  // namespace

QString RemoverAcentos(const QString& texto) {
  QString resultado = texto;
  for (QChar& c : resultado) c = SemAcento(c);
  return resultado;
}

// Example: "VITAMINA C" lowers to "vitamina c" and then gets the capital 'V'. The lowered
// eight-letter start matches, so index 9, past the space, becomes 'C': "Vitamina C".
QString NormalizarNome(const QString& texto) {
  QString nome = texto;
  for (QChar& c : nome) c = Minuscula(c);
  if (!nome.isEmpty()) nome[0] = Maiuscula(nome[0]);
  // The first letter was just made a capital, so the eight-letter start is lowered again before it
  // is compared.
  QString inicio = nome.left(8);
  for (QChar& c : inicio) c = Minuscula(c);
  // The size check keeps index 9 in range. The rule assumes one separator right after the eight
  // letters.
  if (inicio == QLatin1String("vitamina") && nome.size() >= 10) nome[9] = Maiuscula(nome[9]);
  return RemoverAcentos(nome);
}
