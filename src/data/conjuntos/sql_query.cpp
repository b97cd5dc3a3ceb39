// The query keeps its first row only: that is all its users read.
#include "sql_query.h"

#include "data/conexao_sql.h"
#include "data/erro_banco.h"

// A reading changes nothing: on an attachment found dead by this first use (the server was
// restarted) it is made once more on a new one, unless the user gave the wait up.
void TSQLQuery::Open(const std::vector<ValorCampo>& parametros) {
  for (int tentativa = 1;; ++tentativa) {
    Close();
    const bool jaAberta = SQLConnection->Connected();
    try {
      AnexoFirebird& anexo = SQLConnection->Anexo();
      TransacaoFirebird transacao(anexo);
      ComandoFirebird comando(anexo, transacao, SQL);
      for (size_t i = 0; i < parametros.size(); ++i) comando.DefinirParametro(static_cast<int>(i), parametros[i]);
      for (const ColunaFirebird& coluna : comando.Colunas()) nomes_.push_back(coluna.nome);
      comando.Abrir();
      primeira_ = comando.Proximo() ? comando.Linha() : std::vector<ValorCampo>(nomes_.size());
      comando.Fechar();
      transacao.Confirmar();
      ativa_ = true;
      return;
    } catch (const EConexaoPerdida&) {
      if (tentativa > 1 || !jaAberta || SQLConnection->Vigia().Desistiu()) throw;
    }
  }
}

void TSQLQuery::Close() {
  ativa_ = false;
  nomes_.clear();
  primeira_.clear();
}

ValorCampo TSQLQuery::Coluna(const QString& nome) const {
  for (size_t i = 0; i < nomes_.size(); ++i)
    if (nomes_[i].compare(nome, Qt::CaseInsensitive) == 0) return primeira_[i];
  throw EDatabaseError(QStringLiteral("Coluna '%1' não encontrada na consulta").arg(nome));
}

// A statement found an attachment dead before its commit was sent: nothing of it happened, and it
// is run once more on a new one, unless the user gave the wait up.
unsigned TSQLQuery::ExecSQL(const std::vector<ValorCampo>& parametros) {
  for (int tentativa = 1;; ++tentativa) {
    const bool jaAberta = SQLConnection->Connected();
    bool confirmando = false;
    try {
      AnexoFirebird& anexo = SQLConnection->Anexo();
      TransacaoFirebird transacao(anexo);
      ComandoFirebird comando(anexo, transacao, SQL);
      for (size_t i = 0; i < parametros.size(); ++i) comando.DefinirParametro(static_cast<int>(i), parametros[i]);
      const unsigned linhas = comando.Executar();
      confirmando = true;
      transacao.Confirmar();
      return linhas;
    } catch (const EConexaoPerdida&) {
      if (tentativa > 1 || !jaAberta || confirmando || SQLConnection->Vigia().Desistiu()) throw;
    }
  }
}
