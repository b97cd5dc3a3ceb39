// Reading a statement's rows straight from Firebird's output messages into packed rows.
#include "sql_dataset.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

#include "data/conexao_sql.h"
#include "data/erro_banco.h"
#include "registro_compacto.h"

namespace {

// A positive scale makes a whole-number column Decimal, so a column with escala 2 keeps its scaled
// 64-bit units and its two places. Any type not listed, blobs and arrays included, becomes Objeto.
TipoCampo TipoDaColuna(const ColunaFirebird& coluna) {
  switch (coluna.tipo) {
    case SQL_TEXT:
    case SQL_VARYING: return TipoCampo::Texto;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return coluna.escala > 0 ? TipoCampo::Decimal : TipoCampo::Inteiro;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TipoCampo::Flutuante;
    case SQL_TYPE_DATE: return TipoCampo::Data;
    case SQL_TYPE_TIME: return TipoCampo::Hora;
    case SQL_TIMESTAMP: return TipoCampo::DataHora;
    case SQL_BOOLEAN: return TipoCampo::Logico;
    default: return TipoCampo::Objeto;
  }
}

// The server gives a text column's length in bytes, and the caller divides it by this to get
// characters: a 40-byte UTF8 column holds 10 characters. Only the low byte of the character set
// number picks the case.
int BytesPorCaractere(unsigned conjunto) {
  switch (conjunto & 0xFF) {
    case 3: return 3;  // UNICODE_FSS
    case 4: return 4;  // UTF8
    default: return 1;
  }
}

template <typename T>
T Ler(const unsigned char* p) {
  // Copying through memcpy reads the value from the message buffer at any alignment, without
  // casting the byte pointer to T.
  T valor;
  std::memcpy(&valor, p, sizeof valor);
  return valor;
}

// Called once per column, in column order, between the packer's Iniciar and Terminar. A null
// column takes only a Nulo call, and its data buffer is not read.
void CompactarColuna(ComandoFirebird& comando, const ColunaFirebird& coluna, unsigned i, CompactadorDeLinhas& c) {
  if (comando.Nulo(i)) {
    c.Nulo();
    return;
  }
  const unsigned char* p = comando.Dado(i);
  switch (coluna.tipo) {
    // A VARYING value starts with a 2-byte length, and its text follows at offset 2.
    case SQL_VARYING: c.Texto(reinterpret_cast<const char*>(p) + 2, Ler<std::uint16_t>(p)); return;
    // A TEXT value always fills the column's whole byte length, trailing blanks included.
    case SQL_TEXT: c.Texto(reinterpret_cast<const char*>(p), static_cast<int>(coluna.comprimento)); return;
    case SQL_SHORT: c.Inteiro(Ler<std::int16_t>(p)); return;
    case SQL_LONG: c.Inteiro(Ler<std::int32_t>(p)); return;
    case SQL_INT64: c.Inteiro(Ler<std::int64_t>(p)); return;
    case SQL_FLOAT: c.Flutuante(Ler<float>(p)); return;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: c.Flutuante(Ler<double>(p)); return;
    case SQL_TYPE_DATE: c.Data(Ler<std::int32_t>(p)); return;
    case SQL_TYPE_TIME: c.Hora(Ler<std::uint32_t>(p)); return;
    // A timestamp holds its day count in its first 4 bytes and its time ticks in the next 4.
    case SQL_TIMESTAMP: c.DataHora(Ler<std::int32_t>(p), Ler<std::uint32_t>(p + 4)); return;
    case SQL_BOOLEAN: c.Logico(*p != 0); return;
    default: c.Objeto(comando.LerObjeto(i)); return;
  }
}

}  // namespace

