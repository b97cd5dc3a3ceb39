// Layout of the product panel at the positions of the suite's screen (pixels at 96 dots per inch).
#include "painel_componentes.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

#include "comandos_registro.h"
#include "controle_ativo.h"
#include "cores.h"
#include "guarda_caixas.h"
#include "pesquisa_componentes.h"
#include "tabela_produtos.h"
#include "teclas_retidas.h"
#include "vinculo_campo.h"
#include "data/conjuntos/gravacao_em_segundo_plano.h"
#include "data/dm.h"
#include "comum/estado_sessao.h"
#include "comum/mensagens.h"

namespace {

QFont Fonte(int pixels, bool negrito) { return FonteTela(QStringLiteral("MS Sans Serif"), pixels, negrito); }

// Labels size themselves to their caption, so a substituted font never cuts one short.
QLabel* Rotulo(QWidget* pai, const QString& texto, int x, int y, int largura, int altura) {
  auto* rotulo = new QLabel(texto, pai);
  rotulo->setGeometry(x, y, largura, altura);
  rotulo->setFont(Fonte(13, true));
  Colorir(rotulo, QPalette::WindowText, QColor(0, 0, 128));
  rotulo->adjustSize();
  return rotulo;
}

template <typename Caixa>
Caixa* NovaCaixa(QWidget* pai, int x, int y, int largura, int altura) {
  auto* caixa = new Caixa(pai);
  caixa->setGeometry(x, y, largura, altura);
  caixa->setFont(Fonte(13, true));
  return caixa;
}

QPushButton* Botao(QWidget* pai, const QString& texto, int x, int y, int largura, int altura, const QFont& fonte,
                   const QColor& cor) {
  auto* botao = new QPushButton(texto, pai);
  botao->setGeometry(x, y, largura, altura);
  botao->setFont(fonte);
  botao->setFocusPolicy(Qt::NoFocus);
  // The panel resolves Alt+letter itself, by its control order, where Qt would refuse a shared letter.
  botao->setShortcut(QKeySequence());
  Colorir(botao, QPalette::ButtonText, cor);
  return botao;
}

}  // namespace

TPainelComponentes::TPainelComponentes(QWidget* pai)
    : QFrame(pai), teclas_(new TeclasRetidas(this)), controle_(new ControleAtivo(this, *teclas_)) {
  setObjectName(QStringLiteral("PainelComponentes"));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  MontarRotulos();
  MontarCaixas();
  MontarBarraDeComandos();
}

void TPainelComponentes::MontarRotulos() {
  Label55 = Rotulo(this, QStringLiteral("Código de Barras"), 16, 76, 123, 16);
  Label110 = Rotulo(this, QStringLiteral("Código Interno"), 16, 126, 102, 16);
  Label2 = Rotulo(this, QStringLiteral("Descrição do Produto"), 15, 176, 152, 16);
  Label4 = Rotulo(this, QStringLiteral("Unidade Estoque"), 16, 226, 121, 16);
  Label10 = Rotulo(this, QStringLiteral("Estoq. Mínimo"), 16, 285, 98, 16);
  Label357 = Rotulo(this, QStringLiteral("Estoq. Máximo"), 16, 342, 102, 16);
  Label143 = Rotulo(this, QStringLiteral("Custo Unit. R$"), 17, 401, 98, 16);
  LabelPendentes = Rotulo(this, QString(), 16, 468, 721, 16);
  Colorir(LabelPendentes, QPalette::WindowText, QColor(255, 0, 0));
  LabelPendentes->hide();
}

void TPainelComponentes::MostrarPendentes(int quantidade) {
  LabelPendentes->setText(QStringLiteral("%1 alteração(ões) não gravada(s) no servidor: serão gravadas assim que ele "
                                         "responder.").arg(quantidade));
  LabelPendentes->adjustSize();
  LabelPendentes->setVisible(quantidade > 0);
}

