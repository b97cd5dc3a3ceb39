// Signing in on the real window over the demo database: keys, messages, rights and the unlocked screen.
#include <gtest/gtest.h>

#include <QTest>

#include "data/dm.h"
#include "comum/embaralhar_senha.h"
#include "comum/estado_sessao.h"
#include "support/janela_demo.h"
#include "support/principal.h"

namespace {

using Login = JanelaDemo;

// Until sign-in only the login panel can be used, and Esc at that point is bound to the panel's
// cancel button.
TEST_F(Login, ActivationLocksTheScreenBehindTheLoginPanel) {
  Ativar();
  TPainelLogin* login = janela_->PainelLogin;
  EXPECT_TRUE(login->isVisible());
  EXPECT_EQ(login->geometry(), QRect(152, 109, 331, 130));
  EXPECT_TRUE(login->EditNome->hasFocus());
  EXPECT_EQ(janela_->BotaoCancelar, login->BotCancSenha);
  EXPECT_FALSE(janela_->PainelComponentes->DBNavigator1->isEnabled());
  for (QPushButton* botao : janela_->PainelComponentes->BotoesComando()) EXPECT_FALSE(botao->isEnabled());
}

// Walks the whole sign-in from the keyboard, then checks that the screen is unlocked and that Esc
// is now bound to closing the window.
TEST_F(Login, EnterMovesToThePasswordAndSignsInAndEscThenPressesSair) {
  Ativar();
  TPainelLogin* login = janela_->PainelLogin;
  QTest::keyClicks(login->EditNome, QStringLiteral("maria"));
  QTest::keyClick(login->EditNome, Qt::Key_Return);
  EXPECT_TRUE(login->EditSenhaU->hasFocus());
  EXPECT_EQ(login->EditNome->text(), QStringLiteral("MARIA"));  // upper-cased on leaving the box
  QTest::keyClicks(login->EditSenhaU, QStringLiteral("1234"));
  // Each typed character is shown as '#', so four digits show as "####".
  EXPECT_EQ(login->EditSenhaU->displayText(), QStringLiteral("####"));
  QTest::keyClick(login->EditSenhaU, Qt::Key_Return);
  Processar();

  EXPECT_TRUE(DialogosMostrados().isEmpty());
  EXPECT_FALSE(login->isVisible());
  // The password box is emptied once the sign-in succeeds.
  EXPECT_TRUE(login->EditSenhaU->text().isEmpty());
  EXPECT_EQ(login->EditNome->text(), QStringLiteral("MARIA"));  // put back by the workstation binding
  EXPECT_TRUE(janela_->PainelComponentes->DBEdit1->hasFocus());
  EXPECT_TRUE(janela_->PainelComponentes->DBNavigator1->isEnabled());
  for (QPushButton* botao : janela_->PainelComponentes->BotoesComando()) EXPECT_TRUE(botao->isEnabled());
  EXPECT_EQ(EstadoSessao.NomeUsuario.texto(), QStringLiteral("MARIA"));
  EXPECT_TRUE(EstadoSessao.AcessoCusto);
  EXPECT_EQ(janela_->windowTitle(), TFormMorvane::LegendaComEstacao(QStringLiteral("MARIA"), QStringLiteral("01")));

  // After sign-in the Esc button is the components panel's close button, so Esc on a product box
  // hides the window.
  EXPECT_EQ(janela_->BotaoCancelar, janela_->PainelComponentes->BotFecharComp);
  QTest::keyClick(janela_->PainelComponentes->DBEdit1, Qt::Key_Escape);
  EXPECT_FALSE(janela_->isVisible());
}

// Each refusal shows exactly one message, puts the focus on the box to correct, and keeps the
// panel up with the users data set closed.
TEST_F(Login, RefusalsShowTheirMessagesInOrderAndKeepThePanel) {
  // An access text of all X has no right letter at the checked position, so this user is refused
  // even with the right password.
  ExecutarSql(QStringLiteral("insert into USUARIOS (USUARIO, SENHA, ACESSO) values ('%1', '%2', 'XXXXXX')")
                  .arg(EmbaralharSenha(QStringLiteral("PEDRO")), EmbaralharSenha(QStringLiteral("99"))));
  // A null password refuses any non-empty input as a wrong password; with an empty input the check
  // goes on to the null access and refuses the user.
  ExecutarSql(QStringLiteral("insert into USUARIOS (USUARIO, SENHA, ACESSO) values ('%1', null, null)")
                  .arg(EmbaralharSenha(QStringLiteral("NULO"))));
  Ativar();
  const struct {
    QString nome;
    QString senha;
    QString mensagem;
    QWidget* foco;
  } casos[] = {
      {QString(), QStringLiteral("1234"), QStringLiteral("Não foi informado o Nome do Usuário."), janela_->PainelLogin->EditNome},
      {QStringLiteral("ze"), QStringLiteral("1234"), QStringLiteral("Usuário ZE não autorizado"), janela_->PainelLogin->EditNome},
      {QStringLiteral("maria"), QStringLiteral("4321"), QStringLiteral("Senha incorreta. Tente novamente."), janela_->PainelLogin->EditSenhaU},
      {QStringLiteral("maria"), QStringLiteral("1234567"), QStringLiteral("Senha incorreta. Tente novamente."), janela_->PainelLogin->EditSenhaU},
      {QStringLiteral("pedro"), QStringLiteral("99"), QStringLiteral("Usuário PEDRO não autorizado"), janela_->PainelLogin->EditNome},
      {QStringLiteral("nulo"), QStringLiteral("x"), QStringLiteral("Senha incorreta. Tente novamente."), janela_->PainelLogin->EditSenhaU},
      {QStringLiteral("nulo"), QString(), QStringLiteral("Usuário NULO não autorizado"), janela_->PainelLogin->EditNome},
      {QStringLiteral("d'avila"), QStringLiteral("a'b"), QStringLiteral("Usuário D'AVILA não autorizado"), janela_->PainelLogin->EditNome},
      {QStringLiteral("joão"), QStringLiteral("ção"), QStringLiteral("Usuário JOãO não autorizado"), janela_->PainelLogin->EditNome},
      {QString(64, QLatin1Char('m')), QString(64, QLatin1Char('1')), QStringLiteral("Usuário ") + QString(64, QLatin1Char('M')) + QStringLiteral(" não autorizado"),
       janela_->PainelLogin->EditNome},
  };
  // Both boxes are emptied first, so each case types only its own name and password.
  for (const auto& caso : casos) {
    janela_->PainelLogin->EditNome->clear();
    janela_->PainelLogin->EditSenhaU->clear();
    Entrar(caso.nome, caso.senha);
    EXPECT_EQ(DialogosMostrados(), QStringList{caso.mensagem}) << caso.nome.toStdString();
    EXPECT_EQ(janela_->focusWidget(), caso.foco) << caso.nome.toStdString();
    EXPECT_TRUE(janela_->PainelLogin->isVisible());
    EXPECT_FALSE(DM->Usuarios.Active());
  }
}

// The cost box can be reached by mouse or by Tab only with the cost right; otherwise a click on it
// leaves the focus on the description box.
TEST_F(Login, TheCostBoxIsReachableOnlyWithTheCostRight) {
  // For MARCOS, 'M' + 3 is 'P', so "XP" lets him sign in, but he is still refused the cost right.
  ExecutarSql(QStringLiteral("insert into USUARIOS (USUARIO, SENHA, ACESSO) values ('%1', '%2', 'XP')")
                  .arg(EmbaralharSenha(QStringLiteral("MARCOS")), EmbaralharSenha(QStringLiteral("1"))));
  ExecutarSql(QStringLiteral("insert into ESTACOES (ESTACAO, DATBASNAM, USUARIO) values ('09', 'dados.bd', 'Marcos')"));
  for (const auto& [nome, senha, custo] : {std::tuple{"maria", "1234", true}, std::tuple{"joao", "ABC", false},
                                           std::tuple{"marcos", "1", false}}) {
    Ativar();
    Entrar(QString::fromUtf8(nome), QString::fromUtf8(senha));
    ASSERT_FALSE(janela_->PainelLogin->isVisible()) << nome;
    EXPECT_EQ(EstadoSessao.AcessoCusto, custo) << nome;
    TPainelComponentes* painel = janela_->PainelComponentes;
    painel->LiberarCampos();
    QTest::mouseClick(painel->DBEdit2, Qt::LeftButton);
    Processar();
    EXPECT_EQ(painel->DBEdit2->hasFocus(), custo) << nome;
    EXPECT_EQ(painel->dbedtDCB->hasFocus(), !custo) << nome;
    painel->DBEdit90->setFocus();
    QTest::keyClick(painel->DBEdit90, Qt::Key_Tab);
    Processar();
    EXPECT_EQ(painel->DBEdit2->hasFocus(), custo) << nome;
    DialogosMostrados();
    // The window is destroyed so the next user signs in on a fresh one.
    janela_.reset();
  }
}

// Esc on the login panel ends the program before any user look-up, so the users data set never
// opens and no name is stored.
TEST_F(Login, EscOnThePanelEndsTheProgramWithoutTouchingTheDatabase) {
  Ativar();
  QTest::keyClicks(janela_->PainelLogin->EditNome, QStringLiteral("maria"));
  QTest::keyClick(janela_->PainelLogin->EditNome, Qt::Key_Escape);
  EXPECT_FALSE(janela_->isVisible());
  EXPECT_FALSE(janela_->PainelLogin->isVisible());
  EXPECT_FALSE(DM->Usuarios.Active());
  EXPECT_TRUE(EstadoSessao.NomeUsuario.isEmpty());
}

}  // namespace
