// Every lookup moves the product dataset's cursor, and so first ends a pending edit or insert with
// the rules of a cursor move; the search itself changes no data.
#include "pesquisa_componentes.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>

#include "controle_ativo.h"
#include "cores.h"
#include "grade_dados.h"
#include "painel_componentes.h"
#include "validador_cp1252.h"
#include "data/dm.h"
#include "data/texto_normal.h"
#include "comum/mensagens.h"

namespace {

QFont Fonte(int pixels, bool negrito) { return FonteTela(QStringLiteral("MS Sans Serif"), pixels, negrito); }

// Each button is made with auto-default off, so focus on it never makes it a default button. The
// list's Enter and Esc reach these buttons only through TPesquisaComponentes::eventFilter, which
// calls click().
QPushButton* BotaoDoPainel(QWidget* pai, const QString& texto, QRect geometria, const QColor& cor) {
  auto* botao = new QPushButton(texto, pai);
  botao->setGeometry(geometria);
  botao->setFont(Fonte(11, true));
  botao->setAutoDefault(false);
  Colorir(botao, QPalette::ButtonText, cor);
  return botao;
}

}  // namespace

// The search box is built hidden at the size that BotPesqcompClick later gives it with
// setGeometry. Text typed into NomeComponente is limited by the ValidadorCp1252 attached below.
TPainelPesquisa::TPainelPesquisa(QWidget* pai) : QFrame(pai) {
  setObjectName(QStringLiteral("Painel_Pesquisa"));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
  Colorir(this, QPalette::Window, palette().color(QPalette::ToolTipBase));
  resize(561, 121);
  Panel11 = BarraDeTitulo(this, QStringLiteral("PESQUISA:  Digite o código ou o nome do produto e tecle <ENTER>"));
  Label47 = new QLabel(QStringLiteral("Nome ou Código do Produto"), this);
  Label47->setGeometry(39, 54, 160, 13);
  Label47->setFont(Fonte(11, true));
  Colorir(Label47, QPalette::WindowText, QColor(0, 0, 128));
  Label47->adjustSize();
  NomeComponente = new QLineEdit(this);
  NomeComponente->setObjectName(QStringLiteral("NomeComponente"));
  NomeComponente->setGeometry(38, 72, 497, 21);
  NomeComponente->setFont(Fonte(11, false));
  NomeComponente->setValidator(new ValidadorCp1252(NomeComponente));
  hide();
}

// The nearest-matches panel is built hidden at the size MostrarOpcoesProximas gives it. Its grid
// is bound to a data source only later, by TPesquisaComponentes::Vincular.
TPainelPesqComp::TPainelPesqComp(QWidget* pai) : QFrame(pai) {
  setObjectName(QStringLiteral("PainelPesqComp"));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
  resize(618, 373);
  Panel35 = BarraDeTitulo(this, QStringLiteral("Opções mais próximas"));
  GradeCompNomes = new TDBGrid(this);
  GradeCompNomes->setObjectName(QStringLiteral("GradeCompNomes"));
  GradeCompNomes->setGeometry(7, 35, 609, 306);
  GradeCompNomes->setFont(Fonte(11, false));
  GradeCompNomes->horizontalHeader()->setFont(Fonte(11, true));
  GradeCompNomes->setSelectionBehavior(QAbstractItemView::SelectRows);
  const QString rodape = QStringLiteral("Tecle  ENTER  para confirmar ou   ESC   para cancelar");
  Label173 = new QLabel(rodape, this);
  Label173->setGeometry(135, 346, 326, 16);
  Label173->setFont(Fonte(13, false));
  Colorir(Label173, QPalette::WindowText, QColor(0, 0, 128));
  // A substituted font may be wider than the suite's: the label takes its caption's width.
  Label173->adjustSize();
  // The buttons lie over the label's words "ENTER" and "ESC", wherever the font puts them.
  const QFontMetrics medidas(Label173->font());
  // Each rectangle is centred on the word: its centre is the width of the caption before the word
  // plus half the word's width. For example, if "Tecle  " measures 40 px and "ENTER" 36 px, the
  // centre is 40 + 18 = 58. A 51-wide button then starts at Label173->x() + 58 - 25, which is 135
  // + 33 = 168.
  const auto sobreAPalavra = [&](const QString& palavra, int largura) {
    const qsizetype inicio = rodape.indexOf(palavra);
    const int centro = medidas.horizontalAdvance(rodape.left(inicio)) + medidas.horizontalAdvance(palavra) / 2;
    return QRect(Label173->x() + centro - largura / 2, 345, largura, 22);
  };
  AceitaComp = BotaoDoPainel(this, QStringLiteral("Enter"), sobreAPalavra(QStringLiteral("ENTER"), 51), QColor(0, 0, 128));
  AbandonaPesqComp = BotaoDoPainel(this, QStringLiteral("Esc"), sobreAPalavra(QStringLiteral("ESC"), 38), Qt::red);
  // Tab runs from the grid to Enter and then to Esc, whatever order the widgets were created in.
  setTabOrder(GradeCompNomes, AceitaComp);
  setTabOrder(AceitaComp, AbandonaPesqComp);
  hide();
}

