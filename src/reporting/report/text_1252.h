// The report is 8-bit text in code page 1252: what the log file, the clipboard and the mail hold.
#pragma once

#include <QByteArray>
#include <QString>

// Characters that code page 1252 lacks become "?".
QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);
