// EfetuarLogin: the name and password typed, scrambled, against the user table; the rights string.
#include "data/dm.h"
#include "comum/direitos_acesso.h"
#include "comum/embaralhar_senha.h"
#include "comum/estado_sessao.h"
#include "form_morvane.h"
#include "comum/mensagens.h"
#include "screen/controle_ativo.h"
#include "comum/texto_1252.h"

namespace {

// DireitoConcedido works on code page 1252 bytes, so the rights string and the user name are
// converted first; the answer depends on both session fields, which EfetuarLogin sets before
// calling this.
bool Concedido(const DireitoDeAcesso& direito) {
  return DireitoConcedido(ParaCp1252(EstadoSessao.DireitosAcesso), ParaCp1252(EstadoSessao.NomeUsuario), direito);
}

}  // namespace

// Each failed check shows its message, puts the focus back on the field to retype and returns with
// the screen still locked; only a user who passes the name, password and program-right checks
// reaches the unlocking steps. For example, a known name with a wrong password stops at the
// password check and leaves the cursor in the password box.
void TFormMorvane::EfetuarLogin() {
  QLineEdit* nome = PainelLogin->EditNome;
  QLineEdit* senha = PainelLogin->EditSenhaU;
  if (nome->text().isEmpty()) {
    MostrarMensagem(QStringLiteral("Não foi informado o Nome do Usuário."));
    nome->setFocus();
    return;
  }
  TClientDataSet& usuarios = DM->Usuarios;
  const FecharAoSair fechar(usuarios);
  usuarios.Open();
  // The session name is set before the user is looked up, so after a rejected attempt it holds the
  // rejected name until the next try.
  EstadoSessao.NomeUsuario = MaiusculasAZ(nome->text());
  // The user column holds the scrambled name, not the plain one, so the lookup scrambles the typed
  // name the same way and compares at most 60 characters.
  const QString usuarioEmbaralhado = EmbaralharSenha(MaiusculasAZ(nome->text())).left(60);
  if (!usuarios.Locate(QStringLiteral("USUARIO"), usuarioEmbaralhado)) {
    MostrarMensagem(QStringLiteral("Usuário ") + nome->text() + QStringLiteral(" não autorizado"));
    nome->setFocus();
    return;
  }
  // The stored password is cut to its first 20 characters, and the typed password goes through
  // MaiusculasAZ and the scrambling before the comparison.
  const QString senhaGuardada = usuarios.FieldByName(QStringLiteral("SENHA")).AsString().left(20);
  if (senhaGuardada != EmbaralharSenha(MaiusculasAZ(senha->text()))) {
    MostrarMensagem(QStringLiteral("Senha incorreta. Tente novamente."));
    senha->setFocus();
    return;
  }
  // The rights are read while the table is still open, before the Close below.
  EstadoSessao.DireitosAcesso = usuarios.FieldByName(QStringLiteral("ACESSO")).AsString();
  usuarios.Close();
  // AcessoCusto is set before the program-use check, so it is already set even when that check
  // then refuses the user.
  EstadoSessao.AcessoCusto = Concedido(kDireitoCusto);
  if (!Concedido(kDireitoUsoPrograma)) {
    MostrarMensagem(QStringLiteral("Usuário ") + nome->text() + QStringLiteral(" não autorizado"));
    nome->setFocus();
    return;
  }

  // Unlocking: the product panel is shown, the fields are cleared so the next sign-in starts
  // empty, Esc moves to the panel's close button, and the navigator and code box are enabled.
  PainelComponentes->setVisible(true);
  // The focus leaves the login panel for the window itself: hidden with the focus in it, the panel
  // would hand the focus on to the code box and run its rules.
  EsconderPainel(PainelLogin);
  nome->clear();
  senha->clear();
  BotaoCancelar = PainelComponentes->BotFecharComp;
  PainelComponentes->DBNavigator1->setEnabled(true);
  PainelComponentes->DBEdit1->setEnabled(true);
  PainelComponentes->DBEdit1->setFocus(Qt::OtherFocusReason);
  PainelComponentes->HabilitarBotoes();

  // An empty workstation name means the user has no workstation; the window is closed, which ends
  // the program.
  if (IdentificarEstacao(EstadoSessao.NomeUsuario).isEmpty()) {
    MostrarMensagem(QStringLiteral("Não foi identificada uma área de trabalho para o usuáro ") + MaiusculasAZ(nome->text()));
    close();
  }
}
