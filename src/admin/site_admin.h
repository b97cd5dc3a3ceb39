// The site tool's operations on a suite database and its QUILMORA.INI; refusals are ErroAdmin.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "comum/erros.h"

class AnexoFirebird;

// A refusal of the site tool: the message says what is wrong and nothing was changed.
class ErroAdmin : public ErroAplicacao {
  using ErroAplicacao::ErroAplicacao;
};

// Where the tool reaches the suite's database: a server address as QUILMORA.INI gives it (the
// database is then the suite's path on that server), or a local file opened by the embedded engine.
struct DestinoBase {
  QString servidor;
  QString arquivo;
  QString senhaSysdba;  // SYSDBA's password on that server; the suite's when empty
  QString TextoDaBase() const;
};

// SYSDBA's password as Debian's server keeps it (the line ISC_PASSWORD= of SYSDBA.password).
QString SenhaDoArquivo(const QString& arquivoSenha);

// Creates the empty site database (schema, units, the store's row) and, when SYSDBA's password was
// another, gives SYSDBA the suite's password and writes it into `arquivoSenha` (when given).
void CriarBaseDoSite(const DestinoBase& destino, const QString& cnpj, const QString& laboratorio,
                     const QString& arquivoSenha);

// Gives SYSDBA the suite's password through the server and keeps `arquivoSenha` in step.
void TrocarSenhaSysdba(const DestinoBase& destino, const QString& arquivoSenha);

// A user with its password and rights (names as the tool knows them: see NomesDosDireitos()).
void IncluirUsuario(const DestinoBase& destino, const QString& nome, const QString& senha, const QStringList& direitos);
void ExcluirUsuario(const DestinoBase& destino, const QString& nome);
QStringList NomesDosDireitos();

// Binds the user to the workstation `estacao`; the company tax number is the store's when empty,
// the working database the suite's folder of that workstation when empty.
void VincularEstacao(const DestinoBase& destino, const QString& nome, const QString& estacao, const QString& cnpj,
                     const QString& baseDeTrabalho);

// QUILMORA.INI in its fixed columns, code page 1252, CR LF.
void EscreverIni(const QString& arquivo, const QString& servidor, const QString& corDeFundo, const QString& vendaSemLote,
                 const QString& laboratorio);
