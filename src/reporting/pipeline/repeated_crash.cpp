// The times are kept to the second, as the texts they stand for were.
#include "repeated_crash.h"

void NoteCrashTime(std::vector<QDateTime>& times, const QDateTime& now, const TVigrunModuleOptions& o) {
  if (o.RepeatCrashAction == TVigrunActionType::None) return;
  times.push_back(now);
  while (static_cast<int>(times.size()) > std::max(o.RepeatCrashCount, 0)) times.erase(times.begin());
}

bool RepeatedCrash(const std::vector<QDateTime>& times, const TVigrunModuleOptions& o) {
  if (o.RepeatCrashAction == TVigrunActionType::None || o.RepeatCrashCount <= 0) return false;
  if (static_cast<int>(times.size()) != o.RepeatCrashCount) return false;
  return times.front().secsTo(times.back()) <= static_cast<qint64>(o.RepeatCrashMinutes) * 60;
}
