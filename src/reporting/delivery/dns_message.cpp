// DNS messages are read with every offset checked against the message's end; a name may jump
// back through compression pointers at most 32 times.
#include "dns_message.h"

#include <QStringList>

namespace {

constexpr quint16 kQueryId = 0x4141;  // "AA"

// Reads a possibly compressed name at `at`; the position after the name in its own place goes to
// `next`. False for a damaged name: past the end, a label too long, a pointer loop.
bool ReadName(const QByteArray& m, int at, QString& name, int* next) {
  QStringList labels;
  int jumps = 0;
  int length = 0;
  bool jumped = false;
  for (;;) {
    if (at < 0 || at >= m.size()) return false;
    const auto size = static_cast<unsigned char>(m[at]);
    if (size >= 192) {
      if (at + 1 >= m.size() || ++jumps > 32) return false;
      if (!jumped && next) *next = at + 2;
      jumped = true;
      at = ((size & 0x3F) << 8) | static_cast<unsigned char>(m[at + 1]);
      continue;
    }
    if (size > 63) return false;
    if (size == 0) {
      if (!jumped && next) *next = at + 1;
      break;
    }
    if (at + 1 + size > m.size() || (length += size + 1) > 255) return false;
    labels << QString::fromLatin1(m.mid(at + 1, size));
    at += 1 + size;
  }
  name = labels.join(QLatin1Char('.'));
  return true;
}

int Word(const QByteArray& m, int at) { return (static_cast<unsigned char>(m[at]) << 8) | static_cast<unsigned char>(m[at + 1]); }

}  // namespace

QByteArray MxQuery(const QString& domain) {
  QByteArray q;
  q += "AA";
  q += QByteArray::fromHex("0100" "0001" "0000" "0000" "0000");
  for (const QString& label : domain.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
    const QByteArray bytes = label.toUtf8().left(63);
    q += static_cast<char>(bytes.size());
    q += bytes;
  }
  q += '\0';
  q += QByteArray::fromHex("000f" "0001");
  return q;
}

QString MxAnswerHost(const QByteArray& m) {
  if (m.size() < 12 || Word(m, 0) != kQueryId || !(m[2] & 0x80)) return {};
  const int questions = Word(m, 4);
  const int answers = Word(m, 6);
  int at = 12;
  QString name;
  for (int q = 0; q < questions; ++q) {
    if (!ReadName(m, at, name, &at) || at + 4 > m.size()) return {};
    at += 4;
  }
  for (int a = 0; a < answers; ++a) {
    if (!ReadName(m, at, name, &at) || at + 10 > m.size()) return {};
    const int type = Word(m, at);
    const int length = Word(m, at + 8);
    const int data = at + 10;
    if (data + length > m.size()) return {};
    if (type == 15 && length >= 3) {
      QString host;
      if (!ReadName(m, data + 2, host, nullptr) || host.isEmpty()) return {};
      return host;
    }
    at = data + length;
  }
  return {};
}