void TPainelComponentes::MontarCaixas() {
  dbedtDCB = NovaCaixa<QLineEdit>(this, 16, 94, 330, 24);
  dbedtDCB->setToolTip(QStringLiteral("Registro MS"));
  DBEdit50 = NovaCaixa<QLineEdit>(this, 15, 144, 331, 24);
  DBEdit50->setToolTip(QStringLiteral("Este campo será preenchido automaticamente pelo sistema"));
  DBEdit1 = NovaCaixa<QLineEdit>(this, 16, 194, 721, 24);
  DBCBUnid = NovaCaixa<QComboBox>(this, 16, 246, 157, 24);
  DBCBUnid->setEditable(true);
  DBEdit25 = NovaCaixa<QLineEdit>(this, 16, 303, 176, 24);
  DBEdit90 = NovaCaixa<QLineEdit>(this, 16, 360, 171, 24);
  DBEdit2 = NovaCaixa<QLineEdit>(this, 16, 418, 167, 24);

  const auto caixas = CaixasProduto();
  const char* const nomes[7] = {"dbedtDCB", "DBEdit50", "DBEdit1", "DBCBUnid", "DBEdit25", "DBEdit90", "DBEdit2"};
  for (int i = 0; i < 7; ++i) {
    caixas[i]->setObjectName(QLatin1String(nomes[i]));
    caixas[i]->installEventFilter(this);
    controle_->Observar(caixas[i]);
    if (i > 0) QWidget::setTabOrder(caixas[i - 1], caixas[i]);
  }
  DBCBUnid->lineEdit()->installEventFilter(this);
  controle_->AoSair = [this](QWidget* caixa) { AoSair(caixa); };
  controle_->AoEntrar = [this](QWidget* caixa) { AoEntrar(caixa); };
}

void TPainelComponentes::MontarBarraDeComandos() {
  const QFont fonteBotao = Fonte(13, true);
  const QFont fonteJanela = Fonte(11, false);
  const QColor azul(0, 0, 128);
  const QColor vermelho(255, 0, 0);
  const QColor textoJanela = palette().color(QPalette::WindowText);
  // Created in the panel's stacking order: the navigator bar is drawn over the four small buttons.
  BotApagarComp = Botao(this, QStringLiteral("&Apagar Registro"), 496, 12, 157, 48, fonteBotao, azul);
  BotPesqcomp = Botao(this, QStringLiteral("Pes&quisar"), 366, 12, 123, 48, fonteBotao, vermelho);
  BotCancela = Botao(this, QStringLiteral("&cancela"), 150, 23, 43, 19, fonteJanela, textoJanela);
  BotSalva = Botao(this, QStringLiteral("&salva"), 116, 23, 33, 19, fonteJanela, textoJanela);
  BotInclui = Botao(this, QStringLiteral("&+inclui"), 83, 23, 33, 19, fonteJanela, textoJanela);
  BotAlterar = Botao(this, QStringLiteral("&altera"), 48, 23, 34, 19, fonteJanela, textoJanela);
  DBNavigator1 = new TDBNavigator(this);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->setGeometry(16, 12, 225, 48);
  botgradecomp = Botao(this, QStringLiteral("&Tabela"), 245, 12, 116, 48, fonteBotao, azul);
  BotFecharComp = Botao(this, QStringLiteral("&Sair"), 660, 12, 98, 48, fonteBotao, vermelho);
  Painel_Pesquisa = new TPainelPesquisa(this);
  PainelPesqComp = new TPainelPesqComp(this);
  pnlTabProdutos = new TTabelaProdutos(*this);
  NomeComponente = Painel_Pesquisa->NomeComponente;
  Pesquisa = new TPesquisaComponentes(*this, *Painel_Pesquisa, *PainelPesqComp);
  connect(BotPesqcomp, &QPushButton::clicked, Pesquisa, &TPesquisaComponentes::BotPesqcompClick);
  connect(botgradecomp, &QPushButton::clicked, pnlTabProdutos, &TTabelaProdutos::botgradecompClick);
  const char* const nomes[8] = {"BotFecharComp", "botgradecomp", "BotPesqcomp", "BotAlterar",
                                "BotInclui",     "BotSalva",     "BotCancela",  "BotApagarComp"};
  const auto botoes = BotoesComando();
  for (int i = 0; i < 8; ++i) botoes[i]->setObjectName(QLatin1String(nomes[i]));
}

std::array<QWidget*, 7> TPainelComponentes::CaixasProduto() const {
  return {dbedtDCB, DBEdit50, DBEdit1, DBCBUnid, DBEdit25, DBEdit90, DBEdit2};
}

std::array<QPushButton*, 8> TPainelComponentes::BotoesComando() const {
  return {BotFecharComp, botgradecomp, BotPesqcomp, BotAlterar, BotInclui, BotSalva, BotCancela, BotApagarComp};
}

void TPainelComponentes::DesabilitarBotoes() {
  for (QPushButton* botao : BotoesComando()) botao->setEnabled(false);
}

