// The product record rules and the stock lots, on the real window signed in over the demo database.
#include <gtest/gtest.h>

#include <QTest>

#include "data/dm.h"
#include "comum/erros.h"
#include "comum/estado_sessao.h"
#include "support/arquivos.h"
#include "support/janela_demo.h"
#include "screen/tabela_produtos.h"
#include "support/principal.h"

namespace {

// Each test starts signed in as maria on the demo window, with the station's CNPJ set.
class RegrasComponentes : public JanelaDemo {
 protected:
  void SetUp() override {
    JanelaDemo::SetUp();
    AtivarEEntrar(QStringLiteral("maria"), QStringLiteral("1234"));
    EstadoSessao.CnpjEstacao = QStringLiteral("12345678000195");
    // Reading the dialogs here empties their record, so a later DialogosMostrados returns only
    // what the test itself caused. The tests that call it twice rely on this emptying.
    DialogosMostrados();
  }
  TClientDataSet& C() { return DM->Componentes; }
  TCampo& Campo(const char* nome) { return C().FieldByName(QString::fromUtf8(nome)); }
  // The user saves a new product's description, as the navigator's post button does.
  void SalvarDescricao(const QString& descricao) {
    // Edit and Post run the dataset's own post handlers. Processar then lets the queued events run
    // before the test looks at the results.
    C().Edit();
    Campo("COMPONENTE").SetString(descricao);
    C().Post();
    Processar();
  }
};

// Each case keeps only its own codes in COMPONEN. The greatest code compared as text gives the
// prefix and the number. For {"999999","1000000"}, "999999" is the greater text, so the next code
// is 1000000 again. "NOVO-A" is the greatest text but holds no number, so AB0042 is used.
TEST_F(RegrasComponentes, NewCodesFollowTheGreatestCodeAsText) {
  const struct {
    QStringList codigos;
    QString novo;
    QString prefixo;
  } casos[] = {
      {{"000123"}, "000124", ""},
      {{"AB0042", "000123"}, "AB0043", "AB"},
      {{"999999"}, "1000000", ""},
      {{"999999", "1000000"}, "1000000", ""},
      // A code given by another program that holds no number is passed over.
      {{"NOVO-A", "AB0042", "000123"}, "AB0043", "AB"},
      // A new site without any product: the first code.
      {{}, "000001", ""},
  };
  for (const auto& caso : casos) {
    ExecutarSql(QStringLiteral("delete from ESTLOTE"));
    ExecutarSql(QStringLiteral("delete from COMPONEN"));
    for (const QString& codigo : caso.codigos)
      ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, GRUPO) values ('%1', 'MP')").arg(codigo));
    // LerUltimoCodigo also stores the prefix in EstadoSessao.PrefixoCodigo. NovoCodigo adds one
    // and pads with zeros to six characters in all: prefix AB with 42 gives AB0043. A longer
    // number is not cut: 999999 gives 1000000. With no rows the number is 0, so the first code is
    // 000001.
    const int numero = janela_->RegrasComponentes->LerUltimoCodigo();
    EXPECT_EQ(TRegrasComponentes::NovoCodigo(EstadoSessao.PrefixoCodigo, numero), caso.novo) << caso.codigos.join(',').toStdString();
    EXPECT_EQ(EstadoSessao.PrefixoCodigo.texto(), caso.prefixo);
  }
}

