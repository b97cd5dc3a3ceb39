// Loading the client library with dlopen and formatting its status vectors.
#include "cliente_firebird.h"

#include <dlfcn.h>
#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "data/erro_banco.h"

namespace {

using FuncaoMaster = Firebird::IMaster* (*)();

// Used when the path given to Biblioteca is empty, so dlopen searches the system's library path
// for this name.
constexpr const char* kBibliotecaPadrao = "libfbclient.so.2";

// The embedded engine keeps its lock files in /tmp/firebird, which a machine that also runs the
// server keeps as firebird:firebird 0770: a clerk who is not in that group could open no local
// database (the manual's). Such a user's engine gets a lock folder of its own, before it starts.
void PrepararTravasDoMotorLocal() {
  // A lock folder already set in the environment is kept as it is.
  if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) return;
  struct stat padrao {};
  // Nothing changes when /tmp/firebird does not exist, or when this user can both write into it
  // and enter it.
  if (stat("/tmp/firebird", &padrao) != 0 || access("/tmp/firebird", W_OK | X_OK) == 0) return;
  // One folder per user id, so two clerks on one machine get separate lock folders.
  const QByteArray pasta = QByteArray("/tmp/tessaly-firebird-") + QByteArray::number(getuid());
  // The result is not checked: if the folder already exists, the lstat test below decides whether
  // it is used.
  mkdir(pasta.constData(), 0700);
  struct stat propria {};
  // A folder of that name made by someone else is not used: its locks would be theirs to tamper with.
  if (lstat(pasta.constData(), &propria) != 0 || !S_ISDIR(propria.st_mode) || propria.st_uid != getuid()) return;
  // This runs from Biblioteca before dlopen, so the engine sees the variable when it first reads
  // its environment.
  qputenv("FIREBIRD_LOCK", pasta);
}

}  // namespace

// The utility and dispatcher interfaces are taken from the master once and kept for the lifetime
// of the object.
ClienteFirebird::ClienteFirebird(const QString& caminho, Firebird::IMaster* master)
    : caminho_(caminho),
      master_(master),
      util_(master->getUtilInterface()),
      provedor_(master->getDispatcher()) {}

// Every caller gets the same object for the same path text. The cache key is the path exactly as
// given, so "" and "libfbclient.so.2" are two separate entries.
ClienteFirebird& ClienteFirebird::Biblioteca(const QString& caminho) {
  static std::mutex guarda;
  static std::map<QString, std::unique_ptr<ClienteFirebird>> carregadas;
  // The lock covers both the lookup and the load, so two threads asking for a new path at once
  // load it only once.
  std::lock_guard<std::mutex> trava(guarda);
  auto achada = carregadas.find(caminho);
  if (achada != carregadas.end()) return *achada->second;

  // This runs each time a path not yet cached is loaded. It does nothing once FIREBIRD_LOCK is
  // set.
  PrepararTravasDoMotorLocal();
  const QByteArray arquivo = caminho.isEmpty() ? QByteArray(kBibliotecaPadrao) : caminho.toLocal8Bit();
  // The library stays loaded: its master interface and plugins live until the process ends.
  void* modulo = dlopen(arquivo.constData(), RTLD_NOW | RTLD_LOCAL);
  // A failed load throws before anything is cached, so a later call with the same path tries
  // again.
  if (!modulo)
    throw EDatabaseError(QStringLiteral("Não foi possível carregar a biblioteca cliente do Firebird %1: %2")
                             .arg(QString::fromLocal8Bit(arquivo), QString::fromLocal8Bit(dlerror())));
  auto funcao = reinterpret_cast<FuncaoMaster>(dlsym(modulo, "fb_get_master_interface"));
  if (!funcao)
    throw EDatabaseError(QStringLiteral("A biblioteca %1 não é o cliente do Firebird (falta fb_get_master_interface)")
                             .arg(QString::fromLocal8Bit(arquivo)));
  // The master interface is asked for once, here, and reused by every later caller of this path.
  auto cliente = std::unique_ptr<ClienteFirebird>(new ClienteFirebird(caminho, funcao()));
  // The find above failed under the same lock, so this emplace always inserts.
  return *carregadas.emplace(caminho, std::move(cliente)).first->second;
}

// The status vector is a list of tagged entries ended by isc_arg_end. For example, {isc_arg_gds,
// isc_network_error, isc_arg_string, text, isc_arg_gds, isc_net_read_err, isc_arg_end} gives
// {isc_network_error, isc_net_read_err}.
std::vector<long> CodigosDaFalha(const Firebird::FbException& falha) {
  std::vector<long> codigos;
  // A null error vector yields no codes.
  for (const intptr_t* p = falha.getStatus()->getErrors(); p && *p != isc_arg_end;) {
    switch (*p) {
      case isc_arg_gds:
        codigos.push_back(static_cast<long>(p[1]));
        p += 2;
        break;
      // A counted string takes three slots: the tag, its length and its pointer.
      case isc_arg_cstring:
        p += 3;
        break;
      // Any other tag is followed by exactly one value.
      default:
        p += 2;
    }
  }
  return codigos;
}

