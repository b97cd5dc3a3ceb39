// The second data module: a connection opened at start-up as the check that the server is reachable.
#pragma once

#include "conexao_sql.h"

class TDM2 {
 public:
  // Builds the stored definition and runs DataModuleCreate, which ends the process when the
  // central database cannot be reached.
  TDM2();

  ConexaoSQL SQLConnection1;

  void DataModuleCreate();
};

// The text shown when the start-up check fails.
QString MensagemFalhaConexao(const QString& ipServidor, const QString& classe, const QString& erro);

extern TDM2* DM2;