TEST_F(RegrasComponentes, ANewProductIsOnTheServerWithItsDefaultsFromTheStart) {
  // Append alone triggers the insert on the server. qWaitFor polls for up to 5 s until the row is
  // back in browse state and the DCB box holds the focus.
  C().Append();
  // The new row is posted by the screen's short timer that waits for a scanner's code, which then
  // leaves the focus in the DCB box.
  QTest::qWaitFor([&] { return C().State() == EstadoDataSet::Navegacao && janela_->PainelComponentes->dbedtDCB->hasFocus(); }, 5000);
  EXPECT_EQ(C().State(), EstadoDataSet::Navegacao);
  // The greatest code of the whole suite is MP0002, a product of another group.
  EXPECT_EQ(Campo("CODIGO").AsString(), QStringLiteral("MP0003"));
  const QString onde = QStringLiteral(" from COMPONEN where CODIGO = 'MP0003'");
  // DCB starts as the product's own code.
  EXPECT_EQ(Consultar(QStringLiteral("select DCB") + onde), QStringLiteral("MP0003"));
  // The eight default columns are joined in the order of the select list and compared as one
  // string.
  EXPECT_EQ(Consultar(QStringLiteral("select GRUPO || UNID || UNID_VENDA || USAR_FORMPRECO || GRUPOF || USOCONTINUO || "
                                     "USAEXCIPIENTE || CONTROLADA") + onde),
            QStringLiteral("SUPununSNNSNão"));
  // DENSIDADE starts at zero and the three factors sum to 3. COMPONENTE stays null until a
  // description is typed. ProdutoNovo is cleared once the row is on the server.
  EXPECT_EQ(Consultar(QStringLiteral("select DENSIDADE") + onde), QStringLiteral("0.00000000"));
  EXPECT_EQ(Consultar(QStringLiteral("select FATORCORRECAO + FATORDILUICAO + DIVISORUNID") + onde), QStringLiteral("3.00000000"));
  EXPECT_EQ(Consultar(QStringLiteral("select coalesce(COMPONENTE, 'nulo')") + onde), QStringLiteral("nulo"));
  EXPECT_FALSE(EstadoSessao.ProdutoNovo);
  EXPECT_TRUE(janela_->PainelComponentes->dbedtDCB->hasFocus());
}

TEST_F(RegrasComponentes, SellingWithoutLotGivesOneInitialLotAtTheFirstSaveWithADescription) {
  // Only "SIM" in any letter case turns on the initial lot. "S" and the empty value do not. The
  // pending flag is set at Append, but the lot is written only at the first save with a
  // description.
  for (const char* valor : {"SIM", "sim", "S", ""}) {
    const bool comLote = QString::fromUtf8(valor).toUpper() == QLatin1String("SIM");
    EstadoSessao.PermitirVendaSemLote = QString::fromUtf8(valor);
    C().Append();
    Processar();
    const QString codigo = Campo("CODIGO").AsString();
    EXPECT_EQ(EstadoSessao.CriarLotePendente, comLote) << valor;
    SalvarDescricao(QStringLiteral("Produto ") + codigo);
    const QString lotes = QStringLiteral(" from ESTLOTE where CODIGO = '%1'").arg(codigo);
    EXPECT_EQ(Consultar(QStringLiteral("select count(*)") + lotes), comLote ? QStringLiteral("1") : QStringLiteral("0")) << valor;
    if (!comLote) continue;
    // The lot's fields are joined with '|'. The supplier and the laboratory are both filled from
    // TABLAB, which the next test empties.
    EXPECT_EQ(Consultar(QStringLiteral("select LOTE || '|' || SITUACAO || '|' || FORNECEDOR || '|' || LABORATORIO || '|' || DESCRICAO") + lotes),
              QStringLiteral("-|Estoque|Farmacia Morvane|Farmacia Morvane|Produto ") + codigo);
    EXPECT_EQ(Consultar(QStringLiteral("select SALDOCORRENTE + SALDOPREVISTO") + lotes), QStringLiteral("2000000.00000000"));
    // The validity is ten years after today.
    EXPECT_EQ(Consultar(QStringLiteral("select VALIDADE") + lotes), QDate::currentDate().addYears(10).toString(Qt::ISODate));
    // The stock follows at the next move onto the product.
    C().First();
    C().Locate(QStringLiteral("CODIGO"), codigo);
    EXPECT_EQ(Campo("QDEESTOQUE").AsFloat(), 1000000.0);
  }
}

