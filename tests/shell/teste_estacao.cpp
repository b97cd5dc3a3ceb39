// Binding the signed-in user to a workstation: the look-up, the caption, the state it sets and the
// end of the program for a user without one.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "data/dm.h"
#include "comum/embaralhar_senha.h"
#include "comum/estado_sessao.h"
#include "support/janela_demo.h"
#include "support/principal.h"

namespace {

// Each test signs in on a fresh demo window, then checks the caption, the session state and the
// dialogs the workstation look-up leaves behind.
class Estacao : public JanelaDemo {
 protected:
  // A user with the right to use the program and the given password.
  void CriarUsuario(const QString& nome, const QString& senha) {
    // Only the scrambled name is stored, so the row can be found only through the same scrambling
    // the sign-in applies to the typed name.
    const QString embaralhado = EmbaralharSenha(nome);
    // The right of position 2 is the initial of the name plus 3.
    const QString acesso = QStringLiteral("X") + QChar(nome.at(0).unicode() + 3) + QStringLiteral("XXXX");
    // Quotes in the scrambled name are doubled so that a name such as D'AVILA still forms a valid
    // SQL literal.
    ExecutarSql(QStringLiteral("insert into USUARIOS (USUARIO, SENHA, ACESSO) values ('%1', '%2', '%3')")
                    .arg(QString(embaralhado).replace(QLatin1Char('\''), QStringLiteral("''")),
                         EmbaralharSenha(senha), acesso));
  }
};

// The lower-case login "maria" is upper-cased before the look-up, and the row is still found, so
// the match ignores case.
TEST_F(Estacao, AUserStoredInLowerCaseIsFoundAndGetsCaptionCnpjAndCode) {
  Ativar();
  Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  EXPECT_TRUE(DialogosMostrados().isEmpty());
  EXPECT_EQ(janela_->windowTitle(),
            QStringLiteral("  Cad. de Produtos e Suprimentos de Uso Interno  -  Usuário: \"MARIA\"   Estação: 01"));
  EXPECT_EQ(EstadoSessao.CodigoEstacao.texto(), QStringLiteral("01"));
  EXPECT_EQ(EstadoSessao.CnpjEstacao.texto(), QStringLiteral("12345678000195"));
  EXPECT_EQ(janela_->PainelLogin->EditNome->text(), QStringLiteral("MARIA"));
  // The workstation data set is closed again once the binding is done.
  EXPECT_FALSE(DM->Estacoes.Active());
  EXPECT_TRUE(janela_->isVisible());
  // The in-use mark and the last activity stay on the workstation: the server's row is unchanged.
  EXPECT_EQ(Consultar(QStringLiteral("select EMUSO, ATCAIXA from ESTACOES where ESTACAO = '01'")), QStringLiteral("N|<null>"));
}

// Calls the binding directly and captures the values the workstation row holds at the moment it is
// posted.
TEST_F(Estacao, TheBindingPostsTheInUseMarkAndTheTimeOfTheBindingIntoItsRow) {
  Ativar();
  QString emUso, atividade;
  // The hook runs inside the post, so it sees the values written before the row is closed.
  DM->Estacoes.AfterPost = [&](TClientDataSet& ds) {
    emUso = ds.FieldByName(QStringLiteral("EMUSO")).AsString();
    atividade = ds.FieldByName(QStringLiteral("ATCAIXA")).AsString();
  };
  // The date is taken before the call so the check further down also passes when the run crosses
  // midnight.
  const QDate dia = QDate::currentDate();
  EXPECT_EQ(janela_->IdentificarEstacao(QStringLiteral("Maria")), QStringLiteral("C:\\quilmora\\Interfac01\\dados.bd"));
  // The hook is removed so that later posts in the same process do not write into locals that are
  // gone.
  DM->Estacoes.AfterPost = nullptr;
  EXPECT_EQ(emUso, QStringLiteral("S"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Ultima atividade: \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                  .match(atividade)
                  .hasMatch())
      << atividade.toStdString();
  // Either date is accepted, because the binding may land on the day after the one read before it.
  EXPECT_TRUE(atividade.contains(dia.toString(QStringLiteral("dd/MM/yy"))) ||
              atividade.contains(QDate::currentDate().toString(QStringLiteral("dd/MM/yy"))));
  // Called directly, the binding leaves the name box as given, without upper-casing it.
  EXPECT_EQ(janela_->PainelLogin->EditNome->text(), QStringLiteral("Maria"));
  EXPECT_FALSE(DM->Estacoes.Active());
}

TEST_F(Estacao, CaptionTakesTheFirstTwoCharactersOfTheCodeAndTheFirstRowTheServerReturns) {
  // A three-character code shows whether the caption and the session keep only its first two
  // characters.
  ExecutarSql(QStringLiteral("update ESTACOES set ESTACAO = '034' where ESTACAO = '01'"));
  Ativar();
  Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  EXPECT_EQ(janela_->windowTitle(),
            QStringLiteral("  Cad. de Produtos e Suprimentos de Uso Interno  -  Usuário: \"MARIA\"   Estação: 03"));
  EXPECT_EQ(EstadoSessao.CodigoEstacao.texto(), QStringLiteral("03"));
  // Destroying the window lets the next Ativar start a new session with the extra rows in place.
  janela_.reset();

  ExecutarSql(QStringLiteral("insert into ESTACOES (ESTACAO, DATBASNAM, USUARIO, CNPJ) values ('07', 'b.bd', 'MARIA', '99')"));
  ExecutarSql(QStringLiteral("insert into ESTACOES (ESTACAO, DATBASNAM, USUARIO, CNPJ) values ('05', 'c.bd', 'Maria', '77')"));
  // The expected row is whatever the server returns first, not a fixed code, because three rows
  // now match the user.
  const QString primeira =
      Consultar(QStringLiteral("select ESTACAO, CNPJ from ESTACOES where upper(USUARIO) = 'MARIA'"));
  Ativar();
  Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  // For a first row "034|12345678000195", left(2) gives "03" and mid(3) gives "|12345678000195",
  // which together form the expected "03|12345678000195".
  EXPECT_EQ(EstadoSessao.CodigoEstacao.texto() + QLatin1Char('|') + EstadoSessao.CnpjEstacao.texto(),
            primeira.left(2) + primeira.mid(3));
}

// A user who has rights but no workstation row gets both messages in order, and the window is
// hidden with its caption and workstation code left unset.
TEST_F(Estacao, WithoutAWorkstationBothMessagesAreShownAndTheProgramEnds) {
  CriarUsuario(QStringLiteral("PEDRO"), QStringLiteral("9"));
  Ativar();
  Entrar(QStringLiteral("pedro"), QStringLiteral("9"));
  const QString semEstacao = QStringLiteral(
      "Não foi possível selecionar uma área de trabalho para o usuário \"PEDRO\". \r\rCausas prováveis: \r\r"
      "  1) Na tabela \"Estacoes.db\" não foi incluída uma estação para o usuário \"PEDRO\".\r"
      "     Obs: Criar também a área de trabalho física (pasta C:\\Quilmora\\InterfacXX) para este usuário.\r"
      "  --> Favor contactar o suporte técnico da ZUD SISTEMAS <--");
  EXPECT_EQ(DialogosMostrados(),
            (QStringList{semEstacao, QStringLiteral("Não foi identificada uma área de trabalho para o usuáro PEDRO")}));
  EXPECT_FALSE(janela_->isVisible());
  EXPECT_EQ(janela_->windowTitle(), QStringLiteral("Cadastro de Produtos e Suprimentos de Uso Interno"));
  EXPECT_TRUE(EstadoSessao.CodigoEstacao.isEmpty());
}

// The row is found, so the code and caption are set, but an empty database name still shows the
// second message and ends the program.
TEST_F(Estacao, ARowWithoutDatabaseNameSetsTheCaptionButEndsTheProgram) {
  ExecutarSql(QStringLiteral("update ESTACOES set DATBASNAM = '' where ESTACAO = '02'"));
  Ativar();
  Entrar(QStringLiteral("joao"), QStringLiteral("abc"));
  EXPECT_EQ(DialogosMostrados(), QStringList{QStringLiteral("Não foi identificada uma área de trabalho para o usuáro JOAO")});
  EXPECT_FALSE(janela_->isVisible());
  EXPECT_EQ(EstadoSessao.CodigoEstacao.texto(), QStringLiteral("02"));
  EXPECT_TRUE(janela_->windowTitle().endsWith(QStringLiteral("\"JOAO\"   Estação: 02")));
}

// Apostrophes must survive the look-up: one user has a matching row and signs in silently, the
// other has none and gets the usual refusal instead of a database error.
TEST_F(Estacao, ANameWithAnApostropheIsLookedUpWithoutADatabaseError) {
  CriarUsuario(QStringLiteral("D'AVILA"), QStringLiteral("1"));
  CriarUsuario(QStringLiteral("O'NEIL"), QStringLiteral("2"));
  // The SQL literal 'd''Avila' stores d'Avila in mixed case, which is matched against the
  // upper-cased login name.
  ExecutarSql(QStringLiteral("insert into ESTACOES (ESTACAO, DATBASNAM, USUARIO) values ('04', 'd.bd', 'd''Avila')"));
  Ativar();
  Entrar(QStringLiteral("d'avila"), QStringLiteral("1"));
  EXPECT_TRUE(DialogosMostrados().isEmpty());
  EXPECT_TRUE(janela_->windowTitle().endsWith(QStringLiteral("\"D'AVILA\"   Estação: 04")));
  janela_.reset();

  Ativar();
  Entrar(QStringLiteral("o'neil"), QStringLiteral("2"));
  const QStringList mostrados = DialogosMostrados();
  // The size is asserted first so that the index into the list below is always valid.
  ASSERT_EQ(mostrados.size(), 2);
  EXPECT_TRUE(mostrados[0].startsWith(QStringLiteral("Não foi possível selecionar uma área de trabalho para o usuário \"O'NEIL\"")));
  EXPECT_FALSE(janela_->isVisible());
}

}  // namespace