// The object is parented to the product panel, so it lives as long as that panel. Both filters
// installed here send their keys to eventFilter below, and the two buttons end the list.
TPesquisaComponentes::TPesquisaComponentes(TPainelComponentes& painel, TPainelPesquisa& pesquisa,
                                           TPainelPesqComp& opcoes)
    : QObject(&painel), painel_(painel), pesquisa_(pesquisa), opcoes_(opcoes) {
  pesquisa_.NomeComponente->installEventFilter(this);
  opcoes_.GradeCompNomes->installEventFilter(this);
  connect(opcoes_.AceitaComp, &QPushButton::clicked, this, &TPesquisaComponentes::AceitaCompClick);
  connect(opcoes_.AbandonaPesqComp, &QPushButton::clicked, this, &TPesquisaComponentes::AbandonaPesqCompClick);
}

void TPesquisaComponentes::Vincular(TDataSource& nomes) {
  // No field of the name list is called "Fabricante" or "Fornecedor": those columns show their
  // titles over empty cells.
  opcoes_.GradeCompNomes->DefinirFonte(nomes, {{QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), 122},
                                               {QStringLiteral("COMPONENTE"), QStringLiteral("COMPONENTE"), 228},
                                               {QStringLiteral("Fabricante"), QStringLiteral("Fabricante"), 238},
                                               {QStringLiteral("Fornecedor"), QStringLiteral("Fornecedor"), 145}});
}

// The product panel's buttons stay disabled while the box is open. Esc or a finished search
// enables them again.
void TPesquisaComponentes::BotPesqcompClick() {
  pesquisa_.setGeometry(14, 94, 561, 121);
  pesquisa_.show();
  pesquisa_.raise();
  painel_.DesabilitarBotoes();
  pesquisa_.NomeComponente->setEnabled(true);
  // Focus is requested only when the panel really shows and is enabled. While an ancestor is
  // hidden, isVisible() is false and no focus is set.
  if (pesquisa_.isVisible() && pesquisa_.isEnabled()) pesquisa_.NomeComponente->setFocus(Qt::OtherFocusReason);
}

bool TPesquisaComponentes::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress) return false;
  const int tecla = static_cast<QKeyEvent*>(evento)->key();
  // Keys of the search box go to NomeComponenteKeyPress, and every other watched object here is
  // the list's grid. Only key presses are handled; every other event passes through.
  if (objeto == pesquisa_.NomeComponente) return NomeComponenteKeyPress(tecla);
  // The list's panel answers Enter and Esc with its default and cancel buttons.
  if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
    opcoes_.AceitaComp->click();
    return true;
  }
  if (tecla == Qt::Key_Escape) {
    opcoes_.AbandonaPesqComp->click();
    return true;
  }
  return false;
}

// Esc closes the box and enables the buttons again, with the cursor left where it was. Enter on an
// empty box is swallowed and the box stays open. Any other key returns false and is typed
// normally.
bool TPesquisaComponentes::NomeComponenteKeyPress(int tecla) {
  if (tecla == Qt::Key_Escape) {
    painel_.HabilitarBotoes();
    painel_.dbedtDCB->setFocus(Qt::OtherFocusReason);
    EsconderPainel(&pesquisa_);
    return true;
  }
  if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return false;
  const QString texto = pesquisa_.NomeComponente->text();
  if (texto.isEmpty()) return true;
  EsconderPainel(&pesquisa_);
  // The first character decides the search: a character strictly between '/' and ':' is a digit
  // '0' to '9'. So "123X" searches by code, while "X123" or " 123" searches by name.
  if (texto.at(0) > QLatin1Char('/') && texto.at(0) < QLatin1Char(':'))
    BuscarPorCodigo();
  else
    BuscarPorNome();
  return true;
}

