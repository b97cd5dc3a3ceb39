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
  QString Report;         // the whole report; the detailed dialog's lists are read from its tables
  bool CanSend = false;   // delivery configured and not a repeat of a logged failure
  bool ShowTerminate = false;
  bool TerminateRestarts = false;
  bool Screenshots = true;  // a screenshot can travel with a sent report
  bool DetailedMode = false;  // open the detailed dialog with its pages (the classic dialog's link)
  bool WillBeKept = false;    // a new failure that will be sent or logged: worth asking how it happened
  QString SettingsPath;       // the failing program's "VigrunLog.ini"; empty: this program's own
};
