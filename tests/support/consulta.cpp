// Rows of a statement, read in a transaction of their own.
#include "consulta.h"

#include "data/conexao_sql.h"

// The transaction lasts only for this call. Parameters are bound by position from 0, in the
// vector's order. Each row is read until `Proximo` reports no more.
QStringList LinhasDaConsulta(ConexaoSQL& conexao, const QString& sql, const std::vector<ValorCampo>& parametros) {
  TransacaoFirebird transacao(conexao.Anexo());
  ComandoFirebird comando(conexao.Anexo(), transacao, sql);
  for (size_t i = 0; i < parametros.size(); ++i) comando.DefinirParametro(static_cast<int>(i), parametros[i]);
  comando.Abrir();
  QStringList linhas;
  while (comando.Proximo()) {
    QStringList colunas;
    for (const ValorCampo& valor : comando.Linha()) colunas << (EhNulo(valor) ? QStringLiteral("<null>") : ValorComoTexto(valor));
    linhas << colunas.join(QLatin1Char('|'));
  }
  return linhas;
}
