// libFuzzer target: the DNS answer's reader over any bytes, prefixed with a valid header half the
// time so that the records themselves are reached (compression loops, pointers past the end,
// truncated records).
#include <cstdint>

#include "delivery/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray answer = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (size > 0 && (data[0] & 1)) answer = QByteArray::fromHex("414181800001000100000000") + answer.mid(1);
  const QString host = MxAnswerHost(answer);
  // A name is at most 255 characters, whatever pointers it takes.
  if (host.size() > 255) __builtin_trap();
  return 0;
}
