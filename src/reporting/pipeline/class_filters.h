// The class filters: the first active filter that names the exception's class or an ancestor,
// and agrees on whether the application caught it, decides how it is handled.
#pragma once

#include "core/exception_info.h"
#include "vigrunlog/TVigrunModuleOptions.h"

struct TFilterDecision {
  TVigrunHandlerType Handler = TVigrunHandlerType::Library;
  int DialogType = 0;
  TVigrunActionType Action = TVigrunActionType::None;
  QString Message;  // the custom error message, empty for the exception's own
  bool Matched = false;
};

TFilterDecision MatchClassFilters(const TVigrunModuleOptions& options, const TExceptionInfo& exception, bool handled);
