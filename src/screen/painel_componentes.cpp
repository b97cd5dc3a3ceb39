// Layout of the product panel at the positions of the suite's screen (pixels at 96 dots per inch).
#include "painel_componentes.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

#include "cores.h"
#include "vinculo_campo.h"
#include "data/dm.h"
#include "data/texto_normal.h"
#include "shell/estado_sessao.h"
#include "shell/mensagens.h"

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

TDBNavigator::TDBNavigator(QWidget* pai) : QWidget(pai) {
  static const char* const kDicas[9] = {"Primeiro", "Anterior", "Próximo", "Último", "Incluir",
                                        "Alterar",  "Gravar",   "Cancelar", "Atualizar"};
  static const char* const kSimbolos[9] = {"|◀", "◀", "▶", "▶|", "+", "▲", "✔", "✖", "↻"};
  for (int i = 0; i < 9; ++i) {
    Botoes[i] = new QToolButton(this);
    Botoes[i]->setText(QString::fromUtf8(kSimbolos[i]));
    Botoes[i]->setToolTip(QString::fromUtf8(kDicas[i]));
    Botoes[i]->setGeometry(i * 25, 0, 25, 48);
    Botoes[i]->setFocusPolicy(Qt::NoFocus);
  }
}

TPainelComponentes::TPainelComponentes(QWidget* pai) : QFrame(pai) {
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
    if (i > 0) QWidget::setTabOrder(caixas[i - 1], caixas[i]);
  }
  DBCBUnid->lineEdit()->installEventFilter(this);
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
  pnlTabProdutos = new QFrame(this);
  pnlTabProdutos->setObjectName(QStringLiteral("pnlTabProdutos"));
  pnlTabProdutos->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnlTabProdutos->setGeometry(8, 64, 760, 400);
  pnlTabProdutos->hide();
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
                         static_cast<QWidget*>(DBCBUnid), static_cast<QWidget*>(dbedtDCB)})
    caixa->setEnabled(false);
}

void TPainelComponentes::LiberarCampos() {
  for (QWidget* caixa : CaixasProduto()) caixa->setEnabled(true);
}

void TPainelComponentes::PintarCaixasNormais() {
  for (QWidget* caixa : CaixasProduto()) PintarCaixa(caixa, EstadoSessao.CorCampoNormal);
}

void TPainelComponentes::VincularCampos(TDataSource& fonte) {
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

  TClientDataSet& ds = *fonte.DataSet;
  const std::array<std::function<void()>, 9> acoes = {
      [&ds] { ds.First(); },  [&ds] { ds.Prior(); }, [&ds] { ds.Next(); },
      [&ds] { ds.Last(); },   [&ds] { ds.Append(); }, [&ds] { ds.Edit(); },
      [&ds] { ds.Post(); },   [&ds] { ds.Cancel(); }, [&ds] { ds.Refresh(); }};
  for (int i = 0; i < 9; ++i) connect(DBNavigator1->Botoes[i], &QToolButton::clicked, this, acoes[i]);
  connect(&fonte, &TDataSource::DadosMudaram, this, &TPainelComponentes::AtualizarNavegador);
  connect(&fonte, &TDataSource::EstadoMudou, this, &TPainelComponentes::AtualizarNavegador);
  AtualizarNavegador();
}

// Each navigator button is available only when its operation makes sense in the dataset's state.
void TPainelComponentes::AtualizarNavegador() {
  const TClientDataSet& ds = *fonte_->DataSet;
  const bool ativo = ds.Active();
  const bool navegando = ativo && ds.State() == EstadoDataSet::Navegacao;
  const bool editando = ativo && !navegando;
  const bool vazio = !ativo || ds.IsEmpty();
  const bool inicio = vazio || (navegando && ds.RecNo() <= 1);
  const bool fim = vazio || (navegando && ds.RecNo() >= ds.RecordCount());
  const bool disponivel[9] = {!inicio, !inicio, !fim, !fim, navegando, navegando && !vazio, editando, editando, navegando};
  for (int i = 0; i < 9; ++i) DBNavigator1->Botoes[i]->setEnabled(disponivel[i]);
}

