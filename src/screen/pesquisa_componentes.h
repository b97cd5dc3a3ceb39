// The search: a code or a description typed in Painel_Pesquisa makes that product current, and a
// description without an exact match opens its nearest matches in PainelPesqComp.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TDataSource;
class TDBGrid;
class TPainelComponentes;

class TPainelPesquisa : public QFrame {
 public:
  explicit TPainelPesquisa(QWidget* pai);
  QLabel* Panel11;
  QLabel* Label47;
  QLineEdit* NomeComponente;
};

class TPainelPesqComp : public QFrame {
 public:
  explicit TPainelPesqComp(QWidget* pai);
  QLabel* Panel35;
  TDBGrid* GradeCompNomes;
  QLabel* Label173;
  QPushButton* AceitaComp;
  QPushButton* AbandonaPesqComp;
};

// The search's rules over the product panel and the data module's datasets.
class TPesquisaComponentes : public QObject {
 public:
  TPesquisaComponentes(TPainelComponentes& painel, TPainelPesquisa& pesquisa, TPainelPesqComp& opcoes);

  // The name list's grid shows the data source of the data module's name list.
  void Vincular(TDataSource& nomes);

  void BotPesqcompClick();
  void BuscarPorCodigo();
  void BuscarPorNome();
  void MostrarOpcoesProximas();
  void AceitaCompClick();
  void AbandonaPesqCompClick();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  bool NomeComponenteKeyPress(int tecla);
  void VoltarAoBotaoDePesquisa();

  TPainelComponentes& painel_;
  TPainelPesquisa& pesquisa_;
  TPainelPesqComp& opcoes_;
};
