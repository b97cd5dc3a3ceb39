// What the user chose in a dialog, handed back to the pipeline.
#pragma once

#include <QString>

struct TVigrunDialogResult {
  bool Shown = false;  // the dialog could be shown at all
  bool Send = false;
  bool Screenshot = false;
  bool CopyToClipboard = false;
  bool Terminate = false;
  QString ReproduceText;
  QString Email;
  int NextType = 0;  // another dialog to show now (the classic dialog's link opens the detailed one)
};

// What a dialog needs to know of the failure and of the pipeline's state.
struct TVigrunDialogContext {
  QString Message;        // the custom message or the exception's
  QString Report;         // the whole report
  bool CanSend = false;   // delivery configured and not a repeat of a logged failure
  bool ShowTerminate = false;
  bool TerminateRestarts = false;
};