// With TABLAB empty, the supplier and the laboratory stay empty instead of raising an error. The
// apostrophe in the description must reach the lot unchanged, with no dialog shown.
TEST_F(RegrasComponentes, AStoreWithoutLaboratoryAndADescriptionWithAnApostropheStillGetTheLot) {
  ExecutarSql(QStringLiteral("delete from TABLAB"));
  EstadoSessao.PermitirVendaSemLote = QStringLiteral("SIM");
  C().Append();
  Processar();
  const QString codigo = Campo("CODIGO").AsString();
  SalvarDescricao(QStringLiteral("Pote d'agua"));
  EXPECT_TRUE(DialogosMostrados().isEmpty());
  EXPECT_EQ(Consultar(QStringLiteral("select DESCRICAO || '|' || FORNECEDOR || '|' || LABORATORIO from ESTLOTE where CODIGO = '%1'").arg(codigo)),
            QStringLiteral("Pote d'agua||"));
}

TEST_F(RegrasComponentes, ALotThatCannotBeInsertedIsReportedAndThePostGoesOn) {
  EstadoSessao.PermitirVendaSemLote = QStringLiteral("SIM");
  C().Append();
  Processar();
  // A code longer than the lot's CODIGO column: the server refuses the lot.
  C().Edit();
  Campo("CODIGO").SetString(QStringLiteral("12345678901234567"));
  Campo("COMPONENTE").SetString(QStringLiteral("Codigo comprido"));
  janela_->PainelComponentes->DBEdit50->setText(QStringLiteral("12345678901234567"));
  C().Post();
  // The refused lot gives exactly one dialog, quoting the description. The product row itself
  // stays committed, and the pending flag is cleared, so the lot is not tried again.
  EXPECT_EQ(DialogosMostrados(), QStringList{QStringLiteral("Erro ao tentar incluir estoque para \"'Codigo comprido'\". Insira o estoque "
                                                            "manualmente acessando a \"Tela Posição Atual do Estoque\".")});
  EXPECT_EQ(Consultar(QStringLiteral("select COMPONENTE from COMPONEN where CODIGO = '12345678901234567'")), QStringLiteral("Codigo comprido"));
  EXPECT_FALSE(EstadoSessao.CriarLotePendente);
}

// The lots are inserted behind the dataset's back, so the field keeps 0 until the cursor leaves
// and comes back. Then 5 + 7.5 = 12.5 appears in the field, is written to COMPONEN on the server,
// and the lot dataset holds the two lots.
TEST_F(RegrasComponentes, TheStockIsTheSumOfTheLotsAtEveryMove) {
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
  EXPECT_EQ(Campo("QDEESTOQUE").AsFloat(), 0.0);
  ExecutarSql(QStringLiteral("insert into ESTLOTE (DESCRICAO, LOTE, FORNECEDOR, CODIGO, SALDOCORRENTE) values ('x', 'A', 'F', '000002', 5)"));
  ExecutarSql(QStringLiteral("insert into ESTLOTE (DESCRICAO, LOTE, FORNECEDOR, CODIGO, SALDOCORRENTE) values ('x', 'B', 'F', '000002', 7.5)"));
  EXPECT_EQ(Campo("QDEESTOQUE").AsFloat(), 0.0);
  C().Next();
  C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002"));
  EXPECT_EQ(Campo("QDEESTOQUE").AsFloat(), 12.5);
  EXPECT_EQ(Consultar(QStringLiteral("select QDEESTOQUE from COMPONEN where CODIGO = '000002'")), QStringLiteral("12.5"));
  EXPECT_EQ(DM->ESTLOTE.RecordCount(), 2);
}

