// The main data module: the main and the manual connections, the dataset chains over them and the
// two general queries.
#pragma once

#include "comandos_armazenados.h"
#include "comum/interlocutor.h"
#include "conexao_sql.h"
#include "conjuntos/client_dataset.h"
#include "conjuntos/data_source.h"
#include "conjuntos/sql_query.h"

class TDM {
 public:
  // Builds the stored definitions, then runs DataModuleCreate; a failure of the creation handler is
  // reported and the module exists all the same.
  TDM();

  ConexaoSQL SQLConnection1;
  ConexaoSQL SQLConTutorial;

  TSQLDataSet SQLDS_Componen{SQLConnection1, kComandoProdutos};
  TDataSetProvider DSP_Componen{SQLDS_Componen, ModoAtualizacao::SoChave};
  TClientDataSet Componentes{QStringLiteral("Componentes"), DSP_Componen};
  TDataSource DS_Componentes{Componentes};

  TSQLDataSet SQLDS_CompNome{SQLConnection1, kComandoCompNome};
  TDataSetProvider DSP_CompNome{SQLDS_CompNome, ModoAtualizacao::SoChave};
  TClientDataSet CompNome{QStringLiteral("CompNome"), DSP_CompNome};
  TDataSource DS_CompNome{CompNome};

  TSQLDataSet SQLDS_EstLote{SQLConnection1, kComandoEstLote};
  TDataSetProvider DSetP_EstLote{SQLDS_EstLote, ModoAtualizacao::SoChave};
  TClientDataSet ESTLOTE{QStringLiteral("ESTLOTE"), DSetP_EstLote};
  TDataSource DS_ESTLOTE{ESTLOTE};

  TSQLDataSet SQLDS_Unid{SQLConnection1, kComandoUnidades};
  TDataSetProvider DSP_Unid{SQLDS_Unid, ModoAtualizacao::Todos};
  TClientDataSet Unidades{QStringLiteral("Unidades"), DSP_Unid};
  TDataSource DS_Unidades{Unidades};

  TSQLDataSet SQLDS_Usuarios{SQLConnection1, kComandoUsuarios};
  TDataSetProvider DSP_Usuarios{SQLDS_Usuarios, ModoAtualizacao::SoChave};
  TClientDataSet Usuarios{QStringLiteral("Usuarios"), DSP_Usuarios};
  TDataSource DS_Usuarios{Usuarios};

  TSQLDataSet SQLDS_Estacoes{SQLConnection1, kComandoEstacoes};
  TDataSetProvider DSP_Estacoes{SQLDS_Estacoes, ModoAtualizacao::SoChave};
  TClientDataSet Estacoes{QStringLiteral("Estacoes"), DSP_Estacoes};

  TSQLDataSet SQLDS_Tutorial{SQLConTutorial, kComandoTutorial};
  TDataSetProvider DSP_Tutorial{SQLDS_Tutorial, ModoAtualizacao::SoChave};
  TClientDataSet Tutorial{QStringLiteral("Tutorial"), DSP_Tutorial};
  TDataSource DS_Tutorial{Tutorial};

  TSQLQuery SQLQuery1{SQLConnection1};
  TSQLQuery SQLQueryTutorial{SQLConTutorial};

  // Points the main connection at the central database and leaves it closed.
  void DataModuleCreate();

  // Rows the server refuses are told through `interlocutor` (the screen's boxes), which outlives
  // the module; until then they go to standard error.
  void FalarCom(Interlocutor& interlocutor);

 private:
  void DefinirCampos();
};

extern TDM* DM;
