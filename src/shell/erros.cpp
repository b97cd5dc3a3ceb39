// Conversions that raise the application's failures.
#include "erros.h"

#include <cxxabi.h>

#include <QCoreApplication>
#include <cstdlib>
#include <typeinfo>

#include "mensagens.h"
#include "vigrunlog/TVigrunApplication.h"

// toInt ignores surrounding whitespace, so soDigitos rejects texts with a space, and the empty
// text: "12" and "-12" pass, " 12" and "12 " fail. Values outside 32 bits fail through ok.
int TextoParaInteiro(const QString& texto) {
  bool ok = false;
  const int valor = texto.toInt(&ok, 10);
  const bool soDigitos = !texto.isEmpty() && !texto.contains(QLatin1Char(' '));
  if (!ok || !soDigitos)
    throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
  return valor;
}

// Uses the demangled type name, or the raw one when demangling fails, and keeps what follows the
// last "::": "app::EConvertError" gives "EConvertError".
QString NomeDaClasse(const std::exception& falha) {
  int estado = 0;
  char* nome = abi::__cxa_demangle(typeid(falha).name(), nullptr, nullptr, &estado);
  QString completo = QString::fromUtf8(estado == 0 && nome ? nome : typeid(falha).name());
  std::free(nome);
  const qsizetype corte = completo.lastIndexOf(QStringLiteral("::"));
  return corte < 0 ? completo : completo.mid(corte + 2);
}

// Goes to HandleException when the application object is a TVigrunApplication; with no
// application, or another kind, the message is written to standard error instead.
void ReportarFalha(std::exception_ptr falha) {
  if (auto* aplicacao = dynamic_cast<TVigrunApplication*>(QCoreApplication::instance())) {
    aplicacao->HandleException(falha);
    return;
  }
  RegistrarNoErroPadrao(QStringLiteral("Exceção: %1").arg(VigrunExceptionMessage(falha)));
}
