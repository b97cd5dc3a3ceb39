// Connection parameters mapped onto an attachment of the Firebird client.
#include "conexao_sql.h"

#include "comum/caminhos_locais.h"
#include "erro_banco.h"
#include "firebird/cliente_firebird.h"

namespace {

// Gives the index of the first line whose text before its first '=' equals the name in any letter
// case, or -1; a line without '=' never matches.
qsizetype LinhaDoParametro(const QStringList& linhas, const QString& nome) {
  for (qsizetype i = 0; i < linhas.size(); ++i) {
    const qsizetype igual = linhas[i].indexOf(QLatin1Char('='));
    if (igual >= 0 && linhas[i].left(igual).compare(nome, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

}  // namespace

ConexaoSQL::ConexaoSQL(const QString& nomeConexao, const QString& banco, const QString& conjuntoServidor)
    : NomeConexao(nomeConexao) {
  // DefinirParametro replaces a line where it stands and appends unknown names at the end, so this
  // order is kept.
  parametros_ = {
      QStringLiteral("DriverName=Interbase"),
      QStringLiteral("Database=") + banco,
      QStringLiteral("RoleName=RoleName"),
      QStringLiteral("User_Name=sysdba"),
      QStringLiteral("Password=") + QLatin1String(kSenhaSysdbaDaSuite),
      QStringLiteral("ServerCharSet=") + conjuntoServidor,
      QStringLiteral("SQLDialect=3"),
      QStringLiteral("ErrorResourceFile="),
      QStringLiteral("LocaleCode=0000"),
      QStringLiteral("BlobSize=-1"),
      QStringLiteral("CommitRetain=False"),
      QStringLiteral("WaitOnLocks=True"),
      QStringLiteral("Interbase TransIsolation=ReadCommited"),
      QStringLiteral("Trim Char=False"),
  };
}

QString ConexaoSQL::Parametro(const QString& nome) const {
  const qsizetype i = LinhaDoParametro(parametros_, nome);
  return i < 0 ? QString() : parametros_[i].mid(parametros_[i].indexOf(QLatin1Char('=')) + 1);
}

void ConexaoSQL::DefinirParametro(const QString& nome, const QString& valor) {
  const qsizetype i = LinhaDoParametro(parametros_, nome);
  // The stored line takes the caller's spelling: setting "DataBase" replaces "Database=..." with
  // "DataBase=...", and later lookups still find it because matching ignores case.
  const QString linha = nome + QLatin1Char('=') + valor;
  if (i < 0)
    parametros_ << linha;
  else
    parametros_[i] = linha;
}

bool ConexaoSQL::EhArquivoLocal(const QString& banco) {
  // Absolute Unix paths and relative paths are local; otherwise a text is local when it has no ':'
  // or starts with c:\quilmora in any case, so "srv:C:\x.bd" goes to a server and
  // "c:\quilmora\dados\x.bd" is local.
  if (banco.startsWith(QLatin1Char('/')) || banco.startsWith(QLatin1Char('.'))) return true;
  return !banco.contains(QLatin1Char(':')) || banco.startsWith(QStringLiteral("c:\\quilmora"), Qt::CaseInsensitive);
}

QString ConexaoSQL::ArquivoDaBiblioteca(const QString& bibliotecaCliente) {
  // gds32.dll yields an empty file name; any other stored name goes through CaminhoLocal and has
  // its backslashes turned to forward slashes.
  if (bibliotecaCliente.compare(QStringLiteral("gds32.dll"), Qt::CaseInsensitive) == 0) return QString();
  QString arquivo = CaminhoLocal(bibliotecaCliente);
  arquivo.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return arquivo;
}

ParametrosAnexo ConexaoSQL::ParametrosDoAnexo() const {
  ParametrosAnexo p;
  p.usuario = Parametro(QStringLiteral("User_Name"));
  p.senha = Parametro(QStringLiteral("Password"));
  p.papel = Parametro(QStringLiteral("RoleName"));
  p.conjuntoCaracteres = Parametro(QStringLiteral("ServerCharSet"));
  p.dialeto = Parametro(QStringLiteral("SQLDialect")).toInt();
  // The engine mode follows the Database text alone, so pointing Database at "host:path" moves the
  // attachment off the embedded engine.
  p.motorLocal = EhArquivoLocal(Parametro(QStringLiteral("Database")));
  return p;
}

QString ConexaoSQL::BancoDoAnexo(const ParametrosAnexo& p) const {
  const QString banco = Parametro(QStringLiteral("Database"));
  // Only a local file goes through CaminhoLocal; a "host:path" text is passed on as written.
  return p.motorLocal ? CaminhoLocal(banco) : banco;
}

void ConexaoSQL::Open() {
  // Open never replaces an existing attachment; a lost one must be cleared first, as Anexo does.
  if (anexo_) return;
  ClienteFirebird& cliente = ClienteFirebird::Biblioteca(ArquivoDaBiblioteca(BibliotecaCliente));
  const ParametrosAnexo p = ParametrosDoAnexo();
  anexo_ = std::make_unique<AnexoFirebird>(cliente, BancoDoAnexo(p), p, &vigia_);
}

std::function<bool()> ConexaoSQL::TesteDeResposta() const {
  ClienteFirebird& cliente = ClienteFirebird::Biblioteca(ArquivoDaBiblioteca(BibliotecaCliente));
  const ParametrosAnexo p = ParametrosDoAnexo();
  // The parameters and database text are captured by value as they are now, so later
  // DefinirParametro calls do not change the test, and it never touches anexo_ or reabrindo_.
  return [&cliente, p, banco = BancoDoAnexo(p)] {
    try {
      // The attachment exists only to show that the server answers and is destroyed at the end of
      // the try block; any std::exception counts as no answer.
      const AnexoFirebird teste(cliente, banco, p);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
}

void ConexaoSQL::Close() {
  anexo_.reset();
  // An explicit Close also drops a pending reopen, so the next failed open is reported as an
  // ordinary database error.
  reabrindo_ = false;
}

AnexoFirebird& ConexaoSQL::Anexo() {
  // A connection found lost is opened again by its next use, so the program goes on by itself once
  // the server is back.
  if (anexo_ && anexo_->Perdido()) {
    anexo_.reset();
    reabrindo_ = true;
  }
  if (anexo_) return *anexo_;
  try {
    Open();
  } catch (const EConexaoPerdida&) {
    throw;
  } catch (const EDatabaseError& falha) {
    // Only a failure while reopening after a loss, with codes that say the server cannot be
    // reached, becomes EConexaoPerdida; a first open that fails, or any other error, passes on as
    // it came.
    if (reabrindo_ && EhServidorInalcancavel(falha.codigosFirebird()))
      throw EConexaoPerdida(falha.mensagem(), falha.codigoSql(), falha.codigosFirebird());
    throw;
  }
  reabrindo_ = false;
  return *anexo_;
}
