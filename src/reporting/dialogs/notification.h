// The notification loop: the dialog of the chosen type, again while the user's choice asks for
// another one or an event refuses the termination the user asked for.
#pragma once

#include "dialogs/dialog_result.h"
#include "vigrunlog/TVigrunModuleOptions.h"

// Runs in the GUI thread. `requestTerminate` announces a termination the user asked for and
// answers whether it stands.
TVigrunDialogResult RunNotification(int type, const TVigrunModuleOptions& options, const TVigrunDialogContext& context,
                                    bool (*requestTerminate)(TVigrunActionType));
