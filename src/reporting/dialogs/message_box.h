// The simplest notification: a message box with the error icon and the failure's message.
#pragma once

#include <QString>

class QWidget;

// The width a window needs for its caption to show whole in a title bar (the title's bold font
// and room for the window's buttons).
int CaptionWidth(const QWidget& window, const QString& caption);

// Shows the box in the GUI thread: waits for it when called there, hands it over and goes on when
// called from another thread. Returns false when there is no GUI to show it in.
bool ShowErrorMessageBox(const QString& caption, const QString& message);

// The same for the result of sending: the information icon when it went well, else the error icon.
bool ShowResultMessageBox(bool success, const QString& caption, const QString& message);
// Brings a minimised main window back before a dialog covers it, so that the user sees what failed.
void RestoreMinimisedWindows();
