// What the product record rules need of the product screen: the four screen-state operations, the
// few boxes the rules read, move or unlock, and its messages and questions. The screen implements it.
#pragma once

#include <QString>

#include "comum/interlocutor.h"

class TelaProdutos : public Interlocutor {
 public:
  virtual ~TelaProdutos() = default;

  virtual void DesabilitarBotoes() = 0;
  virtual void HabilitarBotoes() = 0;
  virtual void TravarCampos() = 0;
  virtual void LiberarCampos() = 0;

  virtual bool PainelVisivel() const = 0;
  virtual bool TabelaVisivel() const = 0;

  // The code box: its shown text, its read-only state and its table-view marker.
  virtual QString TextoCodigo() const = 0;
  virtual void CodigoSomenteLeitura() = 0;
  virtual int MarcaTabela() const = 0;
  virtual void DefinirMarcaTabela(int marca) = 0;

  // The description box: its text (what the next post compares), writable when it can be used.
  virtual QString TextoDescricao() const = 0;
  virtual void DefinirTextoDescricao(const QString& texto) = 0;
  virtual void DescricaoGravavel() = 0;
  // Moves the focus to the description box; `habilitar` enables it first when it cannot take it.
  virtual void FocarDescricao(bool habilitar) = 0;

  // The bar-code box made usable, and given the focus a moment later when it can take it.
  virtual void PrepararCodigoDeBarras(int esperaMs) = 0;
};
