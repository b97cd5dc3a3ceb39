// The main data module: the main and the manual connections (and the datasets over them).
#pragma once

#include "conexao_sql.h"

class TDM {
 public:
  // Builds the stored definitions, then runs DataModuleCreate; a failure of the creation handler is
  // reported and the module exists all the same.
  TDM();

  ConexaoSQL SQLConnection1;
  ConexaoSQL SQLConTutorial;

  // Points the main connection at the central database and leaves it closed.
  void DataModuleCreate();
};

extern TDM* DM;
