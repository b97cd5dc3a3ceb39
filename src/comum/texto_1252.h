// The one conversion between the program's texts and the code page 1252 bytes of files and the database.
#pragma once

#include <QByteArray>
#include <QString>

// Bytes of code page 1252 as text; the five bytes the code page leaves undefined keep their own code.
QString DeCp1252(const QByteArray& bytes);

// Text as code page 1252 bytes; a character the code page cannot hold is written as "?".
QByteArray ParaCp1252(const QString& texto);

// Whether the code page can hold the character (boxes refuse the others as they are typed).
bool CabeEmCp1252(QChar c);