// The first save that changes a description asks once, quoting the old one.
// PerguntaSubstituicaoFeita then stays set, so a second product's new description asks nothing for
// the rest of the session.
TEST_F(RegrasComponentes, TheSubstitutionQuestionIsAskedOncePerRun) {
  C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000001"));
  Processar();
  const QString agulha = QStringLiteral("Agulha descartavel 25x7");
  SalvarDescricao(QStringLiteral("Agulha hipodermica 25x7"));
  janela_->PainelComponentes->DBEdit1->setText(QStringLiteral("Agulha hipodermica 25x7"));
  const QStringList dialogos = DialogosMostrados();
  ASSERT_EQ(dialogos.size(), 1);
  EXPECT_EQ(dialogos.first(), QStringLiteral("Deseja substituir a descrição \"") + agulha +
                                  QStringLiteral("\" pela nova descrição \"Agulha hipodermica 25x7\" nos registros anteriores de "
                                                 "todos os arquivos do sistema?"));
  EXPECT_TRUE(EstadoSessao.PerguntaSubstituicaoFeita);
  C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002"));
  SalvarDescricao(QStringLiteral("Outra descricao"));
  EXPECT_TRUE(DialogosMostrados().isEmpty());
}

// Only the first 40 characters are compared. "... A" and "... B" differ at character 42, so no
// question is asked and the flag stays clear.
TEST_F(RegrasComponentes, DescriptionsEqualInTheirFirstFortyCharactersAskNothing) {
  const QString longa = QStringLiteral("Descricao com exatamente quarenta letras");
  ASSERT_EQ(longa.size(), 40);
  ExecutarSql(QStringLiteral("update COMPONEN set COMPONENTE = '%1 A' where CODIGO = '000001'").arg(longa));
  C().Refresh();
  C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000001"));
  janela_->PainelComponentes->DBEdit1->setText(longa + QStringLiteral(" B"));
  C().Edit();
  Campo("COMPONENTE").SetString(longa + QStringLiteral(" B"));
  C().Post();
  EXPECT_EQ(DialogosMostrados(), QStringList());
  EXPECT_FALSE(EstadoSessao.PerguntaSubstituicaoFeita);
}

// With the flag preset, no substitution dialog is asked. In each round the slot records every text
// the box shows during the post. With the table view shown, the post sets the box to "agua" once.
// Hidden, "agua" is followed by "Agua". The last text recorded in each round is the stored value.
TEST_F(RegrasComponentes, APostNormalisesTheDescriptionBoxOnceWithTheTableViewShownAndTwiceWithItHidden) {
  C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000001"));
  EstadoSessao.PerguntaSubstituicaoFeita = true;
  QLineEdit* descricao = janela_->PainelComponentes->DBEdit1;
  for (bool tabela : {true, false}) {
    janela_->PainelComponentes->pnlTabProdutos->setVisible(tabela);
    C().Edit();
    descricao->setText(QStringLiteral("Água"));
    QStringList mostrados;
    // The slot is connected only around Post, so the setText that starts each round is not
    // recorded.
    auto conexao = QObject::connect(descricao, &QLineEdit::textChanged, [&](const QString& texto) { mostrados << texto; });
    C().Post();
    QObject::disconnect(conexao);
    // The box shows the stored value again once the post has ended.
    ASSERT_FALSE(mostrados.isEmpty());
    EXPECT_EQ(mostrados.takeLast(), Campo("COMPONENTE").AsString());
    EXPECT_EQ(mostrados, tabela ? QStringList{"agua"} : (QStringList{"agua", "Agua"})) << tabela;
  }
}

// DefinirMarcaTabela(1) stands for a key pressed in the table view. The next post is refused and
// the mark goes back to 0. An explicit Post then throws EAbort, the edit is cancelled to browse
// state, 77 is lost, no change stays pending, and the description box is left disabled.
TEST_F(RegrasComponentes, AfterAKeyInTheTableViewTheNextPostIsRefusedAndDiscarded) {
  C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000003"));
  janela_->PainelComponentes->DefinirMarcaTabela(1);
  C().Next();  // the automatic post of the move is refused too
  EXPECT_EQ(janela_->PainelComponentes->MarcaTabela(), 0);
  janela_->PainelComponentes->DefinirMarcaTabela(1);
  C().Edit();
  Campo("ESTOQUEMAXIMO").SetString(QStringLiteral("77"));
  EXPECT_THROW(C().Post(), EAbort);
  EXPECT_EQ(C().State(), EstadoDataSet::Navegacao);
  EXPECT_EQ(janela_->PainelComponentes->MarcaTabela(), 0);
  EXPECT_NE(Campo("ESTOQUEMAXIMO").AsString(), QStringLiteral("77"));
  EXPECT_EQ(C().ChangeCount(), 0);
  EXPECT_FALSE(janela_->PainelComponentes->DBEdit1->isEnabled());  // locked by the cancel
}

