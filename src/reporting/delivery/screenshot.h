// The picture that travels with a sent report, taken before any dialog covers the screen.
#pragma once

#include <QImage>

// In the GUI thread: the work area of the screen of the program's active (else first visible)
// window, the focused control framed in red by two nested 1-pixel frames, and the mouse cursor
// drawn at its place. Null without a GUI.
QImage CaptureScreen();

// The two red frames around `control` (in the picture's coordinates).
void FrameFocusedControl(QImage& picture, const QRect& control);
