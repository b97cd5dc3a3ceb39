// The provider: packs the SQL dataset's rows for the client dataset and turns its logged changes
// back into statements on the table of the select.
#pragma once

#include <QString>
#include <vector>

#include "campo.h"
#include "sql_dataset.h"

class AnexoFirebird;
class TransacaoFirebird;

enum class ModoAtualizacao {
  SoChave,  // updates and deletes find their row by the key columns' old values
  Todos,    // by every column's old value
};

class TDataSetProvider {
 public:
  TDataSetProvider(TSQLDataSet& dataset, ModoAtualizacao modo) : DataSet(&dataset), UpdateMode(modo) {}

  TSQLDataSet* DataSet;
  ModoAtualizacao UpdateMode;
  // The key columns are asked of the server (its primary key) instead of the fields' key marks.
  bool ChavesDoServidor = false;

  ResultadoLeitura Ler() const { return DataSet->LerTudo(); }

  // Each statement raises EDatabaseError when the server refuses it, or when an update or delete
  // finds no row (changed or removed by another user).
  void Inserir(AnexoFirebird& anexo, TransacaoFirebird& transacao, const std::vector<DefinicaoCampo>& campos,
               const std::vector<ValorCampo>& valores) const;
  void Atualizar(AnexoFirebird& anexo, TransacaoFirebird& transacao, const std::vector<DefinicaoCampo>& campos,
                 const std::vector<ValorCampo>& originais, const std::vector<ValorCampo>& atuais) const;
  void Excluir(AnexoFirebird& anexo, TransacaoFirebird& transacao, const std::vector<DefinicaoCampo>& campos,
               const std::vector<ValorCampo>& originais) const;

  // The primary-key columns of the table as the server defines them.
  QStringList ChavesNoServidor() const;

 private:
  // The "where" part and its values: the key columns, or every column that can be compared.
  QString Onde(const std::vector<DefinicaoCampo>& campos, const std::vector<ValorCampo>& originais,
               std::vector<ValorCampo>& parametros) const;
};

// Whether two values of a field are the same (exact for decimals and texts).
bool ValoresIguais(const ValorCampo& a, const ValorCampo& b);
