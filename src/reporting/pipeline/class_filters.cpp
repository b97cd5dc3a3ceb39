// A failure without a class (a bare number thrown, a fatal signal without an object) is compared
// by the filter's text against its type's name.
#include "class_filters.h"

TFilterDecision MatchClassFilters(const TVigrunModuleOptions& o, const TExceptionInfo& e, bool handled) {
  TFilterDecision d;
  d.DialogType = o.DialogType;
  for (const TVigrunExceptionFilter& f : o.ClassFilters) {
    if (!f.Active) continue;
    if (f.HandledState == TVigrunHandledState::Unhandled && handled) continue;
    if (f.HandledState == TVigrunHandledState::Handled && !handled) continue;
    if (!e.DerivesFrom(f.ExceptionClass) && f.ExceptionClass != e.ClassName) continue;
    d.Matched = true;
    d.Handler = f.HandlerType;
    d.DialogType = f.DialogType;
    d.Action = f.ActionType;
    d.Message = f.Message;
    return d;
  }
  return d;
}
