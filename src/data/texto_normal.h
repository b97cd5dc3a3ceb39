// The normal form of product descriptions: lower case, a capital first letter, the letter after
// "Vitamina" in capitals, and no accents.
#pragma once

#include <QString>

// Replaces the accented letters of the suite's table by their plain small letter.
QString RemoverAcentos(const QString& texto);

QString NormalizarNome(const QString& texto);
