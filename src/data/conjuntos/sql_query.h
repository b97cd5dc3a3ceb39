// A query loaded with a statement before each use: open and read a column of its first row, or
// execute a statement that changes data, each in a transaction of its own.
#pragma once

#include <QString>
#include <vector>

#include "data/firebird/valor_campo.h"

class ConexaoSQL;

class TSQLQuery {
 public:
  explicit TSQLQuery(ConexaoSQL& conexao) : SQLConnection(&conexao) {}

  ConexaoSQL* SQLConnection;
  QString SQL;

  // Runs the statement with the given parameters and keeps its first row.
  void Open(const std::vector<ValorCampo>& parametros = {});
  void Close();
  bool Active() const { return ativa_; }
  // A column of the first row by name (null when the result is empty); raises when there is no such column.
  ValorCampo Coluna(const QString& nome) const;
  // Runs the statement with the given parameters and returns the number of rows it changed.
  unsigned ExecSQL(const std::vector<ValorCampo>& parametros = {});

 private:
  bool ativa_ = false;
  std::vector<QString> nomes_;
  std::vector<ValorCampo> primeira_;
};
