// The second data module: a connection opened at start-up as the check that the server is reachable.
#pragma once

#include "conexao_sql.h"

class TDM2 {
 public:
  // Builds the stored definition and runs DataModuleCreate.
  TDM2();

  ConexaoSQL SQLConnection1;
  // Empty when the central database was reached; otherwise what to tell the user, who can do
  // nothing without it (the start-up shows it and ends the program).
  QString FalhaDaConexao;

  void DataModuleCreate();
};

// The text shown when the start-up check fails.
QString MensagemFalhaConexao(const QString& ipServidor, const QString& classe, const QString& erro);

extern TDM2* DM2;
