// Running the dialog helper program, for a process whose own GUI cannot show the dialog.
#pragma once

#include "dialogs/dialog_result.h"
#include "vigrunlog/TVigrunModuleOptions.h"

// The helper's path: $VIGRUNLOG_DIALOG_HELPER, else "vigrun_dialog" beside the program.
QString DialogHelperPath();

// Shows the dialog of that type in the helper and waits for the user's answer; Shown stays false
// when the helper is missing or ends without answering.
TVigrunDialogResult RunDialogHelper(int type, const TVigrunModuleOptionsEx& options, const TVigrunDialogContext& context);
