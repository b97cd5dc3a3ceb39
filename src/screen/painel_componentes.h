// The product panel: the seven product boxes, the navigator bar and the command buttons, and the
// pop-up panels that lie on it (search, nearest matches, table view).
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <functional>
#include <map>

#include "data/regras/tela_produtos.h"
#include "navegador.h"

class QKeyEvent;

class ControleAtivo;
class TDataSource;
class TeclasRetidas;
class TPainelPesqComp;
class TPainelPesquisa;
class TPesquisaComponentes;
class TTabelaProdutos;
class VinculoDeCampo;

class TPainelComponentes : public QFrame, public TelaProdutos {
  Q_OBJECT
 public:
  explicit TPainelComponentes(QWidget* pai);

  QLabel* Label55;
  QLabel* Label110;
  QLabel* Label2;
  QLabel* Label4;
  QLabel* Label10;
  QLabel* Label357;
  QLabel* Label143;
  // Shown while changes the server did not receive are pending on this computer.
  QLabel* LabelPendentes;

  QLineEdit* dbedtDCB;
  QLineEdit* DBEdit50;
  QLineEdit* DBEdit1;
  QComboBox* DBCBUnid;
  QLineEdit* DBEdit25;
  QLineEdit* DBEdit90;
  QLineEdit* DBEdit2;

  TDBNavigator* DBNavigator1;
  QPushButton* botgradecomp;
  QPushButton* BotPesqcomp;
  QPushButton* BotApagarComp;
  QPushButton* BotFecharComp;
  QPushButton* BotAlterar;
  QPushButton* BotInclui;
  QPushButton* BotSalva;
  QPushButton* BotCancela;

  // The pop-up panels, in the panel's control order after the boxes and buttons; hidden at start.
  TPainelPesquisa* Painel_Pesquisa;
  TPainelPesqComp* PainelPesqComp;
  TTabelaProdutos* pnlTabProdutos;
  TPesquisaComponentes* Pesquisa;
  // The search box of Painel_Pesquisa, which the screen-state operations lock and free with the boxes.
  QLineEdit* NomeComponente;

  // The window's cancel role (the button Esc presses, none when null): the table view takes it
  // away and gives it back.
  std::function<void(QPushButton*)> AtribuirPapelCancelar = [](QPushButton*) {};

  // The seven product boxes, in tab order.
  std::array<QWidget*, 7> CaixasProduto() const;
  // The eight command buttons that are enabled and disabled together.
  std::array<QPushButton*, 8> BotoesComando() const;

  void DesabilitarBotoes() override;
  void HabilitarBotoes() override;
  void TravarCampos() override;
  void LiberarCampos() override;

  // What the record rules read and move on the screen.
  bool PainelVisivel() const override { return isVisible(); }
  bool TabelaVisivel() const override;
  QString TextoCodigo() const override { return DBEdit50->text(); }
  void CodigoSomenteLeitura() override { DBEdit50->setReadOnly(true); }
  int MarcaTabela() const override { return marcaTabela_; }
  void DefinirMarcaTabela(int marca) override { marcaTabela_ = marca; }
  QString TextoDescricao() const override { return DBEdit1->text(); }
  void DefinirTextoDescricao(const QString& texto) override { DBEdit1->setText(texto); }
  void DescricaoGravavel() override;
  void FocarDescricao(bool habilitar) override;
  void PrepararCodigoDeBarras(int esperaMs) override;
  void Mostrar(const QString& texto, TipoMensagem tipo) override;
  bool PerguntarSimNao(const QString& pergunta) override;

  // Paints every product box in the colour a box without the focus has.
  void PintarCaixasNormais();

  // Binds the seven boxes, the navigator bar, the command buttons and the table view to the product
  // data source, and the nearest-matches list to the name list's (once).
  void VincularCampos(TDataSource& fonte, TDataSource& nomes);
  // Disables the code box too (the table view leaves all seven boxes disabled).
  void DesabilitarCodigo();
  bool CamposVinculados() const { return vinculado_; }
  // Whether the user may change the box now, by any means.
  bool CaixaAlteravel(QWidget* caixa) const;

  // The deletion-code box of the deletion panel, when the window has one.
  QLineEdit* Edit1 = nullptr;

  // Presses the first enabled button, in the panel's control order, whose caption marks the
  // letter with "&"; false when none does.
  bool AcionarAtalho(QChar letra);

  // The number the code of a product started without bar code nor code takes.
  static int ProximoCodigoSuprimento();
  // The first number after `ultimo` that no product has as its code, as text.
  static QString CodigoLivre(int ultimo);

  // Box rules, named after the box and the event.
  void dbedtDCBExit();
  bool dbedtDCBKeyDown(int tecla);
  void DBEdit50Enter();
  void DBEdit1Enter();
  void DBEdit1Exit();
  bool DBEdit1KeyPress(QKeyEvent* evento);
  void DBCBUnidExit();
  void DBEdit2Enter();
  void DBEdit2Exit();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void MontarRotulos();
  void MontarCaixas();
  void MontarBarraDeComandos();

  void ProximaCaixa();
  // A focus move asked by a rule: it lands once the current event has ended.
  void MoverFocoDepois(QWidget* caixa);
  // Disables a box without handing the focus on to the next control.
  void Desabilitar(QWidget* caixa);
  void PintarCores();
  void AoEntrar(QWidget* caixa);
  void AoSair(QWidget* caixa);
  bool AoTeclar(QWidget* caixa, QKeyEvent* evento);

  void MostrarPendentes(int quantidade);

  bool vinculado_ = false;
  int marcaTabela_ = 0;  // the code box's integer marker: 1 after a key pressed in the table view
  TDataSource* fonte_ = nullptr;
  std::map<QWidget*, VinculoDeCampo*> vinculos_;
  TeclasRetidas* teclas_;
  ControleAtivo* controle_;
};
