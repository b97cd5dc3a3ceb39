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

// Hands a failure that nothing caught to the program's failure reporting; the program goes on.
void ReportarFalha(std::exception_ptr falha);