// isc_network_error is also in EhServidorInalcancavel's list, so codes holding it make both tests
// answer true.
bool EhPerdaDeConexao(const std::vector<long>& codigos) {
  for (long c : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost, isc_lost_db_connection,
                 isc_att_shutdown, isc_shutdown})
    if (std::find(codigos.begin(), codigos.end(), c) != codigos.end()) return true;
  return false;
}

bool EhServidorInalcancavel(const std::vector<long>& codigos) {
  for (long c : {isc_network_error, isc_net_connect_err, isc_connect_reject})
    if (std::find(codigos.begin(), codigos.end(), c) != codigos.end()) return true;
  return false;
}

// What the user can meet here, said in Portuguese before the server's own words.
QString ExplicacaoDaFalha(const std::vector<long>& codigos) {
  // The first test that matches decides the message. For example, {isc_network_error,
  // isc_net_read_err} reads as a lost connection because the loss codes are tested first.
  auto tem = [&codigos](long c) { return std::find(codigos.begin(), codigos.end(), c) != codigos.end(); };
  if (tem(isc_net_read_err) || tem(isc_net_write_err) || tem(isc_conn_lost) || tem(isc_lost_db_connection) ||
      tem(isc_att_shutdown) || tem(isc_shutdown))
    return QStringLiteral("A conexão com o servidor de banco de dados foi perdida.");
  if (tem(isc_network_error) || tem(isc_net_connect_err))
    return QStringLiteral("Não foi possível conectar ao servidor de banco de dados.");
  if (tem(isc_connect_reject))
    return QStringLiteral("O servidor de banco de dados não aceitou a conexão ou não respondeu a ela a tempo.");
  if (tem(isc_unique_key_violation) || tem(isc_no_dup))
    return QStringLiteral("Já existe um registro com este código (chave repetida).");
  if (tem(isc_update_conflict) || tem(isc_lock_conflict) || tem(isc_deadlock))
    return QStringLiteral("Outro terminal alterava este registro ao mesmo tempo (conflito de atualização).");
  if (tem(isc_string_truncation)) return QStringLiteral("Um texto é maior do que o campo do banco de dados aceita.");
  if (tem(isc_not_valid)) return QStringLiteral("Um campo obrigatório ficou sem valor, ou um valor não é aceito pelo campo.");
  // With no match, LancarErro shows only the server's own text.
  return QString();
}

// The client library's own English lines about the network, in Portuguese, each in brackets after
// the line.
QString TraduzirLinhasDaRede(const QString& texto) {
  static const std::pair<const char*, const char*> traducoes[] = {
      {"Error reading data from the connection.", "erro ao ler dados da conexão: o servidor a fechou ou deixou de responder"},
      {"Error writing data to the connection.", "erro ao enviar dados pela conexão: o servidor a fechou ou deixou de responder"},
      {"Unable to complete network request to host",
       "não foi possível completar o pedido de rede ao servidor: ele não está em execução, o endereço ou a porta estão "
       "errados, ou a rede o impede"},
      {"Failed to establish a connection.", "não foi possível estabelecer a conexão"},
      {"connection rejected by remote interface", "o servidor não aceitou a conexão ou não respondeu a ela a tempo"},
      {"Connection refused", "conexão recusada: nenhum servidor atende nesse endereço e porta"},
      {"connection shutdown", "a conexão foi encerrada"},
      {"Connection reset by peer", "a conexão foi desfeita pelo outro lado"},
  };
  // Lines are matched one at a time, by case-sensitive substring.
  QStringList linhas = texto.split(QLatin1Char('\n'));
  for (QString& linha : linhas)
    for (const auto& [ingles, portugues] : traducoes)
      if (linha.contains(QLatin1String(ingles))) {
        linha += QStringLiteral(" (") + QString::fromUtf8(portugues) + QLatin1Char(')');
        // Only the first table entry that matches is added to a line, so a line holding two
        // phrases gets one bracket. For example, "...Connection refused" becomes "...Connection
        // refused (conexão recusada: ...)".
        break;
      }
  return linhas.join(QLatin1Char('\n'));
}

void ClienteFirebird::LancarErro(const Firebird::FbException& falha) const {
  char texto[2048];
  // The status text is formatted into a fixed buffer of 2048 bytes.
  util_->formatStatus(texto, sizeof texto, falha.getStatus());
  // The text is decoded with the local 8-bit encoding, trimmed, and then given its Portuguese
  // brackets.
  const QString doServidor = TraduzirLinhasDaRede(QString::fromLocal8Bit(texto).trimmed());
  std::vector<long> codigos = CodigosDaFalha(falha);
  const QString explicacao = ExplicacaoDaFalha(codigos);
  // The Portuguese explanation, when there is one, comes first, separated by CRLF. The codes
  // travel in the exception so callers can test them without parsing the text.
  throw EDatabaseError(explicacao.isEmpty() ? doServidor : explicacao + QStringLiteral("\r\n") + doServidor, 0,
                       std::move(codigos));
}
