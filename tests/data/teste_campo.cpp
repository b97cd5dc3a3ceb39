// Field conversions and display formats with the workstation's separators.
#include <gtest/gtest.h>

#include <QLocale>

#include "data/conjuntos/campo.h"
#include "comum/erros.h"

namespace {

// An 8-place decimal field: its exact values print with 8 decimals and count units of 0.00000001.
DefinicaoCampo Decimal8() {
  DefinicaoCampo def;
  def.nome = QStringLiteral("CUSTOUNITR");
  def.tipo = TipoCampo::Decimal;
  def.casas = 8;
  return def;
}

// The third argument is the group separator and the fourth the decimal separator. For example,
// "1234567.50" with "#,###,##0.00" gives "1.234.567,50" or "1,234,567.50". Negative zero loses its
// sign, and "0.##" drops trailing zeros, so 12.30 becomes 12,3.
TEST(FormatarNumero, FollowsTheDisplayFormatAndTheSeparators) {
  const struct {
    const char* digitos;
    const char* formato;
    const char* br;
    const char* us;
  } casos[] = {
      {"1234567.50", "#,###,##0.00", "1.234.567,50", "1,234,567.50"},
      {"0.18", "#,###,##0.00", "0,18", "0.18"},
      {"1000", "#,###,##0", "1.000", "1,000"},
      {"-1234.5000", "#,###,##0.0000", "-1.234,5000", "-1,234.5000"},
      {"0", "#,###,##0", "0", "0"},
      {"-0.00", "#,###,##0.00", "0,00", "0.00"},
      {"12.30", "0.##", "12,3", "12.3"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(FormatarNumero(QString::fromUtf8(caso.digitos), QString::fromUtf8(caso.formato), QLatin1Char('.'), QLatin1Char(',')),
              QString::fromUtf8(caso.br));
    EXPECT_EQ(FormatarNumero(QString::fromUtf8(caso.digitos), QString::fromUtf8(caso.formato), QLatin1Char(','), QLatin1Char('.')),
              QString::fromUtf8(caso.us));
  }
}

// Under pt_BR, "1.234,5" becomes 1234.50000000, "0,00000001" is 1 unit and the double 0.1 is
// 10000000 units. Empty text gives null and words throw. A text of size 4 keeps "caix". A
// two-digit year 24 reads as 2024, and 31/02 throws. The locale is reset so later tests start from
// C.
TEST(ConverterParaCampo, KeepsDecimalsExactAndTextsWithinTheirCapacity) {
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  EXPECT_EQ(std::get<DecimalExato>(ConverterParaCampo(Decimal8(), QStringLiteral("1.234,5"))).ParaTexto(),
            QStringLiteral("1234.50000000"));
  EXPECT_EQ(std::get<DecimalExato>(ConverterParaCampo(Decimal8(), QStringLiteral("0,00000001"))).unidades(), 1);
  EXPECT_EQ(std::get<DecimalExato>(ConverterParaCampo(Decimal8(), 0.1)).unidades(), 10000000);
  EXPECT_TRUE(EhNulo(ConverterParaCampo(Decimal8(), QString())));
  EXPECT_THROW(ConverterParaCampo(Decimal8(), QStringLiteral("doze")), EConvertError);
  DefinicaoCampo texto;
  texto.tamanho = 4;
  EXPECT_EQ(std::get<QString>(ConverterParaCampo(texto, QStringLiteral("caixa"))), QStringLiteral("caix"));
  DefinicaoCampo data;
  data.tipo = TipoCampo::Data;
  EXPECT_EQ(std::get<QDate>(ConverterParaCampo(data, QStringLiteral("29/02/24"))), QDate(2024, 2, 29));
  EXPECT_THROW(ConverterParaCampo(data, QStringLiteral("31/02/24")), EConvertError);
  QLocale::setDefault(QLocale::c());
}

// Numbers are read in the workstation's locale: group separators only between groups of three, the
// locale's decimal separator; anything else is refused, never read as another number.
TEST(ConverterParaCampo, ReadsNumbersInTheWorkstationsLocale) {
  DefinicaoCampo flutuante;
  flutuante.nome = QStringLiteral("ESTOQUEMAXIMO");
  flutuante.tipo = TipoCampo::Flutuante;
  // An empty decimal string means the exact conversion must throw. A flutuante of 0 means the
  // float conversion must throw. "1e+21" is refused as a decimal yet read as a double.
  const struct {
    QLocale local;
    const char* texto;
    const char* decimal;  // empty: refused
    double flutuante;
  } casos[] = {
      {QLocale(QLocale::Portuguese, QLocale::Brazil), "1.500", "1500.00000000", 1500},
      {QLocale(QLocale::Portuguese, QLocale::Brazil), "1.234.567,5", "1234567.50000000", 1234567.5},
      {QLocale(QLocale::Portuguese, QLocale::Brazil), "-0,25", "-0.25000000", -0.25},
      {QLocale(QLocale::Portuguese, QLocale::Brazil), "4.5", "", 0},
      {QLocale(QLocale::Portuguese, QLocale::Brazil), "1.0000", "", 0},
      {QLocale::c(), "1,000", "1000.00000000", 1000},
      {QLocale::c(), "1,0000", "", 0},
      {QLocale::c(), "4,5", "", 0},
      {QLocale::c(), ",5", "", 0},
      {QLocale::c(), "12.", "12.00000000", 12},
      {QLocale::c(), "1e+21", "", 1e21},
      {QLocale::c(), "1 000", "", 0},
  };
  // ConverterParaCampo reads the default locale, so it is switched before each case. Thus "1.0000"
  // is refused under pt_BR because its group has four digits, while "12." is accepted under C.
  for (const auto& caso : casos) {
    QLocale::setDefault(caso.local);
    const QString texto = QString::fromUtf8(caso.texto);
    SCOPED_TRACE(texto.toStdString() + " " + caso.local.name().toStdString());
    if (*caso.decimal)
      EXPECT_EQ(std::get<DecimalExato>(ConverterParaCampo(Decimal8(), texto)).ParaTexto(), QString::fromUtf8(caso.decimal));
    else
      EXPECT_THROW(ConverterParaCampo(Decimal8(), texto), EConvertError);
    if (caso.flutuante != 0)
      EXPECT_EQ(std::get<double>(ConverterParaCampo(flutuante, texto)), caso.flutuante);
    else
      EXPECT_THROW(ConverterParaCampo(flutuante, texto), EConvertError);
  }
  // Restores the C locale so tests run afterwards are not affected by the last case's locale.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