// The delete also removes a lot written by another program straight to the server. ESTLOTE stays
// open while other products remain.
TEST_F(RegrasComponentes, DeletingAProductRemovesAllItsLotsAndTheLastOneClosesTheLots) {
  C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000003"));
  ExecutarSql(QStringLiteral("insert into ESTLOTE (DESCRICAO, LOTE, FORNECEDOR, CODIGO) values ('outro programa', 'Z', 'F', '000003')"));
  C().Delete();
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from ESTLOTE where CODIGO = '000003'")), QStringLiteral("0"));
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from COMPONEN where CODIGO = '000003'")), QStringLiteral("0"));
  EXPECT_TRUE(DM->ESTLOTE.Active());

  janela_->close();
  // The command text is replaced before activation, so the window loads only product 000005.
  // Deleting it empties the dataset and closes ESTLOTE.
  DM->SQLDS_Componen.CommandText = ComandoProdutoUnico(QStringLiteral("000005"));
  Ativar({QStringLiteral("000005")});
  Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  ASSERT_EQ(C().RecordCount(), 1);
  C().Delete();
  EXPECT_TRUE(C().IsEmpty());
  EXPECT_FALSE(DM->ESTLOTE.Active());
}

TEST_F(RegrasComponentes, AWorkstationWhoseNewCodeWasTakenMeanwhileWritesTheNextOne) {
  // Another workstation takes the next code between this one's reading and its insert.
  C().BeforeInsert = [this, antes = C().BeforeInsert](TClientDataSet& ds) {
    antes(ds);
    ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('%1', 'Da outra estacao', 'SUP')")
                    .arg(TRegrasComponentes::NovoCodigo(EstadoSessao.PrefixoCodigo, EstadoSessao.NumeroUltimoCodigo)));
  };
  C().Append();
  Processar();
  // The collision is reported once. The product is written as MP0004 with DCB following the new
  // code, and nothing stays pending.
  EXPECT_EQ(DialogosMostrados(), QStringList{QStringLiteral("O código MP0003 foi usado por outro terminal ao mesmo tempo. "
                                                           "Este produto foi gravado com o código MP0004.")});
  EXPECT_EQ(Consultar(QStringLiteral("select COMPONENTE from COMPONEN where CODIGO = 'MP0003'")), QStringLiteral("Da outra estacao"));
  EXPECT_EQ(Consultar(QStringLiteral("select DCB from COMPONEN where CODIGO = 'MP0004'")), QStringLiteral("MP0004"));
  EXPECT_EQ(C().ChangeCount(), 0);
  EXPECT_EQ(C().FieldByName(QStringLiteral("CODIGO")).AsString(), QStringLiteral("MP0004"));
}

TEST_F(RegrasComponentes, LeavingBarCodeAndCodeEmptyTakesACodeNotInUse) {
  // The greatest code of another group is a text: it reads as 0.
  EXPECT_EQ(TPainelComponentes::ProximoCodigoSuprimento(), 0);
  ExecutarSql(QStringLiteral("delete from COMPONEN where GRUPO <> 'SUP'"));
  ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, GRUPO) values ('41', 'MP')"));
  ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, GRUPO) values ('42', 'SUP')"));
  // Once the only non-SUP code is '41', the greatest is 41. CodigoLivre starts after it, skips 42
  // (held by a supply product) and returns 43.
  EXPECT_EQ(TPainelComponentes::ProximoCodigoSuprimento(), 41);
  EXPECT_EQ(TPainelComponentes::CodigoLivre(41), QStringLiteral("43"));
}

}  // namespace

