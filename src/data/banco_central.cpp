// Central database text, built from the site configuration.
#include "banco_central.h"

#include "caminho_gds.h"
#include "conexao_sql.h"
#include "comum/estado_sessao.h"

QString TextoBancoCentral() {
  const QString local = qEnvironmentVariable("QUILMORA_DB");
  // A non-empty QUILMORA_DB wins outright, so a local run never consults the configured server
  // address.
  if (!local.isEmpty()) return local;
  return EstadoSessao.IpServidorCentral.texto() + QStringLiteral(":C:\\quilmora\\dados\\quilmora.bd");
}

void ApontarParaBancoCentral(ConexaoSQL& conexao) {
  // The library is resolved before the connection is closed, so an unreadable path file raises
  // before the connection is touched.
  conexao.BibliotecaCliente = BibliotecaDoCaminhoGds(conexao.BibliotecaCliente);
  conexao.Close();
  conexao.DefinirParametro(QStringLiteral("DataBase"), TextoBancoCentral());
}
