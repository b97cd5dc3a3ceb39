// Code page 1252 conversions of the program, by the table it shares with the reporting library.
#include "texto_1252.h"

#include "vigrunlog/code_page_1252.h"

QString DeCp1252(const QByteArray& bytes) {
  QString texto;
  texto.reserve(bytes.size());
  for (char b : bytes) texto.append(QChar(vigrun_cp1252::CharacterOf(static_cast<unsigned char>(b))));
  return texto;
}

QByteArray ParaCp1252(const QString& texto) {
  QByteArray bytes;
  bytes.reserve(texto.size());
  for (QChar c : texto) {
    const int b = vigrun_cp1252::ByteOf(c.unicode());
    bytes.append(b < 0 ? '?' : static_cast<char>(b));
  }
  return bytes;
}

bool CabeEmCp1252(QChar c) { return vigrun_cp1252::ByteOf(c.unicode()) >= 0; }
