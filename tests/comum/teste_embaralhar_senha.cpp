// The scrambling of names and passwords, bit for bit with the suite's stored values.
#include <gtest/gtest.h>

#include "comum/embaralhar_senha.h"
#include "comum/texto_1252.h"

TEST(EmbaralharSenha, ReproducesTheWorkedExamples) {
  const struct {
    QString entrada;
    QString saida;
  } casos[] = {
      {QStringLiteral("A"), QStringLiteral("AK")},       {QStringLiteral("AB"), QStringLiteral("BCAK")},
      {QStringLiteral("ABC"), QStringLiteral("BKBCAK")}, {QStringLiteral("A1"), QStringLiteral("IKAJ")},
      {QStringLiteral("Ç"), QStringLiteral("DO")},       {QStringLiteral("AA"), QStringLiteral("AKAK")},
      {QString(), QString()},
  };
  for (const auto& caso : casos) EXPECT_EQ(EmbaralharSenha(caso.entrada), caso.saida) << caso.entrada.toStdString();
}

TEST(EmbaralharSenha, WritesOnlyLettersAToPTwiceAsLongAsTheInput) {
  QByteArray todos;
  for (int codigo = 1; codigo < 256; ++codigo) todos.append(static_cast<char>(codigo));
  const QString entrada = DeCp1252(todos);
  for (int n : {1, 2, 7, 15, 31}) {
    const QString saida = EmbaralharSenha(entrada.right(n));
    EXPECT_EQ(saida.size(), 2 * n) << n;
    for (QChar c : saida) EXPECT_TRUE(c >= QLatin1Char('A') && c <= QLatin1Char('P')) << n;
  }
  // A single character is its code rotated left by 3 bits within 8 bits, as high and low letter.
  for (int codigo = 0; codigo < 256; ++codigo) {
    const unsigned rodado = ((codigo << 3) | (codigo >> 5)) & 0xFF;
    const QString esperado = QString(QChar('A' + (rodado >> 4))) + QChar('A' + (rodado & 0xF));
    EXPECT_EQ(EmbaralharSenha(DeCp1252(QByteArray(1, static_cast<char>(codigo)))), esperado) << codigo;
  }
}

TEST(EmbaralharSenha, LongInputsAreScrambledWhole) {
  // A long password never scrambles to the empty text nor to that of its first characters.
  const QString trintaEDois(32, QLatin1Char('S'));
  EXPECT_FALSE(EmbaralharSenha(trintaEDois).isEmpty());
  const QString trintaETres = QStringLiteral("S") + QString(32, QLatin1Char('x'));
  EXPECT_EQ(EmbaralharSenha(trintaETres).size(), 66);
  EXPECT_NE(EmbaralharSenha(trintaETres), EmbaralharSenha(QStringLiteral("S")));
  EXPECT_EQ(EmbaralharSenha(trintaEDois).size(), 64);
}
