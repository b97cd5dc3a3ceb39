// Code page 1252 conversions of the report's text, by the library's one table.
#include "text_1252.h"

#include "vigrunlog/code_page_1252.h"

// The result has one byte per UTF-16 code unit. A negative ByteOf result, which has no 1252 byte,
// becomes '?'.
QByteArray ToCp1252(const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  const QChar* in = text.constData();
  char* out = bytes.data();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int b = vigrun_cp1252::ByteOf(in[i].unicode());
    out[i] = b < 0 ? '?' : static_cast<char>(b);
  }
  return bytes;
}

QString FromCp1252(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  const char* in = bytes.constData();
  // The cast to unsigned char keeps bytes 128 to 255 from turning negative before the look-up.
  for (qsizetype i = 0; i < bytes.size(); ++i) out[i] = QChar(vigrun_cp1252::CharacterOf(static_cast<unsigned char>(in[i])));
  return text;
}
