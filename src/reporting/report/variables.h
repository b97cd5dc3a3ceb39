// The "%Name%" variables of file names and texts: the report's own values and the environment-style
// names of the suite's Windows installations, mapped to their Linux places.
#pragma once

#include <QString>

// The values that come from the exception being reported.
struct TVigrunVariables {
  QString BugReport;
  QString ExceptModuleDesc, ExceptModuleName, ExceptModuleVer;
  QString ExceptMsg;
  QString MainModuleDesc, MainModuleName, MainModuleVer;
};

// Names are matched without regard to case; an unknown name is looked up in the environment and
// otherwise stays as written, like a "%" that does not open a name.
QString ExpandVariables(const QString& text, const TVigrunVariables& values);

// The per-user data folder: $XDG_DATA_HOME, else ~/.local/share.
QString UserDataFolder();
// The temporary folder: $TMPDIR, else /tmp.
QString TemporaryFolder();

// Creates the folders of `path` that are missing, each owner-only (0700): the library's folders hold
// reports, e-mail addresses and passwords. False when `path` is not a folder afterwards.
bool MakePrivateFolders(const QString& path);
// A new folder of the caller's own (mkdtemp, 0700) under the temporary folder; empty on failure.
QString MakePrivateTemporaryFolder();
// Creates `path` exclusively (never through a file or link already there), owner-only (0600), and
// writes `bytes` into it.
bool WritePrivateFile(const QString& path, const QByteArray& bytes);

// Writes every byte to the open file, going on after interruptions; false when a write fails.
bool WriteAll(int fd, const QByteArray& bytes);
