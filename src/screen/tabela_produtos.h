// The table view of the products: a read-only grid over the product dataset with every second record
// shaded, a search by typed description, and two ways out.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>

class TDataSource;
class TDBGrid;
class TPainelComponentes;

class TTabelaProdutos : public QFrame {
 public:
  explicit TTabelaProdutos(TPainelComponentes& painel);

  QLabel* Panel4;
  TDBGrid* GradeComponentes;
  QPushButton* BitBtn2;
  QLabel* Label39;  // the typed-search text, under BitBtn2 and so never seen

  void Vincular(TDataSource& componentes);

  void botgradecompClick();
  void BitBtn2Click();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  bool GradeComponentesKeyDown(int tecla, const QString& texto);

  TPainelComponentes& painel_;
};