void TPainelComponentes::HabilitarBotoes() {
  for (QPushButton* botao : BotoesComando()) botao->setEnabled(true);
}

void TPainelComponentes::TravarCampos() {
  DBEdit50->setEnabled(true);
  for (QWidget* caixa : {static_cast<QWidget*>(DBEdit1), static_cast<QWidget*>(DBEdit2),
                         static_cast<QWidget*>(DBEdit25), static_cast<QWidget*>(DBEdit90),
                         static_cast<QWidget*>(DBCBUnid), static_cast<QWidget*>(dbedtDCB),
                         static_cast<QWidget*>(NomeComponente)})
    Desabilitar(caixa);
}

bool TPainelComponentes::TabelaVisivel() const { return pnlTabProdutos->isVisible(); }

void TPainelComponentes::DesabilitarCodigo() { Desabilitar(DBEdit50); }

// A disabled box that held the focus leaves it to the window itself, as the suite's screens do;
// Qt would hand it on to the next control and run that control's rules.
void TPainelComponentes::Desabilitar(QWidget* caixa) {
  controle_->Liberar(caixa);
  caixa->setEnabled(false);
}

void TPainelComponentes::LiberarCampos() {
  for (QWidget* caixa : CaixasProduto()) caixa->setEnabled(true);
  NomeComponente->setEnabled(true);
}

void TPainelComponentes::PintarCaixasNormais() {
  for (QWidget* caixa : CaixasProduto()) PintarCaixa(caixa, EstadoSessao.CorCampoNormal);
}

// A box has the focus colour exactly while it is the window's active control.
void TPainelComponentes::PintarCores() {
  for (QWidget* caixa : CaixasProduto())
    PintarCaixa(caixa, caixa == controle_->Atual() ? EstadoSessao.CorCampoFoco : EstadoSessao.CorCampoNormal);
}

void TPainelComponentes::VincularCampos(TDataSource& fonte, TDataSource& nomes) {
  if (vinculado_) return;
  vinculado_ = true;
  fonte_ = &fonte;
  vinculos_[dbedtDCB] = new VinculoDeCampo(dbedtDCB, fonte, QStringLiteral("DCB"));
  vinculos_[DBEdit50] = new VinculoDeCampo(DBEdit50, fonte, QStringLiteral("CODIGO"));
  vinculos_[DBEdit1] = new VinculoDeCampo(DBEdit1, fonte, QStringLiteral("COMPONENTE"));
  vinculos_[DBCBUnid] = new VinculoDeCampo(DBCBUnid, fonte, QStringLiteral("UNID"));
  vinculos_[DBEdit25] = new VinculoDeCampo(DBEdit25, fonte, QStringLiteral("ESTOQUECRITICO"));
  vinculos_[DBEdit90] = new VinculoDeCampo(DBEdit90, fonte, QStringLiteral("ESTOQUEMAXIMO"));
  vinculos_[DBEdit2] = new VinculoDeCampo(DBEdit2, fonte, QStringLiteral("CUSTOUNITR"));
  // Installed after the bindings, so that a refused change never starts an edit.
  auto* guarda = new GuardaDeCaixas(
      this, [this](QWidget* caixa) { return CaixaAlteravel(caixa); },
      [this](QWidget* caixa, const QKeyEvent* tecla) { return vinculos_.at(caixa)->AlteraOTexto(tecla); });
  for (QWidget* caixa : CaixasProduto()) guarda->Guardar(caixa);
  auto* pendentes = new GravacaoEmSegundoPlano(*fonte.DataSet, this);
  pendentes->PodeGravar = [] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); };
  connect(pendentes, &GravacaoEmSegundoPlano::PendentesMudaram, this, &TPainelComponentes::MostrarPendentes);
  DBNavigator1->DefinirFonte(fonte);
  LigarComandosDeRegistro(*this, *fonte.DataSet);
  pnlTabProdutos->Vincular(fonte);
  Pesquisa->Vincular(nomes);
}

// The code box hands the focus on as soon as it gets it, and so does the cost box for a user without
// the cost right: the user never writes into either. A disabled or read-only box is locked.
bool TPainelComponentes::CaixaAlteravel(QWidget* caixa) const {
  if (caixa == DBEdit50) return false;
  if (caixa == DBEdit2 && !EstadoSessao.AcessoCusto) return false;
  const auto* combo = qobject_cast<const QComboBox*>(caixa);
  const QLineEdit* edicao = combo ? combo->lineEdit() : qobject_cast<const QLineEdit*>(caixa);
  return caixa->isEnabled() && caixa->isVisible() && !(edicao && edicao->isReadOnly());
}

