// The data source: what bound controls attach to, to show and edit the current record of a dataset.
#pragma once

#include <QObject>
#include <QPointer>

#include "client_dataset.h"

class TDataSource : public QObject {
  Q_OBJECT
 public:
  explicit TDataSource(TClientDataSet& dataset, QObject* pai = nullptr);
  TClientDataSet* DataSet;

 signals:
  // The current record is another one, or was re-read, posted or had its changes discarded.
  void DadosMudaram();
  // One field of the current record was written.
  void CampoMudou(int indice);
  void EstadoMudou();
  // A post begins: controls write what was typed into their fields.
  void AtualizarRegistro();
};
