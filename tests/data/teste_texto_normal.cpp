// The normal form of descriptions over code page 1252 characters.
#include <gtest/gtest.h>

#include "data/texto_normal.h"

// Checks NormalizarNome against a table of descriptions and the form each must take: plain and
// accented capitals, a single trailing letter, doubled blanks, letters outside the accent table
// and a null string. It then checks that RemoverAcentos turns the accented letters of its table
// into small unaccented letters and passes every other character through.
TEST(NormalizarNome, GivesTheSuiteNormalForm) {
  const struct {
    QString entrada;
    QString saida;
  } casos[] = {
      {QStringLiteral("ACIDO ASCORBICO"), QStringLiteral("Acido ascorbico")},
      {QStringLiteral("VITAMINA C"), QStringLiteral("Vitamina C")},
      {QStringLiteral("vitamina b12"), QStringLiteral("Vitamina B12")},
      {QStringLiteral("vitaminac"), QStringLiteral("Vitaminac")},
      {QStringLiteral("vitamina  c"), QStringLiteral("Vitamina  c")},
      {QStringLiteral("vitamina"), QStringLiteral("Vitamina")},
      {QStringLiteral("Água destilada"), QStringLiteral("agua destilada")},
      {QStringLiteral("agua destilada"), QStringLiteral("Agua destilada")},
      {QStringLiteral("ÁCIDO FÓLICO"), QStringLiteral("acido folico")},
      {QStringLiteral("Crème"), QStringLiteral("Crème")},
      {QStringLiteral("ÇÃO ÑÜ ÈÌÒÙ ÿ"), QStringLiteral("cao nu ÈÌÒÙ ÿ")},
      {QString(), QString()},
  };
  // The input is streamed after each check, so a failing row names its own case.
  for (const auto& caso : casos) EXPECT_EQ(NormalizarNome(caso.entrada), caso.saida) << caso.entrada.toStdString();
  // Applied twice, a name whose first letter was an accented capital gets its capital back.
  EXPECT_EQ(NormalizarNome(NormalizarNome(QStringLiteral("Água destilada"))), QStringLiteral("Agua destilada"));
}

TEST(RemoverAcentos, ReplacesOnlyTheLettersOfItsTable) {
  // Capitals and small letters of the table both map one for one to small unaccented letters.
  EXPECT_EQ(RemoverAcentos(QStringLiteral("ÀÁÂÃàáâãÇçÉÊéêÍíÑñÓÔÕóôõÚÛÜúûü")), QStringLiteral("aaaaaaaacceeeeiinnoooooouuuuuu"));
  const QString fora = QStringLiteral("ÈÌÒÙÄËÏÖÅÝèìòùäëïöåýÿ€@ABC");
  EXPECT_EQ(RemoverAcentos(fora), fora);
  EXPECT_EQ(RemoverAcentos(QString()), QString());
}
