// Terminating or restarting the program after a report.
#pragma once

#include "vigrunlog/TVigrunModuleOptions.h"

// Sets the request and announces it (action 8); an event may refuse it. True when it stands.
bool RequestTerminate(TVigrunActionType action);
// Carries out a standing request: a restart first starts the successor; then the process ends with code 1.
void ProcessTerminateRequest();
// Starts /proc/self/exe with this process's arguments in the start-up directory, in a new process group.
bool StartSuccessor();
