// Layout and keys of the login panel (positions relative to the panel).
#include "painel_login.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "screen/cores.h"

namespace {

// Turns the Latin-1 family name into a QString for FonteTela.
QFont Fonte(const char* familia, int pixels, bool negrito) { return FonteTela(QString::fromLatin1(familia), pixels, negrito); }

}  // namespace

// Every child is placed at fixed pixel positions inside a 331 by 130 panel; the panel starts
// hidden and is shown by its owner.
TPainelLogin::TPainelLogin(QWidget* pai) : QFrame(pai) {
  setObjectName(QStringLiteral("PainelLogin"));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);

  resize(331, 130);
  Panel48 = BarraDeTitulo(this, QStringLiteral("Identificação do Usuário"));

  Bevel10 = new QFrame(this);
  Bevel10->setGeometry(8, 35, 220, 82);
  Bevel10->setFrameStyle(QFrame::Box | QFrame::Sunken);

  Label216 = new QLabel(QStringLiteral("Nome"), this);
  Label216->setGeometry(18, 51, 37, 16);
  Label217 = new QLabel(QStringLiteral("Senha"), this);
  Label217->setGeometry(17, 82, 41, 16);
  // adjustSize runs after the font is set, so each label is sized for its bold 13-pixel text.
  for (QLabel* rotulo : {Label216, Label217}) {
    rotulo->setFont(Fonte("Arial", 13, true));
    Colorir(rotulo, QPalette::WindowText, Qt::black);
    rotulo->adjustSize();
  }

  EditNome = new QLineEdit(this);
  EditNome->setObjectName(QStringLiteral("EditNome"));
  EditNome->setGeometry(69, 48, 149, 24);
  EditNome->setFont(Fonte("MS Sans Serif", 13, true));
  EditSenhaU = new QLineEdit(this);
  EditSenhaU->setObjectName(QStringLiteral("EditSenhaU"));
  EditSenhaU->setGeometry(69, 80, 148, 24);
  EditSenhaU->setFont(Fonte("MS Sans Serif", 13, false));
  EditSenhaU->setEchoMode(QLineEdit::Password);
  EditSenhaU->setStyleSheet(QStringLiteral("lineedit-password-character: 35"));  // every character shown as "#"

  BotOkSenha = new QPushButton(QStringLiteral("OK"), this);
  BotOkSenha->setObjectName(QStringLiteral("BotOkSenha"));
  BotOkSenha->setGeometry(235, 47, 87, 25);
  Colorir(BotOkSenha, QPalette::ButtonText, QColor(0, 0, 128));
  BotCancSenha = new QPushButton(QStringLiteral("Cancela"), this);
  BotCancSenha->setObjectName(QStringLiteral("BotCancSenha"));
  BotCancSenha->setGeometry(235, 76, 87, 25);
  Colorir(BotCancSenha, QPalette::ButtonText, Qt::red);
  // Auto-default is off, so a focused button does not take Enter as a click; Enter is handled by
  // the event filter on the two edits instead.
  for (QPushButton* botao : {BotOkSenha, BotCancSenha}) {
    botao->setFont(Fonte("MS Sans Serif", 11, true));
    botao->setAutoDefault(false);
  }

  // Tab goes from name to password to OK to Cancela.
  setTabOrder(EditNome, EditSenhaU);
  setTabOrder(EditSenhaU, BotOkSenha);
  setTabOrder(BotOkSenha, BotCancSenha);
  EditNome->installEventFilter(this);
  EditSenhaU->installEventFilter(this);
  hide();
}

// Rewrites the typed name through MaiusculasAZ when the focus leaves the name box.
void TPainelLogin::EditNomeExit() { EditNome->setText(MaiusculasAZ(EditNome->text())); }

// Watches only the two edits it was installed on. Enter in the name box moves to the password box,
// and Enter in the password box clicks OK; both keys are consumed. Every other event goes on to
// the edit unchanged.
bool TPainelLogin::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == EditNome && evento->type() == QEvent::FocusOut) {
    const Qt::FocusReason razao = static_cast<QFocusEvent*>(evento)->reason();
    // Losing the focus to another window or a popup leaves the text as typed; any other exit
    // rewrites it. Returning false lets the focus change go ahead.
    if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) EditNomeExit();
    return false;
  }
  if (evento->type() != QEvent::KeyPress) return false;
  const int tecla = static_cast<QKeyEvent*>(evento)->key();
  if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return false;
  if (objeto == EditNome) {
    EditSenhaU->setFocus(Qt::TabFocusReason);
    return true;
  }
  if (objeto == EditSenhaU) {
    BotOkSenha->click();
    return true;
  }
  return false;
}
