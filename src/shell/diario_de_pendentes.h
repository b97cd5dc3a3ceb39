// The workstation's file of product changes the server never received, kept when the program ends
// by a signal and applied by its next start.
#pragma once

#include <QByteArray>
#include <QString>

class TClientDataSet;
class VigiaDoServidor;

QString ArquivoDoDiarioDePendentes();

// Tries to write the dataset's pending changes, waiting on a silent server for a few seconds at most
// and asking nobody; what still is pending goes to the file. Returns the number of changes kept.
int GuardarPendentesAoEncerrar(TClientDataSet& dataset, VigiaDoServidor& vigia);

// Puts the changes of the file back into the open dataset and writes them; the file goes once its
// changes are written, or once they are in the log of a dataset that keeps every product.
void RetomarDiarioDePendentes(TClientDataSet& dataset, bool datasetDeTodosOsProdutos);
