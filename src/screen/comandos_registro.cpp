// Each button only starts dataset operations; the record rules do the rest.
#include "comandos_registro.h"

#include <QPushButton>

#include "painel_componentes.h"
#include "data/conjuntos/client_dataset.h"

// The lambdas hold a pointer to the dataset, so it must outlive the panel; the connections end
// with the panel, their context object.
void LigarComandosDeRegistro(TPainelComponentes& painel, TClientDataSet& componentes) {
  TClientDataSet* c = &componentes;
  QObject::connect(painel.BotAlterar, &QPushButton::clicked, &painel, [c] { c->Edit(); });
  QObject::connect(painel.BotInclui, &QPushButton::clicked, &painel, [c] { c->Append(); });
  // Post and Cancel then act on the record that Edit has just put in edit state.
  QObject::connect(painel.BotSalva, &QPushButton::clicked, &painel, [c] {
    c->Edit();
    c->Post();
  });
  QObject::connect(painel.BotCancela, &QPushButton::clicked, &painel, [c] {
    c->Edit();
    c->Cancel();
  });
}