bool TPainelComponentes::AcionarAtalho(QChar letra) {
  // The panel's control order, which decides which button takes a letter that two captions share.
  const QPushButton* const ordem[] = {BotApagarComp, BotPesqcomp, BotCancela, BotSalva,
                                      BotInclui,     BotAlterar,  botgradecomp, BotFecharComp};
  for (const QPushButton* botao : ordem) {
    const qsizetype marca = botao->text().indexOf(QLatin1Char('&'));
    if (marca < 0 || marca + 1 >= botao->text().size()) continue;
    if (botao->text().at(marca + 1).toLower() != letra.toLower()) continue;
    if (!botao->isEnabled()) continue;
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

// Focus moves asked by a rule wait until the focus change under way has ended.
void TPainelComponentes::MoverFocoDepois(QWidget* caixa) {
  QTimer::singleShot(0, caixa, [caixa] { caixa->setFocus(Qt::OtherFocusReason); });
}

bool TPainelComponentes::eventFilter(QObject* objeto, QEvent* evento) {
  QWidget* caixa = qobject_cast<QWidget*>(objeto);
  if (caixa && caixa == DBCBUnid->lineEdit()) caixa = DBCBUnid;
  if (!caixa || vinculos_.empty()) return false;
  switch (evento->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      // Window activation (a message box, another program) is not a move between boxes.
      const Qt::FocusReason razao = static_cast<QFocusEvent*>(evento)->reason();
      if (razao == Qt::ActiveWindowFocusReason || razao == Qt::PopupFocusReason) return false;
      if (objeto == DBCBUnid->lineEdit()) return false;  // the combo box itself carries the focus
      if (evento->type() == QEvent::FocusIn)
        AoEntrar(caixa);
      else
        AoSair(caixa);
      return false;
    }
    case QEvent::KeyPress:
      return AoTeclar(caixa, static_cast<QKeyEvent*>(evento));
    default:
      return false;
  }
}

void TPainelComponentes::AoEntrar(QWidget* caixa) {
  if (caixa == DBEdit50) return DBEdit50Enter();
  if (caixa == DBEdit1) return DBEdit1Enter();
  if (caixa == DBEdit2) return DBEdit2Enter();
  PintarCaixa(caixa, EstadoSessao.CorCampoFoco);
}

void TPainelComponentes::AoSair(QWidget* caixa) {
  if (caixa == dbedtDCB) return dbedtDCBExit();
  if (caixa == DBEdit1) return DBEdit1Exit();
  if (caixa == DBCBUnid) return DBCBUnidExit();
  if (caixa == DBEdit2) return DBEdit2Exit();
  PintarCaixa(caixa, EstadoSessao.CorCampoNormal);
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

bool TPainelComponentes::dbedtDCBKeyDown(int tecla) {
  const bool codigoExclusao = Edit1 && !Edit1->text().isEmpty();
  if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
    if (!codigoExclusao) LiberarCampos();
    if (DBEdit1->isEnabled() || !codigoExclusao) {
      ProximaCaixa();
      return true;
    }
    MostrarMensagem(QStringLiteral("Para alterar os dados deste registro, primeiro\r"
                                   "dê um clique no sexto botão do Navegador para\r"
                                   "colocar o arquivo em modo de edição."));
    return false;
  }
  if (tecla != Qt::Key_Escape) return false;
  if (DBEdit1->text().isEmpty() && DBEdit50->text().isEmpty()) {
    const bool cancelar = PerguntarSimNao(QStringLiteral("Os campos \"Código\" e \"Descrição\" estão em branco,\r"
                                                         "Deseja cancelar esse registro?"));
    if (cancelar) {
      DM->Componentes.Edit();
      DM->Componentes.Delete();
    } else {
      MoverFocoDepois(dbedtDCB);
    }
  }
  return true;
}

void TPainelComponentes::dbedtDCBExit() {
  PintarCaixa(dbedtDCB, EstadoSessao.CorCampoNormal);
  EstadoSessao.PularChecagemUnidade = false;
  TClientDataSet& c = DM->Componentes;
  if (!c.Active() || (c.IsEmpty() && c.State() != EstadoDataSet::Insercao)) return;
  if (!dbedtDCB->text().isEmpty() && DBEdit50->text().isEmpty()) {
    c.Edit();
    c.FieldByName(QStringLiteral("DCB")).SetString(dbedtDCB->text());
    c.FieldByName(QStringLiteral("CODIGO")).SetString(dbedtDCB->text());
    return;
  }
  if (DBEdit50->text().isEmpty()) {
    c.Edit();
    c.FieldByName(QStringLiteral("CODIGO")).SetString(CodigoLivre(ProximoCodigoSuprimento()));
  }
}

// The first number after `ultimo` that no product of the suite has as its code.
QString TPainelComponentes::CodigoLivre(int ultimo) {
  TSQLQuery& consulta = DM->SQLQuery1;
  consulta.SQL = QStringLiteral("select count(*) as EXISTE from COMPONEN where CODIGO = ?");
  for (int numero = ultimo + 1;; ++numero) {
    const QString codigo = QString::number(numero);
    consulta.Open({ValorCampo(codigo)});
    const bool emUso = ValorComoTexto(consulta.Coluna(QStringLiteral("EXISTE"))) != QLatin1String("0");
    consulta.Close();
    if (!emUso) return codigo;
  }
}

int TPainelComponentes::ProximoCodigoSuprimento() {
  TSQLQuery& consulta = DM->SQLQuery1;
  consulta.Close();
  consulta.SQL = QStringLiteral("select Max(CODIGO) as UltCod from Componen where (GRUPO <> 'SUP') and (char_length(CODIGO) < 8)");
  int numero = 0;
  try {
    consulta.Open();
    bool ok = false;
    numero = ValorComoTexto(consulta.Coluna(QStringLiteral("UltCod"))).toInt(&ok);
    if (!ok) numero = 0;
  } catch (const std::exception&) {
    numero = 0;  // the code query failing gives 0, without a message
  }
  consulta.Close();
  return numero;
}

void TPainelComponentes::DBEdit50Enter() {
  PintarCaixa(DBEdit50, EstadoSessao.CorCampoFoco);
  DBEdit1->setEnabled(true);
  MoverFocoDepois(DBEdit1);
}

void TPainelComponentes::DBEdit1Enter() {
  PintarCaixa(DBEdit1, EstadoSessao.CorCampoFoco);
  if (dbedtDCB->text().isEmpty()) {
    MostrarMensagem(QStringLiteral("Favor digitar o Código do Produto"));
    dbedtDCB->setReadOnly(false);
    dbedtDCB->setEnabled(true);
    MoverFocoDepois(dbedtDCB);
    return;
  }
  EstadoSessao.FecharAoSairDescricao = false;
  DM->Componentes.Edit();
  const QString normal = NormalizarNome(DBEdit1->text());
  if (normal != DBEdit1->text()) {
    DBEdit1->setText(normal);
    vinculos_.at(DBEdit1)->MarcarDigitado();
  }
  // Selected once the box's own focus handling has run, which would otherwise move the cursor.
  QTimer::singleShot(0, DBEdit1, [caixa = DBEdit1] { caixa->selectAll(); });
}

void TPainelComponentes::DBEdit1Exit() {
  PintarCaixa(DBEdit1, EstadoSessao.CorCampoNormal);
  if (EstadoSessao.FecharAoSairDescricao) {
    QTimer::singleShot(0, window(), [janela = window()] { janela->close(); });
    return;
  }
  const QString normal = NormalizarNome(DBEdit1->text());
  if (normal == DBEdit1->text()) return;
  DBEdit1->setText(normal);
  vinculos_.at(DBEdit1)->MarcarDigitado();
}

bool TPainelComponentes::DBEdit1KeyPress(QKeyEvent* evento) {
  if (evento->text() == QLatin1String("'")) {
    MostrarMensagem(QStringLiteral("Favor não utilizar apóstrofos na descrição do produto"));
    return true;
  }
  if (evento->key() == Qt::Key_Escape) EstadoSessao.FecharAoSairDescricao = true;
  return false;
}

void TPainelComponentes::DBCBUnidExit() {
  PintarCaixa(DBCBUnid, EstadoSessao.CorCampoNormal);
  if (EstadoSessao.PularChecagemUnidade) {
    EstadoSessao.PularChecagemUnidade = false;
    return;
  }
  const QString unidade = DBCBUnid->currentText().toLower();
  TClientDataSet& unidades = DM->Unidades;
  unidades.Open();
  if (!unidades.Locate(QStringLiteral("UNIDADE"), unidade)) {
    unidades.Close();
    MostrarMensagem(QStringLiteral("Unidade não especificada na Tabela de Unidades."));
    MoverFocoDepois(DBCBUnid);
    return;
  }
  DBCBUnid->setEditText(unidade);
  TClientDataSet& c = DM->Componentes;
  c.Edit();
  vinculos_.at(DBCBUnid)->Restaurar();
  c.FieldByName(QStringLiteral("Unid")).SetString(unidade);
  c.FieldByName(QStringLiteral("Unid_Venda")).SetString(unidade);
  unidades.Close();
  if (DBEdit25->isEnabled() && DBEdit25->isVisible()) MoverFocoDepois(DBEdit25);
  EstadoSessao.PularChecagemUnidade = false;
}

void TPainelComponentes::DBEdit2Enter() {
  if (!EstadoSessao.AcessoCusto) {
    MoverFocoDepois(dbedtDCB);
    return;
  }
  PintarCaixa(DBEdit2, EstadoSessao.CorCampoFoco);
}

void TPainelComponentes::DBEdit2Exit() {
  if (!EstadoSessao.AcessoCusto) {
    MoverFocoDepois(dbedtDCB);
    return;
  }
  PintarCaixa(DBEdit2, EstadoSessao.CorCampoNormal);
  // What was typed is the field's value from here on, as the post would take it.
  vinculos_.at(DBEdit2)->Gravar();
  const DecimalExato custo = DM->Componentes.FieldByName(QStringLiteral("CUSTOUNITR")).AsDecimal();
  if (custo.ComCasas(8).unidades() < 10000) {
    MostrarMensagem(QStringLiteral("Atenção: O campo \"Custo Unitário\" não pode ser menor que R$ 0,0001. Favor Corrigir!!!"));
    MoverFocoDepois(DBEdit2);
    return;
  }
  EstadoSessao.PularChecagemUnidade = false;
}

void TPainelComponentes::DescricaoGravavel() {
  if (DBEdit1->isEnabled() && DBEdit1->isVisible()) DBEdit1->setReadOnly(false);
}

void TPainelComponentes::FocarDescricao(bool habilitar) {
  if (habilitar && !(DBEdit1->isEnabled() && DBEdit1->isVisible())) DBEdit1->setEnabled(true);
  DBEdit1->setFocus(Qt::OtherFocusReason);
}

// The wait runs on a timer, so the screen goes on answering meanwhile.
void TPainelComponentes::PrepararCodigoDeBarras(int esperaMs) {
  dbedtDCB->setEnabled(true);
  dbedtDCB->setReadOnly(false);
  QTimer::singleShot(esperaMs, dbedtDCB, [caixa = dbedtDCB] {
    if (caixa->isEnabled() && caixa->isVisible()) caixa->setFocus(Qt::OtherFocusReason);
  });
}
