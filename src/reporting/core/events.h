// The events of a report: each goes first to the module where the failure happened (when that is
// another module carrying the library), then to the registered components from the newest to the
// oldest, then to the process-wide handlers; each call runs in the failing thread.
#pragma once

#include <QString>
#include <QStringList>

#include "vigrunlog/VigrunLog.h"

// The module (its load address) whose exported events are called first; null for none.
void SetFailingModuleEvents(void* moduleHandle);

// While on, no event reaches any handler (the leak report at the end, when the program's own code
// may already be gone).
void QuietEvents(bool on);

// Each returns the flag after every handler has had its say.
bool FireExceptionNotify(bool handled, bool handle);
bool FireActionNotify(int action, bool allow);
bool FireErrorNotify(int action, bool retry);
QStringList FireCustomDataRequest();
QStringList FireAttachedFilesRequest();
QStringList FireCustomWebFieldsRequest();
bool FireCustomButtonClick(bool close);
QString FirePasswordRequest();
