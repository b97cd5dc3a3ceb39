// Code page 1252 table: Latin-1 except for 0x80-0x9F, which hold typographic characters and the euro.
#include "texto_1252.h"

#include <array>

namespace {

// Characters of bytes 0x80 to 0x9F; 0 marks the five bytes without a character.
constexpr std::array<char16_t, 32> kFaixa80 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t CaractereDoByte(unsigned char b) {
  if (b < 0x80 || b > 0x9F) return b;
  const char16_t c = kFaixa80[b - 0x80];
  return c ? c : b;
}

// The byte of a character, or -1 when the code page has none.
int ByteDoCaractere(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kFaixa80[i] == c) return 0x80 + i;
  if (c <= 0x9F && kFaixa80[c - 0x80] == 0) return c;  // the undefined bytes come back as they went
  return -1;
}

}  // namespace

QString DeCp1252(const QByteArray& bytes) {
  QString texto;
  texto.reserve(bytes.size());
  for (char b : bytes) texto.append(QChar(CaractereDoByte(static_cast<unsigned char>(b))));
  return texto;
}

QByteArray ParaCp1252(const QString& texto) {
  QByteArray bytes;
  bytes.reserve(texto.size());
  for (QChar c : texto) {
    const int b = ByteDoCaractere(c.unicode());
    bytes.append(b < 0 ? '?' : static_cast<char>(b));
  }
  return bytes;
}

bool CabeEmCp1252(QChar c) { return ByteDoCaractere(c.unicode()) >= 0; }
