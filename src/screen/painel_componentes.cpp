// Layout of the product panel at the positions of the suite's screen (pixels at 96 dots per inch).
#include "painel_componentes.h"

#include <QEvent>

#include "cores.h"
#include "vinculo_campo.h"
#include "shell/estado_sessao.h"

namespace {

QFont Fonte(int pixels, bool negrito) {
  QFont fonte(QStringLiteral("MS Sans Serif"));
  fonte.setPixelSize(pixels);
  fonte.setBold(negrito);
  return fonte;
}

// Colours of the enabled states only: a disabled control keeps the system's grey text.
void Colorir(QWidget* w, QPalette::ColorRole papel, const QColor& cor) {
  QPalette paleta = w->palette();
  paleta.setColor(QPalette::Active, papel, cor);
  paleta.setColor(QPalette::Inactive, papel, cor);
  w->setPalette(paleta);
}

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

// A box that gains the focus takes the focus colour and gives it back when it loses the focus.
bool TPainelComponentes::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() != QEvent::FocusIn && evento->type() != QEvent::FocusOut) return false;
  QWidget* caixa = qobject_cast<QWidget*>(objeto);
  if (caixa == DBCBUnid->lineEdit()) caixa = DBCBUnid;
  if (!caixa) return false;
  const bool entrando = evento->type() == QEvent::FocusIn;
  PintarCaixa(caixa, entrando ? EstadoSessao.CorCampoFoco : EstadoSessao.CorCampoNormal);
  return false;
}

void TPainelComponentes::VincularCampos(TDataSource& fonte) {
  if (vinculado_) return;
  vinculado_ = true;
  new VinculoDeCampo(dbedtDCB, fonte, QStringLiteral("DCB"));
  new VinculoDeCampo(DBEdit50, fonte, QStringLiteral("CODIGO"));
  new VinculoDeCampo(DBEdit1, fonte, QStringLiteral("COMPONENTE"));
  new VinculoDeCampo(DBCBUnid, fonte, QStringLiteral("UNID"));
  new VinculoDeCampo(DBEdit25, fonte, QStringLiteral("ESTOQUECRITICO"));
  new VinculoDeCampo(DBEdit90, fonte, QStringLiteral("ESTOQUEMAXIMO"));
  new VinculoDeCampo(DBEdit2, fonte, QStringLiteral("CUSTOUNITR"));
}
