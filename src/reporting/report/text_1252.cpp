// Code page 1252 is Latin-1 except for 0x80 to 0x9F, where it places the typographic characters.
#include "text_1252.h"

namespace {

// 0x80 to 0x9F; 0 marks the five codes that the code page leaves undefined.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ByteOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

QByteArray ToCp1252(const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  const QChar* in = text.constData();
  char* out = bytes.data();
  for (qsizetype i = 0; i < text.size(); ++i) out[i] = ByteOf(in[i].unicode());
  return bytes;
}

QString FromCp1252(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  const char* in = bytes.constData();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto u = static_cast<unsigned char>(in[i]);
    // An undefined code is kept as the control character of the same number, as Windows does.
    out[i] = QChar(u >= 0x80 && u < 0xA0 && kHigh[u - 0x80] ? kHigh[u - 0x80] : char16_t(u));
  }
  return text;
}
