// Statements built from fixed text and column names; every value travels as a parameter.
#include "provider.h"

#include "data/conexao_sql.h"
#include "data/erro_banco.h"

namespace {

// Binds each value to the mark of the same 0-based position, so `parametros` must follow the order
// of the "?" marks in `sql`; the callers treat a returned 0 as "no row was touched".
unsigned Executar(AnexoFirebird& anexo, TransacaoFirebird& transacao, const QString& sql,
                  const std::vector<ValorCampo>& parametros) {
  ComandoFirebird comando(anexo, transacao, sql);
  for (size_t i = 0; i < parametros.size(); ++i) comando.DefinirParametro(static_cast<int>(i), parametros[i]);
  return comando.Executar();
}

// Raised when an update or delete matched no row, that is, when the old values it searched by are
// no longer on the server.
[[noreturn]] void RegistroNaoEncontrado() {
  throw EDatabaseError(QStringLiteral("Registro não encontrado ou alterado por outro usuário"));
}

}  // namespace

// Relies on ValorCampo's own equality, so values held as different alternatives (a null and an
// empty text) count as different.
bool ValoresIguais(const ValorCampo& a, const ValorCampo& b) { return a == b; }

QString TDataSetProvider::Onde(const std::vector<DefinicaoCampo>& campos, const std::vector<ValorCampo>& originais,
                               std::vector<ValorCampo>& parametros) const {
  QStringList chavesServidor;
  // Every call asks the catalog again, once per update or delete statement.
  if (ChavesDoServidor) chavesServidor = ChavesNoServidor();
  QStringList condicoes;
  for (size_t i = 0; i < campos.size(); ++i) {
    const DefinicaoCampo& c = campos[i];
    const bool chave = ChavesDoServidor ? chavesServidor.contains(c.nome, Qt::CaseInsensitive) : c.chave;
    const bool entra = UpdateMode == ModoAtualizacao::Todos ? c.tipo != TipoCampo::Objeto : chave;
    if (!entra) continue;
    if (EhNulo(originais[i])) {
      condicoes << c.nome + QStringLiteral(" is null");
      continue;
    }
    condicoes << c.nome + QStringLiteral(" = ?");
    parametros.push_back(originais[i]);
  }
  // Raises rather than return an empty condition, which would leave the update or delete without
  // any "where" restriction.
  if (condicoes.isEmpty())
    throw EDatabaseError(QStringLiteral("Não há colunas de chave para localizar o registro em %1").arg(DataSet->TabelaDoComando()));
  return condicoes.join(QStringLiteral(" and "));
}

// Null values are left out of the column list, so the server fills those columns as if nothing
// were given. Example: ID=1, NOME="A", OBS null gives "insert into T (ID, NOME) values (?, ?)".
void TDataSetProvider::Inserir(AnexoFirebird& anexo, TransacaoFirebird& transacao,
                               const std::vector<DefinicaoCampo>& campos, const std::vector<ValorCampo>& valores) const {
  QStringList colunas, marcas;
  std::vector<ValorCampo> parametros;
  for (size_t i = 0; i < campos.size(); ++i) {
    if (EhNulo(valores[i])) continue;
    colunas << campos[i].nome;
    marcas << QStringLiteral("?");
    parametros.push_back(valores[i]);
  }
  if (colunas.isEmpty()) throw EDatabaseError(QStringLiteral("Registro sem valores para incluir"));
  Executar(anexo, transacao,
           QStringLiteral("insert into %1 (%2) values (%3)")
               .arg(DataSet->TabelaDoComando(), colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
           parametros);
}

// Only the columns whose value changed go into "set", and their values are pushed before Onde adds
// the search values. Example: originals {1,"A"}, current {1,"B"}, key ID gives "update T set NOME
// = ? where ID = ?" with {"B", 1}.
void TDataSetProvider::Atualizar(AnexoFirebird& anexo, TransacaoFirebird& transacao,
                                 const std::vector<DefinicaoCampo>& campos, const std::vector<ValorCampo>& originais,
                                 const std::vector<ValorCampo>& atuais) const {
  QStringList atribuicoes;
  std::vector<ValorCampo> parametros;
  for (size_t i = 0; i < campos.size(); ++i) {
    if (ValoresIguais(originais[i], atuais[i])) continue;
    atribuicoes << campos[i].nome + QStringLiteral(" = ?");
    parametros.push_back(atuais[i]);
  }
  // Nothing changed: no statement is run, and no missing row is reported.
  if (atribuicoes.isEmpty()) return;
  const QString onde = Onde(campos, originais, parametros);
  const QString sql = QStringLiteral("update %1 set %2 where %3")
                          .arg(DataSet->TabelaDoComando(), atribuicoes.join(QStringLiteral(", ")), onde);
  if (Executar(anexo, transacao, sql, parametros) == 0) RegistroNaoEncontrado();
}

// The row is found only by its values as last read, so a row another user changed in a compared
// column is not deleted and the error is raised instead.
void TDataSetProvider::Excluir(AnexoFirebird& anexo, TransacaoFirebird& transacao,
                               const std::vector<DefinicaoCampo>& campos,
                               const std::vector<ValorCampo>& originais) const {
  std::vector<ValorCampo> parametros;
  const QString onde = Onde(campos, originais, parametros);
  if (Executar(anexo, transacao, QStringLiteral("delete from %1 where %2").arg(DataSet->TabelaDoComando(), onde),
               parametros) == 0)
    RegistroNaoEncontrado();
}

// Runs on the connection's attachment in a transaction of its own, not the caller's; names come
// back in the key's column order, trimmed of the padding the catalog keeps.
QStringList TDataSetProvider::ChavesNoServidor() const {
  AnexoFirebird& anexo = DataSet->SQLConnection->Anexo();
  TransacaoFirebird transacao(anexo);
  ComandoFirebird comando(anexo, transacao,
                          QStringLiteral("select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS r "
                                         "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = r.RDB$INDEX_NAME "
                                         "where r.RDB$RELATION_NAME = ? and r.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                         "order by s.RDB$FIELD_POSITION"));
  comando.DefinirParametro(0, DataSet->TabelaDoComando());
  comando.Abrir();
  QStringList chaves;
  while (comando.Proximo()) chaves << ValorComoTexto(comando.Linha()[0]);
  return chaves;
}
