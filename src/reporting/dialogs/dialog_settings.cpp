// Read and written as an INI file with Qt's reader; keys and sections as the suite's Windows
// programs write them.
#include "dialog_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cstdlib>

#include "report/variables.h"

namespace {

// A value that is not a number in the range keeps its default; the others are still read.
int Number(QSettings& s, const QString& key, int fallback, int lowest = 1, int highest = 32767) {
  bool ok = false;
  const int value = s.value(key).toString().toInt(&ok);
  return ok && value >= lowest && value <= highest ? value : fallback;
}

}  // namespace

TVigrunDialogSettings TVigrunDialogSettings::Load(const QString& path) {
  TVigrunDialogSettings d;
  if (!QFileInfo(path).isReadable()) return d;
  // A line the reader cannot take leaves the rest of the file readable.
  QSettings s(path, QSettings::IniFormat);
  d.Width = Number(s, QStringLiteral("Coordinates/Width"), d.Width);
  d.Height = Number(s, QStringLiteral("Coordinates/Height"), d.Height);
  // Left and Top may be negative: a monitor left of or above the primary one.
  bool ok = false;
  if (const int left = s.value(QStringLiteral("Coordinates/Left")).toString().toInt(&ok); ok && std::abs(left) <= 32767) d.Left = left;
  if (const int top = s.value(QStringLiteral("Coordinates/Top")).toString().toInt(&ok); ok && std::abs(top) <= 32767) d.Top = top;
  d.WindowsState = Number(s, QStringLiteral("Coordinates/WindowsState"), d.WindowsState, 0, 6);
  for (int i = 0; i < 7; ++i) d.ColMod[i] = Number(s, QStringLiteral("Coordinates/ColMod%1").arg(i), d.ColMod[i], 0);
  for (int i = 0; i < 8; ++i) d.ColPro[i] = Number(s, QStringLiteral("Coordinates/ColPro%1").arg(i), d.ColPro[i], 0);
  d.ColModSaved = s.contains(QStringLiteral("Coordinates/ColMod0"));
  d.ColProSaved = s.contains(QStringLiteral("Coordinates/ColPro0"));
  d.Email = s.value(QStringLiteral("User/Email")).toString();
  return d;
}

void TVigrunDialogSettings::Save(const QString& path) const {
  MakePrivateFolders(QFileInfo(path).absolutePath());
  // The file holds the user's e-mail address: it is made owner-only before anything is written.
  if (!QFile::exists(path)) WritePrivateFile(path, QByteArray());
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QSettings s(path, QSettings::IniFormat);
  s.setValue(QStringLiteral("Coordinates/Width"), QString::number(Width));
  s.setValue(QStringLiteral("Coordinates/Height"), QString::number(Height));
  if (Left) s.setValue(QStringLiteral("Coordinates/Left"), QString::number(*Left));
  if (Top) s.setValue(QStringLiteral("Coordinates/Top"), QString::number(*Top));
  s.setValue(QStringLiteral("Coordinates/WindowsState"), QString::number(WindowsState));
  for (int i = 0; i < 7; ++i) s.setValue(QStringLiteral("Coordinates/ColMod%1").arg(i), QString::number(ColMod[i]));
  for (int i = 0; i < 8; ++i) s.setValue(QStringLiteral("Coordinates/ColPro%1").arg(i), QString::number(ColPro[i]));
  s.setValue(QStringLiteral("User/Email"), Email);
  s.sync();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString TVigrunDialogSettings::DefaultPath() {
  const QString executable = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).completeBaseName();
  return UserDataFolder() + QStringLiteral("/VigrunLog/") + executable + QStringLiteral("/VigrunLog.ini");
}

QRect PlaceInWorkArea(const TVigrunDialogSettings& settings, const QRect& workArea) {
  QRect frame(0, 0, std::min(settings.Width, workArea.width()), std::min(settings.Height, workArea.height()));
  frame.moveCenter(workArea.center());
  if (!settings.Left || !settings.Top) return frame;
  const QRect saved(*settings.Left, *settings.Top, frame.width(), frame.height());
  return workArea.contains(saved) ? saved : frame;
}
