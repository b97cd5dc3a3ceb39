// Every key in the grid marks the code box first, so that the automatic post of a move made by the
// key is refused by the post rule; a move by mouse is posted as any other.
#include "tabela_produtos.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "controle_ativo.h"
#include "cores.h"
#include "grade_dados.h"
#include "painel_componentes.h"
#include "data/dm.h"

namespace {

QFont Fonte(int pixels, bool negrito) { return FonteTela(QStringLiteral("MS Sans Serif"), pixels, negrito); }

// Even records (the second, fourth ...) on the tooltip background; the selected cell of an even
// record in light yellow. The shading follows the record's number, not its row on the screen.
class SombraPorRegistro : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Rows count from 0, so row 1 is record 2 and gets the shading. For shaded rows, the selection,
  // focus and hover flags are cleared so the style draws no highlight of its own over the
  // background filled here.
  void paint(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
    const int numero = indice.row() + 1;
    if (numero % 2 != 0) {
      QStyledItemDelegate::paint(pintor, opcao, indice);
      return;
    }
    QStyleOptionViewItem sombreada = opcao;
    const bool selecionada = opcao.state & QStyle::State_Selected;
    sombreada.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const QColor fundo = selecionada ? QColor(255, 255, 151) : opcao.palette.color(QPalette::ToolTipBase);
    const QColor texto = selecionada ? opcao.palette.color(QPalette::ToolTipText) : opcao.palette.color(QPalette::Text);
    pintor->fillRect(opcao.rect, fundo);
    sombreada.palette.setColor(QPalette::Text, texto);
    sombreada.backgroundBrush = fundo;
    QStyledItemDelegate::paint(pintor, sombreada, indice);
  }
};

// Only ASCII letters and the space count; accented letters and digits do not.
bool LetraOuEspaco(QChar c) {
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         c == QLatin1Char(' ');
}

}  // namespace

// The table is built hidden; botgradecompClick places and shows it. Every key of the grid passes
// first through eventFilter below.
TTabelaProdutos::TTabelaProdutos(TPainelComponentes& painel) : QFrame(&painel), painel_(painel) {
  setObjectName(QStringLiteral("pnlTabProdutos"));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
  setFont(Fonte(11, false));
  resize(754, 522);
  Panel4 = BarraDeTitulo(this, QStringLiteral("Tabela de Produtos e Suprimentos de Uso Interno"));
  GradeComponentes = new TDBGrid(this);
  GradeComponentes->setObjectName(QStringLiteral("GradeComponentes"));
  GradeComponentes->setGeometry(8, 27, 738, 450);
  GradeComponentes->horizontalHeader()->setFont(Fonte(11, true));
  GradeComponentes->setItemDelegate(new SombraPorRegistro(GradeComponentes));
  GradeComponentes->installEventFilter(this);
  Label39 = new QLabel(this);
  Label39->setObjectName(QStringLiteral("Label39"));
  Label39->setGeometry(16, 496, 233, 13);
  BitBtn2 = new QPushButton(QStringLiteral("&Fechar"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(8, 490, 738, 29);
  BitBtn2->setFont(Fonte(13, true));
  BitBtn2->setShortcut(QKeySequence());  // Alt+F goes through the window's accelerators
  BitBtn2->setAutoDefault(false);
  Colorir(BitBtn2, QPalette::ButtonText, Qt::red);
  connect(BitBtn2, &QPushButton::clicked, this, &TTabelaProdutos::BitBtn2Click);
  setTabOrder(GradeComponentes, BitBtn2);
  hide();
}

void TTabelaProdutos::Vincular(TDataSource& componentes) {
  GradeComponentes->DefinirFonte(componentes, {{QStringLiteral("COMPONENTE"), QStringLiteral("Produto"), 285},
                                               {QStringLiteral("CODIGO"), QStringLiteral("Código"), 0},
                                               {QStringLiteral("CUSTOUNITR"), QStringLiteral("Custo R$"), 70},
                                               {QStringLiteral("UNID"), QStringLiteral("Unid"), 39},
                                               {QStringLiteral("ESTOQUECRITICO"), QStringLiteral("Estoq. Mínimo "), 90},
                                               {QStringLiteral("ESTOQUEMAXIMO"), QStringLiteral("Estoq. Máximo "), 64}});
}

void TTabelaProdutos::botgradecompClick() {
  // While the table is open, the panel has no cancel button, its fields are locked, and its code
  // box and buttons are disabled. BitBtn2Click gives the cancel role back to BotFecharComp and
  // enables the buttons.
  painel_.AtribuirPapelCancelar(nullptr);
  painel_.TravarCampos();
  painel_.DesabilitarCodigo();
  painel_.DesabilitarBotoes();
  setGeometry(8, 11, 754, 522);
  show();
  raise();
  GradeComponentes->setFocus(Qt::OtherFocusReason);
}

void TTabelaProdutos::BitBtn2Click() {
  painel_.HabilitarBotoes();
  painel_.AtribuirPapelCancelar(painel_.BotFecharComp);
  painel_.botgradecomp->setEnabled(true);
  painel_.botgradecomp->setFocus(Qt::OtherFocusReason);
  EsconderPainel(this);
}

bool TTabelaProdutos::eventFilter(QObject*, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress) return false;
  auto* tecla = static_cast<QKeyEvent*>(evento);
  // The key handler's result decides the outcome: true swallows the key, and false lets the grid
  // act on it.
  return GradeComponentesKeyDown(tecla->key(), tecla->text());
}

bool TTabelaProdutos::GradeComponentesKeyDown(int tecla, const QString& texto) {
  // The mark is set for every key, including the ones the grid keeps for itself.
  painel_.DefinirMarcaTabela(1);  // before the grid acts on the key
  QString busca = Label39->text();
  if (tecla == Qt::Key_Backspace || tecla == Qt::Key_Delete) {
    // Each Backspace or Delete removes one character, and an empty search stays empty; "PAR"
    // becomes "PA".
    busca.chop(busca.size() < 2 ? busca.size() : 1);
    Label39->setText(busca);
    return true;
  }
  if (tecla == Qt::Key_Escape) {
    // Esc only clears the typed search; the table stays open.
    Label39->clear();
    return true;
  }
  // Enter leaves the table with the product cursor on the grid's current record. It unlocks the
  // fields and puts focus in the code box.
  if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
    Label39->clear();
    painel_.HabilitarBotoes();
    painel_.LiberarCampos();
    painel_.dbedtDCB->setFocus(Qt::OtherFocusReason);
    EsconderPainel(this);
    return true;
  }
  // The letters build up into one search: typing "P" and then "A" locates "PA". The result of
  // Locate is not checked.
  if (texto.size() == 1 && LetraOuEspaco(texto.at(0))) {
    busca += texto;
    Label39->setText(busca);
    DM->Componentes.Locate(QStringLiteral("COMPONENTE"), busca);
    return true;
  }
  // Other characters (digits, signs, accented letters) do nothing; keys without a character are
  // the grid's own.
  return !texto.isEmpty() && texto.at(0).isPrint();
}
