// The classic dialog's link opens the detailed one in detailed mode; a refused termination shows the
// same dialog again.
#include "notification.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QWidget>

#include "core/failures.h"
#include "dialogs/classic_dialog.h"
#include "dialogs/detailed_dialog.h"
#include "dialogs/dialog_settings.h"
#include "dialogs/message_box.h"
#include "dialogs/request_dialog.h"

namespace {

// A dialog that could not be shown: the message box instead, and no other dialog for this failure.
TVigrunDialogResult NotPainted(const TVigrunModuleOptions& o, const TVigrunDialogContext& context) {
  ReportActionFailure(eeShowError, QStringLiteral("Cannot show the DialogBox window."));
  TVigrunDialogResult result;
  result.Shown = ShowErrorMessageBox(o.Texts[kTextDialogCaption], context.Message);
  return result;
}

}  // namespace

TVigrunDialogResult RunNotification(int type, const TVigrunModuleOptions& o, const TVigrunDialogContext& context,
                                    bool (*requestTerminate)(TVigrunActionType)) {
  TVigrunDialogResult result;
  result.Send = o.SendChecked && context.CanSend;
  QPointer<QWidget> foreground = QApplication::activeWindow();
  if (type != 1) QApplication::beep();
  // The dialog helper shows another program's failure: that program's settings are the ones to keep.
  const QString settingsPath = context.SettingsPath.isEmpty() ? TVigrunDialogSettings::DefaultPath() : context.SettingsPath;
  TVigrunDialogSettings settings = TVigrunDialogSettings::Load(settingsPath);
  bool fromLink = false;  // the classic dialog's link asked for the detailed one
  while (type > 0) {
    if (type == 2) {
      TVigrunClassicDialog dialog(o, context, settings.Email);
      dialog.exec();
      result = dialog.Result();
      if (dialog.NeverPainted()) return NotPainted(o, context);
      if (!result.Email.isEmpty() && result.Email != settings.Email) {
        settings.Email = result.Email;
        settings.Save(settingsPath);
      }
    } else if (type == 3) {
      TVigrunDialogContext detailed = context;
      detailed.DetailedMode = detailed.DetailedMode || fromLink;
      const QString email = result.Email;
      const QString reproduce = result.ReproduceText;
      TVigrunDetailedDialog dialog(o, detailed, settings, settingsPath);
      dialog.exec();
      result = dialog.Result();
      if (dialog.NeverPainted()) return NotPainted(o, context);
      result.Email = email;
      result.ReproduceText = reproduce.isEmpty() ? o.ReproduceText : reproduce;
      if (o.AskReproduceText && context.WillBeKept) {
        TVigrunRequestDialog request(o);
        request.exec();
        result.ReproduceText = request.Text();
      }
      if (result.CopyToClipboard) QApplication::clipboard()->setText(context.Report);
    } else {
      ShowErrorMessageBox(o.Texts[kTextDialogCaption], context.Message);
      result.Shown = true;
      result.NextType = 0;
    }
    if (result.Terminate && requestTerminate &&
        !requestTerminate(context.TerminateRestarts ? TVigrunActionType::Restart : TVigrunActionType::Terminate)) {
      result.Terminate = false;
      continue;  // the termination was refused: the dialog again
    }
    fromLink = type == 2 && result.NextType == 3;
    type = result.NextType;
    result.NextType = 0;
  }
  if (foreground) foreground->activateWindow();
  return result;
}
