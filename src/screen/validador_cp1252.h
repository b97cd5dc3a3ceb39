// Refuses, as they are typed or pasted, characters that code page 1252 cannot hold.
#pragma once

#include <QValidator>

#include "comum/texto_1252.h"

class ValidadorCp1252 : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& texto, int&) const override {
    for (QChar c : texto)
      if (!CabeEmCp1252(c)) return Invalid;
    return Acceptable;
  }
};
