// The data source relays the dataset's notifications to the controls bound to it.
#include "data_source.h"

TDataSource::TDataSource(TClientDataSet& dataset, QObject* pai) : QObject(pai), DataSet(&dataset) {
  connect(&dataset, &TClientDataSet::RegistroMudou, this, &TDataSource::DadosMudaram);
  connect(&dataset, &TClientDataSet::CampoMudou, this, &TDataSource::CampoMudou);
  connect(&dataset, &TClientDataSet::EstadoMudou, this, &TDataSource::EstadoMudou);
  connect(&dataset, &TClientDataSet::AtualizandoRegistro, this, &TDataSource::AtualizarRegistro);
}
