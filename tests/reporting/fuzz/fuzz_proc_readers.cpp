// libFuzzer target: the readers of /proc/<pid>/stat, /etc/os-release, /etc/resolv.conf and
// /proc/meminfo over any bytes.
#include <cstdint>

#include "system/proc_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto stat = ParseProcStat(text)) {
    if (stat->Threads < 0 && stat->Threads != stat->Threads) __builtin_trap();
    PriorityClass(*stat);
  }
  OsReleaseValue(text, "PRETTY_NAME");
  for (const QString& server : NameServers(text))
    if (server.count(QLatin1Char('.')) != 3) __builtin_trap();
  MemInfoKb(text, "MemTotal");
  return 0;
}
