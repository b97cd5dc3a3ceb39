// A named database connection with its stored parameters, opened on demand by its first use.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "firebird/anexo_firebird.h"

// SYSDBA's password on the suite's servers: every connection of the suite uses it.
inline constexpr char kSenhaSysdbaDaSuite[] = "brightoak";

class ConexaoSQL {
 public:
  // A connection with the suite's common parameters and the given database text and server
  // character set (empty for none).
  ConexaoSQL(const QString& nomeConexao, const QString& banco, const QString& conjuntoServidor);

  QString NomeConexao;
  QString DriverName = QStringLiteral("Interbase");
  QString BibliotecaDriver = QStringLiteral("dbexpint.dll");
  QString FuncaoDriver = QStringLiteral("getSQLDriverINTERBASE");
  QString BibliotecaCliente = QStringLiteral("gds32.dll");  // the client library's stored name
  bool LoginPrompt = false;

  // Parameter lines "Name=Value"; names are matched without regard to case.
  const QStringList& Parametros() const { return parametros_; }
  QString Parametro(const QString& nome) const;
  void DefinirParametro(const QString& nome, const QString& valor);

  void Open();
  void Close();
  bool Connected() const { return anexo_ != nullptr; }

  // The open attachment; opens the connection first when it is closed or was found lost. A server
  // that cannot be reached again after a lost connection is the same lost connection
  // (EConexaoPerdida): what was being done did not reach it, and the next use tries again.
  AnexoFirebird& Anexo();

  // A test whether the server answers, to be run on any thread: it opens an attachment of its own
  // (unwatched, so that no question is asked) and closes it again.
  std::function<bool()> TesteDeResposta() const;

  // Watches this connection's calls that wait on the server (the screen hangs its busy sign and its
  // question on it).
  VigiaDoServidor& Vigia() { return vigia_; }

  // Whether a database text names a local file (opened by the embedded engine) rather than
  // "host:path" on a server.
  static bool EhArquivoLocal(const QString& banco);

  // The file actually loaded for a stored client-library name ("gds32.dll" is the system's own).
  static QString ArquivoDaBiblioteca(const QString& bibliotecaCliente);

 private:
  ParametrosAnexo ParametrosDoAnexo() const;
  QString BancoDoAnexo(const ParametrosAnexo& p) const;

  QStringList parametros_;
  VigiaDoServidor vigia_;  // declared before the attachment, which uses it until it is destroyed
  std::unique_ptr<AnexoFirebird> anexo_;
  bool reabrindo_ = false;  // the last connection was lost and no new one is made yet
};