// Unlike RegrasComponentes, this fixture signs in during no SetUp. Each test activates with its
// own arguments and signs in only where it needs to.
class LinhaDeComando : public JanelaDemo {};

TEST_F(LinhaDeComando, AnEmptyTableTakesTheFirstInsertWithoutAConversionError) {
  ExecutarSql(QStringLiteral("delete from ESTLOTE"));
  ExecutarSql(QStringLiteral("delete from COMPONEN"));
  Ativar();
  Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  DialogosMostrados();
  // The empty list asks for the product's code, as at the sign-in; the first code itself is the
  // rules' (000001), stored by the site walkthrough on a real desktop.
  EXPECT_NO_THROW(DM->Componentes.Append());
  Processar();
  // Any dialog shown may only ask for the product's code. A conversion error on the empty table
  // would have thrown from Append instead.
  for (const QString& dialogo : DialogosMostrados())
    EXPECT_EQ(dialogo, QStringLiteral("Favor digitar o Código do Produto"));
}

// Mode "3" with a code activates with that product already committed. The login panel stays
// visible and every command button is disabled.
TEST_F(LinhaDeComando, ModeThreeEndsWithTheGivenCodeOnTheServerAndTheScreenLocked) {
  Ativar({QStringLiteral("3"), QStringLiteral("PRD777")});
  EXPECT_TRUE(janela_->AtivacaoConcluida());
  EXPECT_TRUE(janela_->PainelLogin->isVisible());
  EXPECT_EQ(DM->Componentes.FieldByName(QStringLiteral("CODIGO")).AsString(), QStringLiteral("PRD777"));
  EXPECT_EQ(janela_->PainelComponentes->DBEdit50->text(), QStringLiteral("PRD777"));
  EXPECT_EQ(DM->Componentes.ChangeCount(), 0);
  for (QPushButton* botao : janela_->PainelComponentes->BotoesComando()) EXPECT_FALSE(botao->isEnabled());
  // A second connection reads the row, so the group SUP and the DCB equal to the code are shown to
  // be committed, not only in the local dataset.
  ConexaoSQL conexao(QStringLiteral("Outra"), banco(), QStringLiteral("WIN1252"));
  TransacaoFirebird transacao(conexao.Anexo());
  ComandoFirebird comando(conexao.Anexo(), transacao, QStringLiteral("select GRUPO, DCB from COMPONEN where CODIGO = 'PRD777'"));
  comando.Abrir();
  ASSERT_TRUE(comando.Proximo());
  EXPECT_EQ(ValorComoTexto(comando.Linha()[0]), QStringLiteral("SUP"));
  EXPECT_EQ(ValorComoTexto(comando.Linha()[1]), QStringLiteral("PRD777"));
  EXPECT_FALSE(comando.Proximo());
}

