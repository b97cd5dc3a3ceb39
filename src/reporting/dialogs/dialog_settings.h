// "VigrunLog.ini": what the dialogs remember for the user: the detailed dialog's size, place and
// state, the widths of its list columns, and the e-mail address typed last.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <optional>

struct TVigrunDialogSettings {
  int Width = 745;
  int Height = 468;
  std::optional<int> Left, Top;  // none: centred on the work area
  int WindowsState = 1;          // 1 normal, 3 maximised, 6 minimised
  std::array<int, 7> ColMod = {80, 96, 175, 50, 54, 712, 80};
  std::array<int, 8> ColPro = {48, 134, 232, 56, 57, 47, 52, 330};
  // Whether the file held the lists' widths: the user's widths win, else each column fits its content.
  bool ColModSaved = false, ColProSaved = false;
  QString Email;

  // A missing or unreadable file, or a value that is no number, gives the defaults.
  static TVigrunDialogSettings Load(const QString& path);
  // Writing errors are ignored: the dialogs work without the file.
  void Save(const QString& path) const;

  // The per-user file: the library's per-user folder of this program, "VigrunLog.ini".
  static QString DefaultPath();
};

// The detailed dialog's frame: the saved place when it lies inside the work area, else centred there.
QRect PlaceInWorkArea(const TVigrunDialogSettings& settings, const QRect& workArea);
