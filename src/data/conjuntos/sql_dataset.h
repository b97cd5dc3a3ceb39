// The SQL dataset: runs its select statement on a connection and reads the rows forward once.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "campo.h"
#include "data/firebird/valor_campo.h"

class AnexoFirebird;
class ComandoFirebird;
class ConexaoSQL;
class TransacaoFirebird;

// Where a row lives on the server and which version of it was read: the database key and the
// number of the transaction that wrote that version.
struct VersaoDaLinha {
  std::uint64_t chave = 0;
  std::int64_t versao = -1;
};

struct ResultadoLeitura {
  std::vector<DefinicaoCampo> campos;
  std::vector<QByteArray> linhas;      // packed rows, in the order the server returned them
  std::vector<VersaoDaLinha> versoes;  // one per row, when the statement reads a single table
  // Every version the rows were not read at is numbered from here on (-1 when unknown).
  std::int64_t limiteVersoes = -1;
};

// What changed on the server since a reading: the rows the statement selects now, and the keys and
// versions of those written from the limit on (those read then among them).
struct MudancasDesde {
  bool lidas = false;  // false when the server could not tell
  std::int64_t total = 0;
  std::vector<VersaoDaLinha> escritas;
  std::int64_t limiteVersoes = -1;  // the limit for the next question
};

class TSQLDataSet {
 public:
  TSQLDataSet(ConexaoSQL& conexao, const QString& comando) : SQLConnection(&conexao), CommandText(comando) {}

  ConexaoSQL* SQLConnection;
  QString CommandText;
  // Values of the statement's "?" markers, in their order.
  std::vector<ValorCampo> Params;
  // The rows' keys and versions are read with them, so that a refresh reads only what changed; a
  // dataset read afresh at every opening and never refreshed does without.
  bool SeguirVersoes = true;

  // Runs the statement in a transaction of its own and reads every row.
  ResultadoLeitura LerTudo() const;

  // Whether the statement reads one table plainly, so that rows can be followed by their key.
  bool Versionavel() const;
  // The keys and versions of the rows the statement selects, in no particular order; no column is
  // read. `limite`, when given, gets the limit of the versions not listed.
  std::vector<VersaoDaLinha> LerVersoes(std::int64_t* limite = nullptr) const;
  // The changes since a reading whose limit of versions was `limite`, without listing every row.
  MudancasDesde LerMudancas(std::int64_t limite) const;
  // The name of the change counter the database keeps for the statement's table (the sequence
  // MUDANCAS_<table>, moved at every write of a row by the table's active trigger
  // MUDANCAS_<table>_CONTAR after raising MUDANCAS_<table>_TRANSACAO to the writing transaction),
  // empty when it keeps none: the suite's other programs may have made the database without it.
  QString ProcurarContador() const;
  // A sequence's value now: one short question, whatever the size of the table.
  std::int64_t LerSequencia(const QString& nome) const;
  // The rows with these keys, packed, with the versions read; a key whose row is gone is left out.
  std::vector<std::pair<VersaoDaLinha, QByteArray>> LerPorChave(const std::vector<std::uint64_t>& chaves,
                                                               const std::vector<DefinicaoCampo>& campos) const;

  // The statement's columns of the table's row whose named columns hold these values (null
  // compared as null), packed, read in the given transaction; nothing when there is no such row.
  std::optional<QByteArray> LerLinhaComValores(AnexoFirebird& anexo, TransacaoFirebird& transacao,
                                              const std::vector<DefinicaoCampo>& campos, const QStringList& colunas,
                                              const std::vector<ValorCampo>& valores) const;

  // The table named after "from" in the statement, and the column after "order by" (empty when none).
  QString TabelaDoComando() const;
  QString ColunaDeOrdem() const;
  // Whether the rows are ordered by that one column alone.
  bool OrdemDeUmaColuna() const;

 private:
  ResultadoLeitura LerTudoUmaVez() const;
  std::vector<VersaoDaLinha> LerVersoesUmaVez(std::int64_t* limite) const;
  MudancasDesde LerMudancasUmaVez(std::int64_t limite) const;
  void DefinirParametros(ComandoFirebird& comando) const;
  void PorNulosNoFim(ResultadoLeitura& leitura) const;
  // The statement's column list and the rest from "from" on.
  QString ListaDeColunas() const;
  QString ApartirDoFrom() const;
  // From "from" on without the ordering: the table and the statement's own condition.
  QString TabelaECondicao() const;
};
