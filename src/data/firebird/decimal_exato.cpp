// Exact decimal text conversions, done on digits and 64-bit integers only.
#include "decimal_exato.h"

#include <limits>

#include "comum/erros.h"

namespace {

[[noreturn]] void Recusar(const QString& texto) {
  throw EConvertError(QStringLiteral("'%1' não é um valor decimal válido").arg(texto));
}

// Multiplies in place. It returns false when the product overflows 64 bits; v then holds the
// wrapped result and callers do not use it.
bool MultiplicarPorDez(std::int64_t& v) { return !__builtin_mul_overflow(v, std::int64_t{10}, &v); }

}  // namespace

// Digits are built into one integer, scaled up to exactly `casas` places. For example, ("12,5", 2)
// builds 125, and the padding loop scales it to 1250. The result is (1250, 2).
DecimalExato DecimalExato::DeTexto(const QString& textoOriginal, int casas) {
  const QString texto = textoOriginal.trimmed();
  qsizetype i = 0;
  bool negativo = false;
  // At most one leading sign is taken. A text that is only a sign has no digits and is refused.
  if (i < texto.size() && (texto[i] == QLatin1Char('-') || texto[i] == QLatin1Char('+')))
    negativo = texto[i++] == QLatin1Char('-');
  std::int64_t valor = 0;
  int digitos = 0;
  int fracionarias = -1;
  for (; i < texto.size(); ++i) {
    const QChar c = texto[i];
    // Only the first point or comma starts the fraction. A second one reaches the digit test below
    // and is refused.
    if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && fracionarias < 0) {
      fracionarias = 0;
      continue;
    }
    // The range test keeps only the ASCII digits 0 to 9, since isDigit also accepts digits of
    // other scripts.
    if (!c.isDigit() || c.unicode() > '9') Recusar(textoOriginal);
    // Fractional digits past `casas` are accepted only as zeros and are dropped. For example,
    // ("1.230", 2) keeps 123.
    if (fracionarias >= 0 && ++fracionarias > casas) {
      if (c != QLatin1Char('0')) Recusar(textoOriginal);
      continue;
    }
    if (!MultiplicarPorDez(valor) || __builtin_add_overflow(valor, c.unicode() - '0', &valor))
      Recusar(textoOriginal);
    ++digitos;
  }
  // Texts such as "", "." or "-" carry no digit.
  if (digitos == 0) Recusar(textoOriginal);
  // The loop adds the fraction digits that were not typed. For example, ("5.", 2) and ("5", 2)
  // both become 500.
  for (int f = fracionarias < 0 ? 0 : std::min(fracionarias, casas); f < casas; ++f)
    if (!MultiplicarPorDez(valor)) Recusar(textoOriginal);
  return DecimalExato(negativo ? -valor : valor, casas);
}

DecimalExato DecimalExato::ComCasas(int casas) const {
  std::int64_t v = unidades_;
  // Scaling up multiplies by 10 for each new place, for example (125, 1) to 2 places gives 1250.
  // Scaling down divides by 10 only while the dropped digit is 0, so (125, 1) to 0 places is
  // refused.
  for (int c = casas_; c < casas; ++c)
    if (!MultiplicarPorDez(v)) Recusar(ParaTexto());
  for (int c = casas_; c > casas; --c) {
    if (v % 10 != 0) Recusar(ParaTexto());
    v /= 10;
  }
  return DecimalExato(v, casas);
}

QString DecimalExato::ParaTexto() const {
  // Digits of the magnitude, built from an unsigned value so that the most negative value works too.
  const bool negativo = unidades_ < 0;
  std::uint64_t magnitude = negativo ? 0 - static_cast<std::uint64_t>(unidades_)
                                     : static_cast<std::uint64_t>(unidades_);
  QString digitos = QString::number(magnitude);
  // Left zeros give at least one digit before the point. For example, 5 at 2 places becomes "005",
  // which prints as "0.05", or "-0.05" when negative.
  if (digitos.size() <= casas_) digitos = QString(casas_ + 1 - digitos.size(), QLatin1Char('0')) + digitos;
  QString texto = negativo ? QStringLiteral("-") : QString();
  texto += digitos.left(digitos.size() - casas_);
  if (casas_ > 0) texto += QLatin1Char('.') + digitos.right(casas_);
  return texto;
}

// The double comes from parsing the exact text, not from dividing the integer.
double DecimalExato::ParaDouble() const { return ParaTexto().toDouble(); }

bool operator==(const DecimalExato& a, const DecimalExato& b) {
  // Both sides are compared at the larger number of places, so (15, 1) equals (150, 2). Scaling
  // that overflows makes the values unequal instead of throwing.
  const int casas = std::max(a.casas_, b.casas_);
  try {
    return a.ComCasas(casas).unidades_ == b.ComCasas(casas).unidades_;
  } catch (const EConvertError&) {
    return false;
  }
}