void TPesquisaComponentes::BuscarPorCodigo() {
  // Only the first 20 characters are looked up. The same truncated text appears in the not-found
  // message.
  const QString codigo = pesquisa_.NomeComponente->text().left(20);
  if (DM->Componentes.Locate(QStringLiteral("CODIGO"), codigo)) {
    painel_.HabilitarBotoes();
    painel_.dbedtDCB->setFocus(Qt::OtherFocusReason);
    return;
  }
  MostrarMensagem(QStringLiteral("Código ") + codigo + QStringLiteral(" não encontrado no Cad. de Produtos."));
  // Back in the open search, whose buttons are disabled: the lookup's ending of a pending edit may
  // have enabled them, and Esc would then close the screen instead of the box.
  painel_.DesabilitarBotoes();
  pesquisa_.show();
  pesquisa_.NomeComponente->setFocus(Qt::OtherFocusReason);
}

void TPesquisaComponentes::BuscarPorNome() {
  const QString nome = NormalizarNome(pesquisa_.NomeComponente->text());
  pesquisa_.NomeComponente->setText(nome);
  // The normalised text is written back into the box before the lookup, so that
  // MostrarOpcoesProximas searches for the same text. If the exact name is missing, the list opens
  // instead of a message.
  if (!DM->Componentes.Locate(QStringLiteral("COMPONENTE"), nome)) {
    MostrarOpcoesProximas();
    return;
  }
  painel_.HabilitarBotoes();
  VoltarAoBotaoDePesquisa();
  EsconderPainel(&pesquisa_);
  EsconderPainel(&opcoes_);
}

void TPesquisaComponentes::MostrarOpcoesProximas() {
  TClientDataSet& nomes = DM->CompNome;
  // Closing and reopening reads the name list afresh before FindNearest places its cursor on the
  // nearest name. The grid shows the list at that position.
  nomes.Close();
  nomes.Open();
  nomes.FindNearest(pesquisa_.NomeComponente->text());
  painel_.DesabilitarBotoes();  // they stay disabled, also when the lookup ended a pending edit
  opcoes_.setGeometry(8, 61, 618, 373);
  opcoes_.show();
  opcoes_.raise();
  opcoes_.GradeCompNomes->setFocus(Qt::OtherFocusReason);
  const QModelIndex atual = opcoes_.GradeCompNomes->currentIndex();
  // The grid's current cell is moved to column 0 of the same row, so the highlight starts at the
  // first column.
  if (atual.isValid()) opcoes_.GradeCompNomes->setCurrentIndex(atual.siblingAtColumn(0));
  EsconderPainel(&pesquisa_);
}

// The name of the list's current record is located in the product dataset. If the list is closed
// or empty, the name is empty, and the product cursor stays where it was. The list is closed
// either way.
void TPesquisaComponentes::AceitaCompClick() {
  TClientDataSet& nomes = DM->CompNome;
  const QString nome = nomes.Active() && !nomes.IsEmpty() ? nomes.FieldByName(QStringLiteral("COMPONENTE")).AsString() : QString();
  if (!nome.isEmpty()) DM->Componentes.Locate(QStringLiteral("COMPONENTE"), nome);
  nomes.Close();
  painel_.HabilitarBotoes();
  VoltarAoBotaoDePesquisa();
  EsconderPainel(&opcoes_);
}

// Cancelling closes the name list without moving the product cursor.
void TPesquisaComponentes::AbandonaPesqCompClick() {
  painel_.HabilitarBotoes();
  DM->CompNome.Close();
  VoltarAoBotaoDePesquisa();
  EsconderPainel(&opcoes_);
}

void TPesquisaComponentes::VoltarAoBotaoDePesquisa() {
  // The button is made visible and enabled before focus is requested; the check then avoids
  // calling setFocus on a button that still cannot take it.
  painel_.BotPesqcomp->setVisible(true);
  painel_.BotPesqcomp->setEnabled(true);
  if (painel_.BotPesqcomp->isVisible() && painel_.BotPesqcomp->isEnabled())
    painel_.BotPesqcomp->setFocus(Qt::OtherFocusReason);
}