bool TPainelComponentes::AcionarAtalho(QChar letra) {
  // The panel's control order, which decides which button takes a letter that two captions share;
  // the table view's close button comes with its panel, last.
  const QPushButton* const ordem[] = {BotApagarComp, BotPesqcomp,  BotCancela,    BotSalva, BotInclui,
                                      BotAlterar,    botgradecomp, BotFecharComp, pnlTabProdutos->BitBtn2};
  for (const QPushButton* botao : ordem) {
    const qsizetype marca = botao->text().indexOf(QLatin1Char('&'));
    if (marca < 0 || marca + 1 >= botao->text().size()) continue;
    if (botao->text().at(marca + 1).toLower() != letra.toLower()) continue;
    if (!botao->isEnabled() || !botao->isVisibleTo(window())) continue;
    const_cast<QPushButton*>(botao)->click();
    return true;
  }
  return false;
}

// Enter as next box: exactly what Tab does in the box that has the focus.
void TPainelComponentes::ProximaCaixa() {
  QWidget* foco = QApplication::focusWidget();
  if (!foco) return;
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(foco, &tab);
}

void TPainelComponentes::MoverFocoDepois(QWidget* caixa) { controle_->MoverPara(caixa); }

bool TPainelComponentes::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress || vinculos_.empty()) return false;
  QWidget* caixa = qobject_cast<QWidget*>(objeto);
  if (caixa && caixa == DBCBUnid->lineEdit()) caixa = DBCBUnid;
  if (!caixa) return false;
  return AoTeclar(caixa, static_cast<QKeyEvent*>(evento));
}

// Leaving writes what was typed before the box's own rule runs; a refused value keeps the focus in
// the box and its rule does not run.
void TPainelComponentes::AoSair(QWidget* caixa) {
  if (!vinculos_.empty() && !vinculos_.at(caixa)->Sair()) {
    MoverFocoDepois(caixa);
  } else if (caixa == dbedtDCB) {
    dbedtDCBExit();
  } else if (caixa == DBEdit1) {
    DBEdit1Exit();
  } else if (caixa == DBCBUnid) {
    DBCBUnidExit();
  } else if (caixa == DBEdit2) {
    DBEdit2Exit();
  }
  PintarCores();
}

void TPainelComponentes::AoEntrar(QWidget* caixa) {
  if (!vinculos_.empty()) vinculos_.at(caixa)->Entrar();
  PintarCores();
  if (caixa == DBEdit50) return DBEdit50Enter();
  if (caixa == DBEdit1) return DBEdit1Enter();
  if (caixa == DBEdit2) return DBEdit2Enter();
}

bool TPainelComponentes::AoTeclar(QWidget* caixa, QKeyEvent* evento) {
  const int tecla = evento->key();
  const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
  if (caixa == dbedtDCB && dbedtDCBKeyDown(tecla)) return true;
  if (caixa == DBEdit1 && DBEdit1KeyPress(evento)) return true;
  if (caixa == dbedtDCB) return false;
  if (enter) {
    ProximaCaixa();
    return true;
  }
  if (tecla == Qt::Key_Escape) {
    // Esc that no cancel button took restores the field's stored value.
    vinculos_.at(caixa)->Restaurar();
    return true;
  }
  return false;
}

// The wait runs on a timer, so the screen goes on drawing meanwhile; the keys typed during it are
// held and reach the bar-code box once it has the focus, its generated text selected so that
// typing replaces it.
void TPainelComponentes::PrepararCodigoDeBarras(int esperaMs) {
  dbedtDCB->setEnabled(true);
  dbedtDCB->setReadOnly(false);
  teclas_->Reter();
  QTimer::singleShot(esperaMs, this, [this] {
    if (dbedtDCB->isEnabled() && dbedtDCB->isVisible()) {
      dbedtDCB->setFocus(Qt::OtherFocusReason);
      controle_->Sincronizar();
      dbedtDCB->selectAll();
    }
    teclas_->Entregar();
  });
}

void TPainelComponentes::Mostrar(const QString& texto, TipoMensagem tipo) { MostrarMensagem(texto, tipo); }

bool TPainelComponentes::PerguntarSimNao(const QString& pergunta) { return ::PerguntarSimNao(pergunta); }
