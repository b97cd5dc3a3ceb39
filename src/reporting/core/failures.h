// Failures of the library itself and of a report's steps.
#pragma once

#include <QString>

#include "vigrunlog/VigrunLog.h"

// A failure inside the pipeline (or a start-up step) at that section: quiet unless a debugger is
// attached or VIGRUNLOG_DEBUG_OUTPUT is set, when its line goes to standard error and its detail
// file is written.
void ReportInternalError(int section, const QString& className, const QString& message);

// A step of the report failed: the code and message are kept and a warning line is written.
void ReportActionFailure(TVigrunLogErrorCode code, const QString& message);

// "Critical error at: ..." for a failed start-up or finalisation step.
QString CriticalErrorText(const QString& step, const QString& message);

// The name of a failure code as the warning line writes it.
QString ErrorCodeName(TVigrunLogErrorCode code);

// True when a debugger traces the process.
bool DebuggerAttached();
