// The product record rules: codes and defaults of new products, the description question, the
// stock upkeep and the writing of every change to the server, hung on the product dataset's events;
// and the two rules of the manual dataset.
#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "data/firebird/valor_campo.h"

#include "tela_produtos.h"

class EDatabaseError;
class TDM;
class TClientDataSet;

class TRegrasComponentes {
 public:
  // The rules of `dm`'s product and manual datasets, calling back into `tela`; `argumentos` is the
  // number of command-line arguments the program was started with.
  TRegrasComponentes(TDM& dm, TelaProdutos& tela, int argumentos);

  // Hangs the rules on the datasets' events.
  void Instalar();

  // The product dataset was opened on one product's code (the command line's one-product mode).
  bool TelaDeUmProduto = false;

  void ComponentesBeforeInsert(TClientDataSet& ds);
  void ComponentesAfterInsert(TClientDataSet& ds);
  void ComponentesBeforeEdit(TClientDataSet& ds);
  void ComponentesBeforePost(TClientDataSet& ds);
  void ComponentesAfterPost(TClientDataSet& ds);
  void ComponentesAfterCancel(TClientDataSet& ds);
  void ComponentesBeforeDelete(TClientDataSet& ds);
  void ComponentesAfterDelete(TClientDataSet& ds);
  void ComponentesAfterScroll(TClientDataSet& ds);
  void TutorialAfterPost(TClientDataSet& ds);
  void TutorialAfterDelete(TClientDataSet& ds);

  // The number part of the greatest product code of the suite; sets PrefixoCodigo. Raises
  // EConvertError when the greatest code holds no number (an empty table included).
  int LerUltimoCodigo();
  // The number past which a new code goes: the server's greatest, or a greater one held by a new
  // product of this workstation that the server has not received yet.
  int UltimoCodigoEmUso();

  // The server refused a new product's row because another workstation took its code meanwhile:
  // the row takes the next free code (and its bar code, when it was the code) to be written again.
  bool TrocarCodigoEmUso(TClientDataSet& ds, const EDatabaseError& falha, std::vector<ValorCampo>& valores);

  // Stock lots.
  void AtualizarQdeEstoque();
  void RecarregarLotes();
  void CriarLoteInicial(bool incerto);
  // An owed initial lot follows its product to the code it now has.
  void SeguirCodigoDoLote(const QString& antigo, const QString& novo);
  void RemoverLotes();
  QString AcharLab(const QString& cnpj);

  // The code a new product gets: six digits, or the prefix and four digits.
  static QString NovoCodigo(const QString& prefixo, int numero);
  // Today plus 120 months, the day clamped to the month's length.
  static QDate ValidadeInicial(const QDate& hoje);

 private:
  TDM& dm_;
  TelaProdutos& tela_;
  int argumentos_;
  // True while the automatic post of a cursor move runs: its failures are swallowed in silence.
  bool postAutomatico_ = false;
  // The code of the new product being inserted, whose initial lot is owed once it is posted.
  QString produtoNovo_;
  // The products whose initial lot is still to be made, by code, each made at its own product's
  // next save: a pending lot belongs to its product, and starting another product forgets none.
  // One entry per product: two products may hold one code for a while, until one is re-assigned.
  // True when the lot's insert was sent in a commit whose answer was lost: it may be there already.
  std::multimap<QString, bool> lotesDevidos_;
  // Codes replaced while the changes were applied (taken, given), to be told once they are written.
  std::vector<std::pair<QString, QString>> codigosTrocados_;
};