namespace {

// Group 1 is the column list and group 2 is everything from "from" on: one plain table name, an
// optional where, and an optional order by a single column. For example, "select A, B from T where
// X = ? order by B" gives "A, B" and "from T where X = ? order by B". A second table after a comma
// makes the match fail.
const QRegularExpression& ComandoSimples() {
  static const QRegularExpression re(
      QStringLiteral("^\\s*select\\s+(.+?)\\s+(from\\s+[A-Za-z0-9_$]+(\\s+where\\s+.*?)?(\\s+order\\s+by\\s+[A-Za-z0-9_$]+)?)\\s*$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return re;
}

// These are the two trailing columns, RDB$DB_KEY and RDB$RECORD_VERSION, that a versioned reading
// appends after the statement's own columns.
constexpr int kColunasDeVersao = 2;

// A reading changes nothing: on an attachment found dead by this first use (the server was
// restarted) it is made once more on a new one, unless the user gave the wait up.
template <typename Leitura>
auto LerDeNovoSeMorta(ConexaoSQL& conexao, Leitura leitura) {
  // This is taken before the attempt. If the connection was not open yet, the failure came from a
  // fresh attachment, and it is not retried. Only one retry is made: an exception from the second
  // reading propagates.
  const bool jaAberta = conexao.Connected();
  try {
    return leitura();
  } catch (const EConexaoPerdida&) {
    if (!jaAberta || conexao.Vigia().Desistiu()) throw;
  }
  return leitura();
}

// A row version not yet seen was written by a transaction active when this is read, or by a later
// one: the oldest active transaction bounds every version a reading in this transaction may miss.
// The header's figure is never newer than now, so an older one errs only on the safe side.
std::int64_t LimiteDeVersoes(AnexoFirebird& anexo, TransacaoFirebird& transacao) {
  // A lost connection is passed on so that the caller's retry can see it. Any other database error
  // means only that the figure is unknown.
  try {
    ComandoFirebird comando(anexo, transacao, QStringLiteral("select MON$OLDEST_ACTIVE from MON$DATABASE"));
    comando.Abrir();
    std::int64_t limite = -1;
    // The result stays -1 when no row comes back or the value is null.
    if (comando.ProximoBruto() && !comando.Nulo(0)) std::memcpy(&limite, comando.Dado(0), sizeof limite);
    comando.Fechar();
    return limite;
  } catch (const EConexaoPerdida&) {
    throw;
  } catch (const EDatabaseError&) {
    return -1;  // a server that does not tell: every refresh lists the rows
  }
}

std::int64_t Inteiro64(ComandoFirebird& comando, unsigned coluna) {
  std::int64_t valor = 0;
  // A null value reads as 0.
  if (!comando.Nulo(coluna)) std::memcpy(&valor, comando.Dado(coluna), sizeof valor);
  return valor;
}

VersaoDaLinha VersaoDoComando(ComandoFirebird& comando, unsigned primeira) {
  VersaoDaLinha v;
  // The key and the version are taken from two adjacent columns, starting at primeira.
  std::memcpy(&v.chave, comando.Dado(primeira), sizeof v.chave);
  std::memcpy(&v.versao, comando.Dado(primeira + 1), sizeof v.versao);
  return v;
}

}  // namespace

bool TSQLDataSet::Versionavel() const {
  if (!SeguirVersoes) return false;
  const QRegularExpressionMatch m = ComandoSimples().match(CommandText);
  if (!m.hasMatch()) return false;
  // Any match rejects the statement. "(" rules out functions and subselects, and "*" rules out
  // "select *" and count(*): "select count(*) from T" is refused.
  static const QRegularExpression proibidas(QStringLiteral("\\b(join|union|group|distinct|first|skip|rows)\\b|\\(|\\*"),
                                            QRegularExpression::CaseInsensitiveOption);
  return !proibidas.match(m.captured(1)).hasMatch() && !proibidas.match(m.captured(2)).hasMatch();
}

QString TSQLDataSet::ListaDeColunas() const { return ComandoSimples().match(CommandText).captured(1); }
QString TSQLDataSet::ApartirDoFrom() const { return ComandoSimples().match(CommandText).captured(2); }

ResultadoLeitura TSQLDataSet::LerTudo() const {
  return LerDeNovoSeMorta(*SQLConnection, [this] { return LerTudoUmaVez(); });
}

ResultadoLeitura TSQLDataSet::LerTudoUmaVez() const {
  AnexoFirebird& anexo = SQLConnection->Anexo();
  TransacaoFirebird transacao(anexo);
  const bool versionavel = Versionavel();
  // The version columns go between the column list and "from": "select A from T order by A"
  // becomes "select A, RDB$DB_KEY, RDB$RECORD_VERSION from T order by A".
  const QString sql = versionavel ? QStringLiteral("select %1, RDB$DB_KEY, RDB$RECORD_VERSION %2").arg(ListaDeColunas(), ApartirDoFrom())
                                  : CommandText;
  ResultadoLeitura resultado;
  // The limit is read before the rows, in the same transaction.
  if (versionavel) resultado.limiteVersoes = LimiteDeVersoes(anexo, transacao);
  ComandoFirebird comando(anexo, transacao, sql);
  DefinirParametros(comando);
  auto colunas = comando.Colunas();
  // This drops the two version columns, so the field list and the packed rows hold only the
  // statement's own columns. After the resize, colunas.size() is the index of the key column.
  if (versionavel) colunas.resize(colunas.size() - kColunasDeVersao);
  for (const ColunaFirebird& coluna : colunas) {
    DefinicaoCampo def;
    def.nome = coluna.nome;
    def.tipo = TipoDaColuna(coluna);
    def.casas = def.tipo == TipoCampo::Decimal ? coluna.escala : 0;
    // The size is in characters, not bytes.
    def.tamanho = def.tipo == TipoCampo::Texto ? static_cast<int>(coluna.comprimento) / BytesPorCaractere(coluna.conjunto) : 0;
    resultado.campos.push_back(def);
  }
  CompactadorDeLinhas compactador(resultado.campos);
  comando.Abrir();
  while (comando.ProximoBruto()) {
    compactador.Iniciar();
    for (unsigned i = 0; i < colunas.size(); ++i) CompactarColuna(comando, colunas[i], i, compactador);
    resultado.linhas.push_back(compactador.Terminar());
    // Each version is pushed with its row, so versoes stays parallel to linhas.
    if (versionavel) resultado.versoes.push_back(VersaoDoComando(comando, static_cast<unsigned>(colunas.size())));
  }
  comando.Fechar();
  transacao.Confirmar();
  // This runs after the commit and works only on the rows already read.
  PorNulosNoFim(resultado);
  return resultado;
}

std::vector<VersaoDaLinha> TSQLDataSet::LerVersoes(std::int64_t* limite) const {
  return LerDeNovoSeMorta(*SQLConnection, [this, limite] { return LerVersoesUmaVez(limite); });
}

// In the table's own order: ordering by a column would make the server visit the rows by index.
QString TSQLDataSet::TabelaECondicao() const {
  QString deOnde = ApartirDoFrom();
  static const QRegularExpression ordem(QStringLiteral("\\s+order\\s+by\\s+.*$"), QRegularExpression::CaseInsensitiveOption);
  // Only the ordering is removed. The where part and its "?" markers stay, so Params still apply
  // in their order.
  deOnde.remove(ordem);
  return deOnde;
}

std::vector<VersaoDaLinha> TSQLDataSet::LerVersoesUmaVez(std::int64_t* limite) const {
  AnexoFirebird& anexo = SQLConnection->Anexo();
  TransacaoFirebird transacao(anexo);
  // The limit is written before the keys are listed, in the same transaction.
  if (limite) *limite = LimiteDeVersoes(anexo, transacao);
  ComandoFirebird comando(anexo, transacao, QStringLiteral("select RDB$DB_KEY, RDB$RECORD_VERSION %1").arg(TabelaECondicao()));
  DefinirParametros(comando);
  comando.Abrir();
  std::vector<VersaoDaLinha> versoes;
  while (comando.ProximoBruto()) versoes.push_back(VersaoDoComando(comando, 0));
  comando.Fechar();
  transacao.Confirmar();
  return versoes;
}

// The server counts the rows and those written from the limit on in one pass, and lists the keys of
// the latter only when there are any: nothing of the rows themselves travels.
MudancasDesde TSQLDataSet::LerMudancas(std::int64_t limite) const {
  return LerDeNovoSeMorta(*SQLConnection, [this, limite] { return LerMudancasUmaVez(limite); });
}

MudancasDesde TSQLDataSet::LerMudancasUmaVez(std::int64_t limite) const {
  MudancasDesde mudancas;
  AnexoFirebird& anexo = SQLConnection->Anexo();
  TransacaoFirebird transacao(anexo);
  mudancas.limiteVersoes = LimiteDeVersoes(anexo, transacao);
  // With no limit known, the result goes back with lidas false and nothing counted.
  if (mudancas.limiteVersoes < 0) return mudancas;
  QString deOnde = TabelaECondicao();
  static const QRegularExpression condicao(QStringLiteral("^(from\\s+[A-Za-z0-9_$]+)\\s+where\\s+(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = condicao.match(deOnde.trimmed());
  // The statement's own condition is put in parentheses, so an "or" inside it cannot get round the
  // version test: "from T where A = 1 or B = 2" becomes "from T where (A = 1 or B = 2) and
  // RDB$RECORD_VERSION >= ?".
  const QString recentes = m.hasMatch() ? QStringLiteral("%1 where (%2) and RDB$RECORD_VERSION >= ?").arg(m.captured(1), m.captured(2))
                                        : QStringLiteral("%1 where RDB$RECORD_VERSION >= ?").arg(deOnde.trimmed());
  const auto definirLimite = [&](ComandoFirebird& comando) {
    DefinirParametros(comando);
    // In the listing, the version "?" comes after the condition, so the statement's parameters
    // take 0 to n-1 and the limit takes n.
    comando.DefinirParametro(static_cast<int>(Params.size()), ValorCampo(std::int64_t{limite}));
  };
  std::int64_t escritas = 0;
  {
    // Both counts come from one pass over the selected rows. Rows whose version is at least the
    // given limit count as written.
    ComandoFirebird contagem(anexo, transacao,
                             QStringLiteral("select count(*), count(iif(RDB$RECORD_VERSION >= ?, 1, null)) %1").arg(deOnde));
    // Here the limit's "?" sits in the select list, before the condition, so it is parameter 0 and
    // the statement's own parameters move up by one.
    contagem.DefinirParametro(0, ValorCampo(std::int64_t{limite}));
    for (size_t i = 0; i < Params.size(); ++i) contagem.DefinirParametro(static_cast<int>(i + 1), Params[i]);
    contagem.Abrir();
    if (!contagem.ProximoBruto()) return mudancas;
    mudancas.total = Inteiro64(contagem, 0);
    escritas = Inteiro64(contagem, 1);
    contagem.Fechar();
  }
  // The keys are listed only when some row was written, so an unchanged table costs just the
  // count.
  if (escritas > 0) {
    ComandoFirebird lista(anexo, transacao, QStringLiteral("select RDB$DB_KEY, RDB$RECORD_VERSION %1").arg(recentes));
    definirLimite(lista);
    lista.Abrir();
    while (lista.ProximoBruto()) mudancas.escritas.push_back(VersaoDoComando(lista, 0));
    lista.Fechar();
  }
  transacao.Confirmar();
  mudancas.lidas = true;
  return mudancas;
}

QString TSQLDataSet::ProcurarContador() const {
  // Only a statement that reads one table plainly can have a counter.
  if (!Versionavel()) return {};
  const QString nome = QStringLiteral("MUDANCAS_") + TabelaDoComando();
  return LerDeNovoSeMorta(*SQLConnection, [this, &nome] {
    AnexoFirebird& anexo = SQLConnection->Anexo();
    TransacaoFirebird transacao(anexo);
    // The count is 1 only when the active trigger MUDANCAS_<table>_CONTAR exists on the table and
    // both sequences MUDANCAS_<table> and MUDANCAS_<table>_TRANSACAO exist. A null
    // RDB$TRIGGER_INACTIVE counts as active.
    ComandoFirebird comando(anexo, transacao,
                            QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = ? and "
                                           "RDB$RELATION_NAME = ? and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0 and "
                                           "(select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME in (?, ?)) = 2"));
    comando.DefinirParametro(0, ValorCampo(nome + QStringLiteral("_CONTAR")));
    comando.DefinirParametro(1, ValorCampo(TabelaDoComando()));
    comando.DefinirParametro(2, ValorCampo(nome));
    comando.DefinirParametro(3, ValorCampo(nome + QStringLiteral("_TRANSACAO")));
    comando.Abrir();
    const bool existe = comando.ProximoBruto() && Inteiro64(comando, 0) == 1;
    comando.Fechar();
    transacao.Confirmar();
    return existe ? nome : QString();
  });
}

// The name is a sequence the database was found to have: a name cannot travel as a parameter.
std::int64_t TSQLDataSet::LerSequencia(const QString& nome) const {
  return LerDeNovoSeMorta(*SQLConnection, [this, &nome] {
    AnexoFirebird& anexo = SQLConnection->Anexo();
    TransacaoFirebird transacao(anexo);
    // gen_id with an increment of 0 reads the sequence without moving it. The result is -1 when no
    // row comes back.
    ComandoFirebird comando(anexo, transacao, QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(nome));
    comando.Abrir();
    const std::int64_t valor = comando.ProximoBruto() ? Inteiro64(comando, 0) : -1;
    comando.Fechar();
    transacao.Confirmar();
    return valor;
  });
}

std::vector<std::pair<VersaoDaLinha, QByteArray>> TSQLDataSet::LerPorChave(const std::vector<std::uint64_t>& chaves,
                                                                         const std::vector<DefinicaoCampo>& campos) const {
  std::vector<std::pair<VersaoDaLinha, QByteArray>> linhas;
  if (chaves.empty()) return linhas;
  AnexoFirebird& anexo = SQLConnection->Anexo();
  TransacaoFirebird transacao(anexo);
  // Only the key selects the row. The statement's own condition and ordering are not applied.
  ComandoFirebird comando(anexo, transacao,
                          QStringLiteral("select %1, RDB$DB_KEY, RDB$RECORD_VERSION from %2 where RDB$DB_KEY = ?")
                              .arg(ListaDeColunas(), TabelaDoComando()));
  auto colunas = comando.Colunas();
  colunas.resize(colunas.size() - kColunasDeVersao);
  CompactadorDeLinhas compactador(campos);
  for (std::uint64_t chave : chaves) {
    // The key travels as its 8 raw bytes. The same prepared statement is opened and closed once
    // per key.
    comando.DefinirParametro(0, QByteArray(reinterpret_cast<const char*>(&chave), sizeof chave));
    comando.Abrir();
    if (comando.ProximoBruto()) {
      compactador.Iniciar();
      for (unsigned i = 0; i < colunas.size(); ++i) CompactarColuna(comando, colunas[i], i, compactador);
      // Each pair holds the version read with the row and the row packed with the caller's campos.
      // Those campos must match the statement's columns in order.
      linhas.emplace_back(VersaoDoComando(comando, static_cast<unsigned>(colunas.size())), compactador.Terminar());
    }
    comando.Fechar();
  }
  transacao.Confirmar();
  return linhas;
}

std::optional<QByteArray> TSQLDataSet::LerLinhaComValores(AnexoFirebird& anexo, TransacaoFirebird& transacao,
                                                         const std::vector<DefinicaoCampo>& campos,
                                                         const QStringList& colunas,
                                                         const std::vector<ValorCampo>& valores) const {
  QStringList condicoes;
  std::vector<ValorCampo> parametros;
  for (qsizetype i = 0; i < colunas.size(); ++i) {
    // A null value becomes "is null" and takes no marker, so parameters are numbered only over the
    // non-null values: colunas {A, B} with values {null, 5} give "A is null and B = ?" with the
    // single parameter 5.
    if (EhNulo(valores[i])) {
      condicoes << colunas[i] + QStringLiteral(" is null");
      continue;
    }
    condicoes << colunas[i] + QStringLiteral(" = ?");
    parametros.push_back(valores[i]);
  }
  ComandoFirebird comando(anexo, transacao,
                          QStringLiteral("select %1 from %2 where %3")
                              .arg(ListaDeColunas(), TabelaDoComando(), condicoes.join(QStringLiteral(" and "))));
  for (size_t i = 0; i < parametros.size(); ++i) comando.DefinirParametro(static_cast<int>(i), parametros[i]);
  const auto colunasLidas = comando.Colunas();
  comando.Abrir();
  std::optional<QByteArray> linha;
  // Only the first matching row is packed.
  if (comando.ProximoBruto()) {
    CompactadorDeLinhas compactador(campos);
    compactador.Iniciar();
    for (unsigned i = 0; i < colunasLidas.size(); ++i) CompactarColuna(comando, colunasLidas[i], i, compactador);
    linha = compactador.Terminar();
  }
  // The transaction is not committed here, because it belongs to the caller.
  comando.Fechar();
  return linha;
}

// The suite was built on a server that sorts nulls after every value; Firebird 3 sorts them first.
// Rows whose ordering column is null go to the end, in their order, so that a new product (still
// without description) keeps the place it was appended at.
void TSQLDataSet::PorNulosNoFim(ResultadoLeitura& leitura) const {
  const QString ordem = ColunaDeOrdem();
  if (ordem.isEmpty()) return;
  int indice = -1;
  for (size_t i = 0; i < leitura.campos.size(); ++i)
    if (leitura.campos[i].nome.compare(ordem, Qt::CaseInsensitive) == 0) indice = static_cast<int>(i);
  if (indice < 0) return;
  std::vector<size_t> posicoes(leitura.linhas.size());
  for (size_t i = 0; i < posicoes.size(); ++i) posicoes[i] = i;
  // Positions are partitioned rather than the rows themselves. The stable partition keeps each
  // group's order: order values [null, "a", null, "b"] give positions [1, 3, 0, 2].
  std::stable_partition(posicoes.begin(), posicoes.end(), [&](size_t i) {
    return !EhNulo(ValorDoRegistro(leitura.campos, leitura.linhas[i], indice));
  });
  std::vector<QByteArray> linhas(posicoes.size());
  // Versions move with their rows when they were read, so linhas and versoes stay parallel.
  std::vector<VersaoDaLinha> versoes(leitura.versoes.empty() ? 0 : posicoes.size());
  for (size_t i = 0; i < posicoes.size(); ++i) {
    linhas[i] = std::move(leitura.linhas[posicoes[i]]);
    if (!versoes.empty()) versoes[i] = leitura.versoes[posicoes[i]];
  }
  leitura.linhas = std::move(linhas);
  leitura.versoes = std::move(versoes);
}

void TSQLDataSet::DefinirParametros(ComandoFirebird& comando) const {
  // The statement's parameters take markers from 0 on. Callers that add another marker number it
  // after these.
  for (size_t i = 0; i < Params.size(); ++i) comando.DefinirParametro(static_cast<int>(i), Params[i]);
}

QString TSQLDataSet::TabelaDoComando() const {
  static const QRegularExpression de(QStringLiteral("\\bfrom\\s+([A-Za-z0-9_$]+)"), QRegularExpression::CaseInsensitiveOption);
  // This is the first name after any "from", upper-cased.
  return de.match(CommandText).captured(1).toUpper();
}

QString TSQLDataSet::ColunaDeOrdem() const {
  static const QRegularExpression ordem(QStringLiteral("\\border\\s+by\\s+([A-Za-z0-9_$]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
  // This is the first name after "order by", upper-cased. It is empty when there is none.
  return ordem.match(CommandText).captured(1).toUpper();
}

bool TSQLDataSet::OrdemDeUmaColuna() const {
  // The name must end the statement, so "order by A, B" and "order by A desc" both give false.
  static const QRegularExpression ordem(QStringLiteral("\\border\\s+by\\s+[A-Za-z0-9_$]+\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
  return ordem.match(CommandText).hasMatch();
}
