// The record commands and the guarded deletion on the real window over the demo database.
#include <gtest/gtest.h>

#include <QTest>

#include "data/dm.h"
#include "comum/estado_sessao.h"
#include "support/janela_demo.h"
#include "support/principal.h"

namespace {

// The fixture posts the current product record, lets the events settle, and takes the dialogs
// shown so far, so each test sees only its own dialogs.
class ComandosRegistro : public TelaAssinada {
 protected:
  void SetUp() override {
    TelaAssinada::SetUp();
    senha_ = janela_->PainelSenha;
    DM->Componentes.Post();
    Processar();
    DialogosMostrados();
  }
  QString Atual() { return DM->Componentes.FieldByName(QStringLiteral("CODIGO")).AsString(); }
  // Opens the deletion panel, types the code and presses Enter.
  void Excluir(const QString& codigo) {
    painel_->BotApagarComp->click();
    Processar();
    senha_->Edit1->setText(codigo);
    QTest::keyClick(senha_->Edit1, Qt::Key_Return);
    Processar();
  }
  // True only when every command button's enabled state equals esperado.
  bool BotoesHabilitados(bool esperado) {
    for (QPushButton* botao : painel_->BotoesComando())
      if (botao->isEnabled() != esperado) return false;
    return true;
  }
  // The locked state: DBEdit50 enabled and every other product box disabled.
  bool CaixasTravadas() {
    for (QWidget* caixa : painel_->CaixasProduto())
      if (caixa->isEnabled() != (caixa == painel_->DBEdit50)) return false;
    return true;
  }
  TPainelSenha* senha_ = nullptr;
};

// The code is the day times a hundred plus the month, plus the offset: 12 December gives 1212 and
// 5 January gives 501.
TEST(CodigoExclusao, IsTheDayAndMonthPlusTheOffset) {
  EXPECT_EQ(TPainelSenha::CodigoExclusao(QDate(2026, 12, 12)), 1212 + TPainelSenha::kDeslocamentoDoCodigo);
  EXPECT_EQ(TPainelSenha::CodigoExclusao(QDate(2026, 1, 5)), 501 + TPainelSenha::kDeslocamentoDoCodigo);
}

TEST_F(ComandosRegistro, OnlyTheDaysCodeDeletesTheProductWithEveryLotOfIt) {
  const QDate hoje(2026, 3, 9);
  // A fixed day makes today's code predictable: 9 March gives 903 plus the offset.
  senha_->Hoje = [hoje] { return hoje; };
  DM->Componentes.Locate(QStringLiteral("CODIGO"), QStringLiteral("000003"));
  // A lot written by another program meanwhile goes too.
  ExecutarSql(QStringLiteral("insert into ESTLOTE (DESCRICAO, LOTE, FORNECEDOR, CODIGO, SALDOCORRENTE, LABORATORIO) "
                             "values ('Alcool 70% 1 litro', 'OUTRO', 'Outro', '000003', 5, 'Outro')"));
  // Yesterday's code, 803 plus the offset, must be refused as firmly as garbage.
  const QString codigoDeOntem = QString::number(TPainelSenha::CodigoExclusao(hoje.addDays(-1)));
  // Each wrong code must close the panel, clear the pending deletion, enable the buttons again,
  // lock the boxes again and empty the box, whether it is empty, letters or 30 digits, which is
  // beyond any integer type.
  for (const QString& errado : {codigoDeOntem, QString(), QStringLiteral("abc"), QString(30, QLatin1Char('9'))}) {
    Excluir(errado);
    EXPECT_EQ(DialogosMostrados(), QStringList{QStringLiteral("Senha incorreta")}) << errado.toStdString();
    EXPECT_FALSE(senha_->isVisible());
    EXPECT_FALSE(EstadoSessao.ExclusaoPendente);
    EXPECT_TRUE(BotoesHabilitados(true));
    EXPECT_TRUE(CaixasTravadas());
    EXPECT_TRUE(senha_->Edit1->text().isEmpty());
  }
  // After all four refusals the product is still stored.
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from COMPONEN where CODIGO = '000003'")), QStringLiteral("1"));

  // Esc leaves the panel open.
  painel_->BotApagarComp->click();
  Processar();
  // Esc is not a cancel here: the panel stays open and the buttons stay disabled.
  QTest::keyClick(senha_->Edit1, Qt::Key_Escape);
  Processar();
  EXPECT_TRUE(senha_->isVisible());
  EXPECT_TRUE(BotoesHabilitados(false));
  // Leading zeros still match.
  senha_->Edit1->setText(QStringLiteral("000") + QString::number(TPainelSenha::CodigoExclusao(hoje)));
  QTest::keyClick(senha_->Edit1, Qt::Key_Return);
  Processar();
  EXPECT_EQ(DialogosMostrados(), QStringList());
  // The accepted code removes the product and both of its lots, including the lot inserted behind
  // the dataset's back.
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from COMPONEN where CODIGO = '000003'")), QStringLiteral("0"));
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from ESTLOTE where CODIGO = '000003'")), QStringLiteral("0"));
  EXPECT_FALSE(DM->Componentes.Locate(QStringLiteral("CODIGO"), QStringLiteral("000003")));
  EXPECT_TRUE(BotoesHabilitados(true));
  EXPECT_TRUE(CaixasTravadas());
}

// The server refuses the lots statement: nothing is deleted, the code stays typed and the buttons
// stay disabled.
TEST_F(ComandosRegistro, ARefusedLotsStatementDeletesNothing) {
  // A trigger that raises an exception on deleting any lot of 000003 makes the server refuse the
  // lots statement.
  ExecutarSql(QStringLiteral("create exception LOTE_PRESO 'lote preso'"));
  ExecutarSql(QStringLiteral("create trigger ESTLOTE_PRESO for ESTLOTE before delete as begin "
                             "if (old.CODIGO = '000003') then exception LOTE_PRESO; end"));
  DM->Componentes.Locate(QStringLiteral("CODIGO"), QStringLiteral("000003"));
  // Hoje is left as it is here, so the code must come from the real current date.
  const QString codigo = QString::number(TPainelSenha::CodigoExclusao(QDate::currentDate()));
  Excluir(codigo);
  const QStringList dialogos = DialogosMostrados();
  // Exactly one dialog, carrying the server's exception text.
  ASSERT_EQ(dialogos.size(), 1);
  EXPECT_TRUE(dialogos.first().contains(QStringLiteral("lote preso")));
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from COMPONEN where CODIGO = '000003'")), QStringLiteral("1"));
  // The typed code is kept so the user can try again, and the product stays current.
  EXPECT_EQ(senha_->Edit1->text(), codigo);
  EXPECT_TRUE(BotoesHabilitados(false));
  EXPECT_EQ(Atual(), QStringLiteral("000003"));
}

TEST_F(ComandosRegistro, TheSmallButtonsAndTheNavigatorStartTheirOperations) {
  TClientDataSet& c = DM->Componentes;
  QStringList eventos;
  // Each wrapper captures the previous handler by value and calls it after recording the event, so
  // the panel's own rules still run.
  c.BeforeEdit = [&eventos, antes = c.BeforeEdit](TClientDataSet& ds) {
    eventos << QStringLiteral("BeforeEdit");
    antes(ds);
  };
  c.BeforePost = [&eventos, antes = c.BeforePost](TClientDataSet& ds) {
    eventos << QStringLiteral("BeforePost");
    antes(ds);
  };
  int numeroNaInclusao = 0;
  c.AfterInsert = [&numeroNaInclusao, antes = c.AfterInsert](TClientDataSet& ds) {
    // RecNo at AfterInsert is the position the new record takes.
    numeroNaInclusao = ds.RecNo();
    antes(ds);
  };
  // On a browse record the button enters an edit and posts it, so exactly BeforeEdit then
  // BeforePost.
  painel_->BotSalva->click();  // a browse record: edited, then posted
  Processar();
  EXPECT_EQ(eventos, (QStringList{"BeforeEdit", "BeforePost"}));
  eventos.clear();
  painel_->BotAlterar->click();
  EXPECT_EQ(c.State(), EstadoDataSet::Edicao);
  EXPECT_TRUE(BotoesHabilitados(false));  // the small buttons too, until the edit ends
  // Back to browse before the next button, which would otherwise start from an edit.
  c.Cancel();
  Processar();
  // The cancel button also opens an edit first, hence the second BeforeEdit and no BeforePost.
  painel_->BotCancela->click();  // a browse record: edited, then cancelled
  Processar();
  EXPECT_EQ(eventos, (QStringList{"BeforeEdit", "BeforeEdit"}));
  EXPECT_EQ(c.State(), EstadoDataSet::Navegacao);
  EXPECT_TRUE(CaixasTravadas());

  c.Locate(QStringLiteral("CODIGO"), QStringLiteral("000010"));
  const int atual = c.RecNo();
  const int total = c.RecordCount();
  // The navigator's insert lands at the current record's position, so RecNo there equals atual.
  painel_->DBNavigator1->Botoes[TDBNavigator::Incluir]->click();  // before the current record
  Processar();
  EXPECT_EQ(numeroNaInclusao, atual);
  painel_->BotInclui->click();  // at the end
  Processar();
  // With total records before, the navigator's insert makes total plus one and the append lands at
  // total plus two; the query finds that many rows of group SUP, so both new records reached the
  // server.
  EXPECT_EQ(numeroNaInclusao, total + 2);
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from COMPONEN where GRUPO = 'SUP'")), QString::number(total + 2));
}

}  // namespace
