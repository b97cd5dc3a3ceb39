// Conversions that raise the application's failures.
#include "erros.h"

#include <cxxabi.h>

#include <QCoreApplication>
#include <cstdlib>
#include <typeinfo>

#include "mensagens.h"

int TextoParaInteiro(const QString& texto) {
  bool ok = false;
  const int valor = texto.toInt(&ok, 10);
  // toInt alone is not the test: an empty text or one holding a space is refused whatever toInt
  // made of it, so " 12" raises EConvertError.
  const bool soDigitos = !texto.isEmpty() && !texto.contains(QLatin1Char(' '));
  if (!ok || !soDigitos)
    throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
  return valor;
}

QString NomeDaClasse(const std::exception& falha) {
  int estado = 0;
  // When demangling fails the raw typeid name is used; the demangler allocates the buffer, hence
  // std::free, which also accepts the null left by a failure.
  char* nome = abi::__cxa_demangle(typeid(falha).name(), nullptr, nullptr, &estado);
  QString completo = QString::fromUtf8(estado == 0 && nome ? nome : typeid(falha).name());
  std::free(nome);
  const qsizetype corte = completo.lastIndexOf(QStringLiteral("::"));
  // For example, "std::runtime_error" gives "runtime_error", and a name without "::" comes back
  // whole.
  return corte < 0 ? completo : completo.mid(corte + 2);
}

namespace {

QString MensagemDaFalha(std::exception_ptr falha) {
  try {
    std::rethrow_exception(falha);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("falha desconhecida");
  }
}

}  // namespace

void ReportarFalha(std::exception_ptr falha) {
  if (!falha) return;
  // dynamic_cast gives null when there is no application object or it does not implement
  // ReceptorDeFalhas, and then only the line on standard error is written.
  if (auto* receptor = dynamic_cast<ReceptorDeFalhas*>(QCoreApplication::instance())) {
    receptor->ReceberFalha(falha);
    return;
  }
  RegistrarNoErroPadrao(QStringLiteral("Exceção: %1").arg(MensagemDaFalha(falha)));
}
