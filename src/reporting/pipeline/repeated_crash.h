// The repeated-crash rule: that many failures within that many minutes ask for the terminate or
// restart action.
#pragma once

#include <QDateTime>
#include <vector>

#include "vigrunlog/TVigrunModuleOptions.h"

// Adds the failure's time, keeping at most the option's count of the newest.
void NoteCrashTime(std::vector<QDateTime>& times, const QDateTime& now, const TVigrunModuleOptions& options);
bool RepeatedCrash(const std::vector<QDateTime>& times, const TVigrunModuleOptions& options);
