// The detailed dialog is not built yet: its type shows the message box, so that the user always
// sees the failure.
#include "notification.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "classic_dialog.h"
#include "dialog_settings.h"
#include "message_box.h"

TVigrunDialogResult RunNotification(int type, const TVigrunModuleOptions& o, const TVigrunDialogContext& context,
                                    bool (*requestTerminate)(TVigrunActionType)) {
  TVigrunDialogResult result;
  result.Send = o.SendChecked && context.CanSend;
  QPointer<QWidget> foreground = QApplication::activeWindow();
  if (type != 1) QApplication::beep();
  TVigrunDialogSettings settings = TVigrunDialogSettings::Load(TVigrunDialogSettings::DefaultPath());
  while (type > 0) {
    if (type == 2) {
      TVigrunClassicDialog dialog(o, context, settings.Email);
      dialog.exec();
      result = dialog.Result();
      if (!result.Email.isEmpty() && result.Email != settings.Email) {
        settings.Email = result.Email;
        settings.Save(TVigrunDialogSettings::DefaultPath());
      }
    } else {
      ShowErrorMessageBox(o.Texts[3], context.Message);
      result.Shown = true;
      result.NextType = 0;
    }
    if (result.Terminate && requestTerminate &&
        !requestTerminate(context.TerminateRestarts ? TVigrunActionType::Restart : TVigrunActionType::Terminate)) {
      result.Terminate = false;
      continue;  // the termination was refused: the dialog again
    }
    type = result.NextType;
    result.NextType = 0;
  }
  if (foreground) foreground->activateWindow();
  return result;
}
