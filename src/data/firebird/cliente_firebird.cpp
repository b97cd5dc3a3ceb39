// Loading the client library with dlopen and formatting its status vectors.
#include "cliente_firebird.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "data/erro_banco.h"

namespace {

using FuncaoMaster = Firebird::IMaster* (*)();

constexpr const char* kBibliotecaPadrao = "libfbclient.so.2";

}  // namespace

ClienteFirebird::ClienteFirebird(const QString& caminho, Firebird::IMaster* master)
    : caminho_(caminho),
      master_(master),
      util_(master->getUtilInterface()),
      provedor_(master->getDispatcher()) {}

ClienteFirebird& ClienteFirebird::Biblioteca(const QString& caminho) {
  static std::mutex guarda;
  static std::map<QString, std::unique_ptr<ClienteFirebird>> carregadas;
  std::lock_guard<std::mutex> trava(guarda);
  auto achada = carregadas.find(caminho);
  if (achada != carregadas.end()) return *achada->second;

  const QByteArray arquivo = caminho.isEmpty() ? QByteArray(kBibliotecaPadrao) : caminho.toLocal8Bit();
  // The library stays loaded: its master interface and plugins live until the process ends.
  void* modulo = dlopen(arquivo.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!modulo)
    throw EDatabaseError(QStringLiteral("Não foi possível carregar a biblioteca cliente do Firebird %1: %2")
                             .arg(QString::fromLocal8Bit(arquivo), QString::fromLocal8Bit(dlerror())));
  auto funcao = reinterpret_cast<FuncaoMaster>(dlsym(modulo, "fb_get_master_interface"));
  if (!funcao)
    throw EDatabaseError(QStringLiteral("A biblioteca %1 não é o cliente do Firebird (falta fb_get_master_interface)")
                             .arg(QString::fromLocal8Bit(arquivo)));
  auto cliente = std::unique_ptr<ClienteFirebird>(new ClienteFirebird(caminho, funcao()));
  return *carregadas.emplace(caminho, std::move(cliente)).first->second;
}

void ClienteFirebird::LancarErro(const Firebird::FbException& falha) const {
  char texto[2048];
  util_->formatStatus(texto, sizeof texto, falha.getStatus());
  const intptr_t* vetor = falha.getStatus()->getErrors();
  const long codigo = (vetor && vetor[0] == isc_arg_gds) ? static_cast<long>(vetor[1]) : 0;
  const QString mensagem = QString::fromLocal8Bit(texto).trimmed();
  throw EDatabaseError(mensagem, 0, codigo);
}