// A product code holds 20 characters, a lot's code 13: a longer supply code has no lots, and its
// product is browsed, edited and deleted like any other, from the very first activation on.
TEST_F(LinhaDeComando, ASupplyCodeLongerThanALotsCodeHasNoLots) {
  // 16 characters: within the product's 20 but past the lot's 13.
  const QString longo = QStringLiteral("SUP-000000000016");
  ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, DCB, QDEESTOQUE) "
                             "values ('%1', 'Abaixador de lingua', 'SUP', 'pct', '7891000000994', 5)").arg(longo));
  Ativar();
  EXPECT_TRUE(janela_->AtivacaoConcluida());
  TClientDataSet& c = DM->Componentes;
  EXPECT_EQ(c.FieldByName(QStringLiteral("CODIGO")).AsString(), longo);  // the first product, current at activation
  Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  // Next and Prior move away and back so QDEESTOQUE is recomputed. The insert stored 5, but with
  // no lots the sum is 0.
  c.Next();
  c.Prior();
  EXPECT_EQ(c.FieldByName(QStringLiteral("QDEESTOQUE")).AsFloat(), 0);
  c.Edit();
  c.FieldByName(QStringLiteral("ESTOQUEMAXIMO")).SetString(QStringLiteral("40"));
  c.Post();
  EXPECT_EQ(c.ChangeCount(), 0);
  c.Delete();
  EXPECT_EQ(c.ChangeCount(), 0);
  // The edit, the post and the delete each leave no pending change and no dialog. The count from a
  // separate connection confirms that the row is gone.
  EXPECT_EQ(DialogosMostrados(), QStringList());
  ConexaoSQL conexao(QStringLiteral("Outra"), banco(), QStringLiteral("WIN1252"));
  TransacaoFirebird transacao(conexao.Anexo());
  ComandoFirebird comando(conexao.Anexo(), transacao, QStringLiteral("select count(*) from COMPONEN where CODIGO = '%1'").arg(longo));
  comando.Abrir();
  ASSERT_TRUE(comando.Proximo());
  EXPECT_EQ(ValorComoTexto(comando.Linha()[0]), QStringLiteral("0"));

  // Mode "3" with a code longer than the field keeps its first 20 characters.
  janela_.reset();
  // 200 X's are cut to the field's 20, and the row still commits with nothing pending.
  Ativar({QStringLiteral("3"), QString(200, QLatin1Char('X'))});
  EXPECT_TRUE(janela_->AtivacaoConcluida());
  EXPECT_EQ(DM->Componentes.FieldByName(QStringLiteral("CODIGO")).AsString(), QString(20, QLatin1Char('X')));
  EXPECT_EQ(DM->Componentes.ChangeCount(), 0);
}

TEST(ValidadeInicial, IsTenYearsAheadWithTheDayClampedToTheMonth) {
  // 2034 has no 29 February, so the ten years land on the 28th. The day is clamped, not carried
  // into March.
  EXPECT_EQ(TRegrasComponentes::ValidadeInicial(QDate(2024, 2, 29)), QDate(2034, 2, 28));
  EXPECT_EQ(TRegrasComponentes::ValidadeInicial(QDate(2026, 12, 12)), QDate(2036, 12, 12));
}

// The tutorial base is created with --demo next to the main one. The post and the delete each
// commit at once, leaving ChangeCount at 0. Closing and reopening then shows 12 rows after the one
// delete, with the rewritten text kept.
TEST_F(LinhaDeComando, TheManualRulesApplyAndRefreshEveryPostAndDelete) {
  CriarBase(QStringLiteral("tutorial"), pasta_.filePath(QStringLiteral("Tutorial.bd")), {QStringLiteral("--demo")});
  Ativar();
  TClientDataSet& t = DM->Tutorial;
  t.Open();
  ASSERT_TRUE(t.Locate(QStringLiteral("ASSUNTO"), QStringLiteral("CUSTO UNITÁRIO R$ - Prod. Revenda")));
  t.Edit();
  t.FieldByName(QStringLiteral("TEXTO")).SetString(QStringLiteral("Página reescrita"));
  t.Post();
  EXPECT_EQ(t.ChangeCount(), 0);
  ASSERT_TRUE(t.Locate(QStringLiteral("ASSUNTO"), QStringLiteral("DCB - Prod. Revenda")));
  t.Delete();
  EXPECT_EQ(t.ChangeCount(), 0);
  t.Close();
  t.Open();
  EXPECT_EQ(t.RecordCount(), 12);
  ASSERT_TRUE(t.Locate(QStringLiteral("ASSUNTO"), QStringLiteral("CUSTO UNITÁRIO R$ - Prod. Revenda")));
  EXPECT_EQ(t.FieldByName(QStringLiteral("TEXTO")).AsString(), QStringLiteral("Página reescrita"));
}
