// The lots go first, by a statement of their own, then the product through the dataset, whose
// deletion rules remove the lots once more, apply the deletion and read the products again.
#include "painel_senha.h"

#include <QKeyEvent>

#include "controle_ativo.h"
#include "cores.h"
#include "painel_componentes.h"
#include "data/dm.h"
#include "comum/erros.h"
#include "comum/estado_sessao.h"
#include "comum/mensagens.h"

TPainelSenha::TPainelSenha(QWidget* janela, TPainelComponentes& painel) : QFrame(janela), painel_(painel) {
  setObjectName(QStringLiteral("PainelSenha"));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
  Colorir(this, QPalette::Window, palette().color(QPalette::ToolTipBase));
  Label51 = new QLabel(QStringLiteral("Senha"), this);
  Label51->setGeometry(13, 14, 37, 13);
  Label51->setFont(FonteTela(QStringLiteral("MS Sans Serif"), 11, true));
  Label51->adjustSize();
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(58, 11, 121, 27);
  Edit1->setFont(FonteTela(QStringLiteral("Times New Roman"), 16, false));
  Edit1->setEchoMode(QLineEdit::Password);
  Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 35"));  // every character shown as "#"
  Edit1->installEventFilter(this);
  hide();
}

int TPainelSenha::CodigoExclusao(const QDate& dia) {
  return dia.toString(QStringLiteral("ddMM")).toInt() + kDeslocamentoDoCodigo;
}

void TPainelSenha::BotApagarCompClick() {
  setGeometry(10, 75, 203, 48);
  show();
  raise();
  Edit1->setFocus(Qt::OtherFocusReason);
  EstadoSessao.ExclusaoPendente = true;
  painel_.DesabilitarBotoes();
  painel_.TravarCampos();
}

// Only Enter acts in the box; Esc does nothing there.
bool TPainelSenha::eventFilter(QObject*, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress) return false;
  const int tecla = static_cast<QKeyEvent*>(evento)->key();
  if (tecla == Qt::Key_Escape) return true;
  if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return false;
  ConferirCodigo();
  return true;
}

void TPainelSenha::ConferirCodigo() {
  const int codigo = CodigoExclusao(Hoje());
  int digitado = 0;
  try {
    digitado = TextoParaInteiro(Edit1->text());
  } catch (const EConvertError&) {
    digitado = 0;  // not a whole number (an empty text or one too large included): counts as 0
  }
  EsconderPainel(this);
  if (digitado != codigo) {
    EstadoSessao.ExclusaoPendente = false;
    MostrarMensagem(QStringLiteral("Senha incorreta"));
    painel_.HabilitarBotoes();
    painel_.TravarCampos();
  } else if (EstadoSessao.ExclusaoPendente) {
    EstadoSessao.ExclusaoPendente = false;
    TClientDataSet& c = DM->Componentes;
    TSQLQuery& comando = DM->SQLQuery1;
    comando.SQL = QStringLiteral("delete from estlote where Codigo = cast(? as varchar(20))");
    comando.ExecSQL({ValorCampo(c.FieldByName(QStringLiteral("Codigo")).AsString())});
    c.Edit();
    c.Delete();
    painel_.HabilitarBotoes();
    painel_.TravarCampos();
  }
  Edit1->clear();
  EsconderPainel(this);
}
