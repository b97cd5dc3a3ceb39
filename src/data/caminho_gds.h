// The local file that names the folder of the database client library.
#pragma once

#include <QString>

// The client library a connection should load: the folder named on the first line of
// "c:\quilmora\CaminhoGDS.txt" (first 100 characters) with libfbclient.so.2 appended, or
// `atual` unchanged when the file is missing or its first line is empty. Raises EInOutError when
// the file exists but cannot be read.
QString BibliotecaDoCaminhoGds(const QString& atual);

// The rule itself, for the first line of the file.
QString BibliotecaNaPasta(const QString& primeiraLinha, const QString& atual);
