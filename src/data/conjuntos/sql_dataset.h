// The SQL dataset: runs its select statement on a connection and reads the rows forward once.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "campo.h"

class ConexaoSQL;

struct ResultadoLeitura {
  std::vector<DefinicaoCampo> campos;
  std::vector<QByteArray> linhas;  // packed rows, in the order the server returned them
};

class TSQLDataSet {
 public:
  TSQLDataSet(ConexaoSQL& conexao, const QString& comando) : SQLConnection(&conexao), CommandText(comando) {}

  ConexaoSQL* SQLConnection;
  QString CommandText;

  // Runs the statement in a transaction of its own and reads every row.
  ResultadoLeitura LerTudo() const;

  // The table named after "from" in the statement, and the column after "order by" (empty when none).
  QString TabelaDoComando() const;
  QString ColunaDeOrdem() const;

 private:
  void PorNulosNoFim(ResultadoLeitura& leitura) const;
};
