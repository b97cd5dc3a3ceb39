// A fixed-point decimal held exactly as a 64-bit integer and its count of digits after the point.
#pragma once

#include <QString>
#include <cstdint>

class DecimalExato {
 public:
  DecimalExato() = default;
  DecimalExato(std::int64_t unidades, int casas) : unidades_(unidades), casas_(casas) {}

  // Reads "-1234.5678" (a "." or "," as the point) with exactly the given digits after the point;
  // raises EConvertError on anything else, on more digits than that, or beyond 64 bits.
  static DecimalExato DeTexto(const QString& texto, int casas);

  std::int64_t unidades() const { return unidades_; }
  int casas() const { return casas_; }

  // The same value with another count of digits after the point; raises EConvertError when digits
  // would be lost or the value no longer fits.
  DecimalExato ComCasas(int casas) const;

  // "-1234.56780000": every digit after the point, "." as the point.
  QString ParaTexto() const;

  // For display and floating-point columns only: never used to store or compare.
  double ParaDouble() const;

  friend bool operator==(const DecimalExato& a, const DecimalExato& b);

 private:
  std::int64_t unidades_ = 0;
  int casas_ = 0;
};
