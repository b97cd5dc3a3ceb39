// Exact decimals: text in and out without a binary floating point, and through the database.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/conexao_sql.h"
#include "data/firebird/decimal_exato.h"
#include "comum/erros.h"
#include "support/arquivos.h"

namespace {

// Each case parses at 8 places, so unidades is the value times 10^8: "-0.5" gives -50000000.
// ParaTexto always writes all eight places back, so "12" returns as "12.00000000". A comma is read
// as the separator, and a ninth place that is zero is dropped: "0.123456780" gives 12345678.
TEST(DecimalExato, ReadsAndWritesEveryDigit) {
  const struct {
    const char* texto;
    std::int64_t unidades;
    const char* escrito;
  } casos[] = {
      {"0.00000001", 1, "0.00000001"},
      {"1234567.12345678", 123456712345678, "1234567.12345678"},
      {"-0.5", -50000000, "-0.50000000"},
      {"12", 1200000000, "12.00000000"},
      {"3,25", 325000000, "3.25000000"},
      {"0.123456780", 12345678, "0.12345678"},
      {"9999999.99999999", 999999999999999, "9999999.99999999"},
  };
  for (const auto& caso : casos) {
    const DecimalExato d = DecimalExato::DeTexto(QString::fromUtf8(caso.texto), 8);
    EXPECT_EQ(d.unidades(), caso.unidades) << caso.texto;
    EXPECT_EQ(d.ParaTexto(), QString::fromUtf8(caso.escrito)) << caso.texto;
  }
  // INT64_MIN is the one int64 whose magnitude has no positive int64, so its sign and digits are
  // checked at the very edge of the range.
  EXPECT_EQ(DecimalExato(INT64_MIN, 2).ParaTexto(), QStringLiteral("-92233720368547758.08"));
}

TEST(DecimalExato, RefusesWhatItCannotHoldExactly) {
  // Refused with EConvertError: empty text, a sign alone, two separators, letters, a non-zero
  // ninth place, exponent form, and 20 integer digits, which at 8 places exceed the int64 range.
  for (const char* texto : {"", "-", "1.2.3", "abc", "0.000000001", "1e5", "99999999999999999999"})
    EXPECT_THROW(DecimalExato::DeTexto(QString::fromUtf8(texto), 8), EConvertError) << texto;
  // Widening 1.25 from 2 to 4 places turns 125 units into 12500. Narrowing to 1 place would lose
  // the 5, so it throws instead of rounding.
  EXPECT_EQ(DecimalExato(125, 2).ComCasas(4).unidades(), 12500);
  EXPECT_THROW(DecimalExato(125, 2).ComCasas(1), EConvertError);
  // Equality compares values, not scales: 1.0 at one place equals 1.00 at two.
  EXPECT_EQ(DecimalExato(10, 1), DecimalExato(100, 2));
}

// Each value is bound as a parameter and read back. The cell must come back as a DecimalExato, not
// a double, and print the same eight places. The codes "0", "1" and "2" keep order by CODIGO equal
// to insertion order.
TEST(DecimalExato, SurvivesARoundTripThroughFirebird) {
  QTemporaryDir pasta;
  const QString banco = pasta.filePath(QStringLiteral("q.fdb"));
  CriarBase(QStringLiteral("quilmora"), banco);
  ConexaoSQL conexao(QStringLiteral("Teste"), banco, QStringLiteral("WIN1252"));
  AnexoFirebird& anexo = conexao.Anexo();
  const DecimalExato valores[] = {DecimalExato(1, 8), DecimalExato(123456712345678, 8),
                                  DecimalExato(-999999999999999, 8)};
  {
    TransacaoFirebird transacao(anexo);
    ComandoFirebird insercao(anexo, transacao,
                             QStringLiteral("insert into COMPONEN (CODIGO, CUSTOUNITR, GRUPO) values (?, ?, 'SUP')"));
    for (int i = 0; i < 3; ++i) {
      insercao.DefinirParametro(0, QString::number(i));
      insercao.DefinirParametro(1, valores[i]);
      EXPECT_EQ(insercao.Executar(), 1u);
    }
    transacao.Confirmar();
  }
  TransacaoFirebird leitura(anexo);
  ComandoFirebird consulta(anexo, leitura, QStringLiteral("select CUSTOUNITR from COMPONEN order by CODIGO"));
  consulta.Abrir();
  for (const DecimalExato& esperado : valores) {
    ASSERT_TRUE(consulta.Proximo());
    ASSERT_TRUE(std::holds_alternative<DecimalExato>(consulta.Linha()[0]));
    EXPECT_EQ(std::get<DecimalExato>(consulta.Linha()[0]).ParaTexto(), esperado.ParaTexto());
  }
  EXPECT_FALSE(consulta.Proximo());
}

}  // namespace
