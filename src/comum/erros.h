// Failures the application raises and does not catch itself: they end the current event and are reported.
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// A failure with a Portuguese message held as text.
class ErroAplicacao : public std::runtime_error {
 public:
  explicit ErroAplicacao(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
  QString mensagem() const { return QString::fromUtf8(what()); }
};

// A file could not be opened, read, created or written.
class EInOutError : public ErroAplicacao {
  using ErroAplicacao::ErroAplicacao;
};

// A text could not be converted to the number it should hold.
class EConvertError : public ErroAplicacao {
  using ErroAplicacao::ErroAplicacao;
};

// Ends the current operation silently: nothing is reported.
class EAbort : public ErroAplicacao {
 public:
  EAbort() : ErroAplicacao(QStringLiteral("Operação abortada")) {}
};

// The text as a 32-bit integer (decimal digits with an optional sign), or EConvertError.
int TextoParaInteiro(const QString& texto);

// The class name of a failure, from its run-time type (without namespaces).
QString NomeDaClasse(const std::exception& falha);

// What the program's application object offers the base to report a failure nothing caught: the
// base knows nothing of the reporting library behind it.
class ReceptorDeFalhas {
 public:
  virtual ~ReceptorDeFalhas() = default;
  virtual void ReceberFalha(std::exception_ptr falha) = 0;
};

// Hands a failure that nothing caught to the application object's reporting (a line on standard
// error when the application object does not report failures); the program goes on.
void ReportarFalha(std::exception_ptr falha);
