// The product panel on the real window, signed in on the demo database: layout, keys, box rules.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "data/dm.h"
#include "comum/caminhos_locais.h"
#include "comum/estado_sessao.h"
#include "support/janela_demo.h"
#include "support/principal.h"

namespace {

class PainelComponentes : public TelaAssinada {
 protected:
  void SetUp() override {
    TelaAssinada::SetUp();
    painel_->LiberarCampos();
  }
  TCampo& Campo(const char* nome) { return DM->Componentes.FieldByName(QString::fromUtf8(nome)); }
  // Types into a box that has been given the focus, then leaves it with Tab.
  void DigitarESair(QWidget* caixa, const QString& texto) {
    caixa->setFocus();
    Processar();
    QWidget* alvo = caixa == painel_->DBCBUnid ? painel_->DBCBUnid->lineEdit() : caixa;
    static_cast<QLineEdit*>(alvo)->selectAll();
    if (texto.isEmpty())
      QTest::keyClick(alvo, Qt::Key_Delete);
    else
      Digitar(alvo, texto);
    Processar();
    QTest::keyClick(alvo, Qt::Key_Tab);
    Processar();
  }
};

TEST_F(PainelComponentes, LayoutFollowsTheSuiteScreen) {
  const struct {
    QWidget* controle;
    QRect geometria;
  } casos[] = {
      {painel_->dbedtDCB, {16, 94, 330, 24}},      {painel_->DBEdit50, {15, 144, 331, 24}},
      {painel_->DBEdit1, {16, 194, 721, 24}},      {painel_->DBCBUnid, {16, 246, 157, 24}},
      {painel_->DBEdit25, {16, 303, 176, 24}},     {painel_->DBEdit90, {16, 360, 171, 24}},
      {painel_->DBEdit2, {16, 418, 167, 24}},      {painel_->DBNavigator1, {16, 12, 225, 48}},
      {painel_->botgradecomp, {245, 12, 116, 48}}, {painel_->BotPesqcomp, {366, 12, 123, 48}},
      {painel_->BotApagarComp, {496, 12, 157, 48}}, {painel_->BotFecharComp, {660, 12, 98, 48}},
      {painel_->BotAlterar, {48, 23, 34, 19}},     {painel_->BotCancela, {150, 23, 43, 19}},
  };
  for (const auto& caso : casos) EXPECT_EQ(caso.controle->geometry(), caso.geometria) << caso.controle->objectName().toStdString();
  EXPECT_EQ(painel_->dbedtDCB->toolTip(), QStringLiteral("Registro MS"));
  EXPECT_EQ(painel_->DBEdit50->toolTip(), QStringLiteral("Este campo será preenchido automaticamente pelo sistema"));
  EXPECT_EQ(painel_->Label2->text(), QStringLiteral("Descrição do Produto"));
  EXPECT_EQ(painel_->DBEdit1->font().pixelSize(), 13);
  // The four small buttons lie beneath the navigator bar.
  EXPECT_EQ(painel_->childAt(QPoint(60, 30))->parentWidget(), painel_->DBNavigator1);
  // Tab order of the boxes.
  QWidget* caixa = painel_->dbedtDCB;
  for (QWidget* seguinte : {static_cast<QWidget*>(painel_->DBEdit50), static_cast<QWidget*>(painel_->DBEdit1),
                            static_cast<QWidget*>(painel_->DBCBUnid)}) {
    caixa = caixa->nextInFocusChain();
    while (caixa->focusPolicy() == Qt::NoFocus) caixa = caixa->nextInFocusChain();
    EXPECT_EQ(caixa, seguinte);
  }
  const QString png = PastaDoExecutavel() + QStringLiteral("tela-apos-login.png");
  EXPECT_TRUE(janela_->grab().save(png, "PNG"));
}

TEST_F(PainelComponentes, AcceleratorsFollowTheControlOrder) {
  QSignalSpy apagar(painel_->BotApagarComp, &QPushButton::clicked);
  QSignalSpy alterar(painel_->BotAlterar, &QPushButton::clicked);
  QSignalSpy salva(painel_->BotSalva, &QPushButton::clicked);
  QSignalSpy sair(painel_->BotFecharComp, &QPushButton::clicked);
  QSignalSpy inclui(painel_->BotInclui, &QPushButton::clicked);
  QTest::keyClick(painel_->DBEdit1, Qt::Key_A, Qt::AltModifier);
  // The deletion panel opened and disabled the buttons: closed again for the next keys.
  janela_->PainelSenha->hide();
  painel_->HabilitarBotoes();
  QTest::keyClick(painel_->DBEdit1, Qt::Key_S, Qt::AltModifier);
  QTest::keyClick(painel_->DBEdit1, Qt::Key_Plus, Qt::AltModifier);
  // Hiding the panel moved the focus to the code box, which sends it on to the description: the
  // keys typed meanwhile act once the screen has settled.
  Processar();
  EXPECT_EQ(apagar.count(), 1);
  EXPECT_EQ(alterar.count(), 0);
  EXPECT_EQ(salva.count(), 1);
  EXPECT_EQ(sair.count(), 0);
  EXPECT_EQ(inclui.count(), 1);
  painel_->DesabilitarBotoes();
  QTest::keyClick(painel_->DBEdit1, Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(apagar.count(), 1);
  EXPECT_TRUE(janela_->isVisible());
}

TEST_F(PainelComponentes, ATypedUnitIsStoredInLowerCaseInBothUnitFields) {
  DigitarESair(painel_->DBCBUnid, QStringLiteral("CX"));
  EXPECT_TRUE(DialogosMostrados().isEmpty());
  EXPECT_EQ(Campo("Unid").AsString(), QStringLiteral("cx"));
  EXPECT_EQ(Campo("Unid_Venda").AsString(), QStringLiteral("cx"));
  EXPECT_EQ(painel_->DBCBUnid->currentText(), QStringLiteral("cx"));
  EXPECT_TRUE(painel_->DBEdit25->hasFocus());
  EXPECT_FALSE(DM->Unidades.Active());
}

TEST_F(PainelComponentes, AnUnknownUnitIsRefusedAndKeepsTheFocus) {
  DigitarESair(painel_->DBCBUnid, QStringLiteral("xyz"));
  EXPECT_EQ(DialogosMostrados(), QStringList{QStringLiteral("Unidade não especificada na Tabela de Unidades.")});
  EXPECT_TRUE(painel_->DBCBUnid->hasFocus());
  EXPECT_EQ(Campo("UNID_VENDA").AsString(), QStringLiteral("un"));
  // After a cancel the next exit performs no check at all.
  EstadoSessao.PularChecagemUnidade = true;
  DigitarESair(painel_->DBCBUnid, QStringLiteral("abc"));
  EXPECT_TRUE(DialogosMostrados().isEmpty());
  EXPECT_FALSE(EstadoSessao.PularChecagemUnidade);
}

TEST_F(PainelComponentes, TheCostMustBeAtLeastOneTenThousandth) {
  const QString mensagem = QStringLiteral("Atenção: O campo \"Custo Unitário\" não pode ser menor que R$ 0,0001. Favor Corrigir!!!");
  const struct {
    QString custo;
    bool aceito;
  } casos[] = {{QStringLiteral("0.0001"), true}, {QStringLiteral("0.00009"), false}, {QString(), false}, {QStringLiteral("12.5"), true}};
  for (const auto& caso : casos) {
    DigitarESair(painel_->DBEdit2, caso.custo);
    EXPECT_EQ(DialogosMostrados(), caso.aceito ? QStringList() : QStringList{mensagem}) << caso.custo.toStdString();
    EXPECT_EQ(painel_->DBEdit2->hasFocus(), !caso.aceito) << caso.custo.toStdString();
    if (!caso.aceito) continue;
    EXPECT_EQ(Campo("CUSTOUNITR").AsDecimal(), DecimalExato::DeTexto(caso.custo, 8));
  }
}

TEST_F(PainelComponentes, TheDescriptionRefusesApostrophesAndIsNormalisedOnEntryAndExit) {
  DigitarESair(painel_->DBEdit1, QStringLiteral("ÁGUA D'AGUA"));
  EXPECT_EQ(DialogosMostrados(), QStringList{QStringLiteral("Favor não utilizar apóstrofos na descrição do produto")});
  EXPECT_EQ(painel_->DBEdit1->text(), QStringLiteral("agua dagua"));
  // Leaving the unit box sends the focus to the minimum stock; the description is entered from there.
  painel_->DBEdit25->setFocus();
  Processar();
  painel_->DBEdit1->setFocus();
  Processar();
  EXPECT_EQ(painel_->DBEdit1->text(), QStringLiteral("Agua dagua"));
  EXPECT_EQ(painel_->DBEdit1->selectedText(), QStringLiteral("Agua dagua"));
  DM->Componentes.Post();
  EXPECT_EQ(Campo("COMPONENTE").AsString(), QStringLiteral("Agua dagua"));
}

TEST_F(PainelComponentes, EnteringTheDescriptionWithoutBarCodeSendsTheFocusToIt) {
  painel_->DBEdit25->setFocus();
  Processar();
  DM->Componentes.Edit();
  Campo("DCB").Clear();
  painel_->dbedtDCB->setReadOnly(true);
  painel_->DBEdit1->setFocus();
  Processar();
  EXPECT_EQ(DialogosMostrados(), QStringList{QStringLiteral("Favor digitar o Código do Produto")});
  EXPECT_TRUE(painel_->dbedtDCB->hasFocus());
  EXPECT_FALSE(painel_->dbedtDCB->isReadOnly());
}

TEST_F(PainelComponentes, LeavingTheBarCodeWithNoCodeCopiesItIntoTheCode) {
  DM->Componentes.Edit();
  Campo("CODIGO").Clear();
  Campo("DCB").Clear();
  Processar();
  EXPECT_TRUE(painel_->DBEdit50->text().isEmpty());
  DigitarESair(painel_->dbedtDCB, QStringLiteral("7890000012345"));
  EXPECT_EQ(Campo("CODIGO").AsString(), QStringLiteral("7890000012345"));
  EXPECT_EQ(painel_->DBEdit50->text(), QStringLiteral("7890000012345"));
}

TEST_F(PainelComponentes, ClickingTheCodeBoxLandsInTheDescription) {
  painel_->TravarCampos();
  QTest::mouseClick(painel_->DBEdit50, Qt::LeftButton);
  Processar();
  EXPECT_TRUE(painel_->DBEdit1->isEnabled());
  EXPECT_TRUE(painel_->DBEdit1->hasFocus());
}

TEST_F(PainelComponentes, EscInTheDescriptionDuringAnEditThenTabClosesTheWindow) {
  painel_->DBEdit1->setFocus();
  Processar();
  painel_->DesabilitarBotoes();  // an edit in progress: the cancel button is out of reach
  QTest::keyClicks(painel_->DBEdit1, QStringLiteral(" x"));
  QTest::keyClick(painel_->DBEdit1, Qt::Key_Escape);
  EXPECT_EQ(painel_->DBEdit1->text(), QStringLiteral("Agulha descartavel 25x7"));  // the stored value is back
  EXPECT_TRUE(janela_->isVisible());
  QTest::keyClick(painel_->DBEdit1, Qt::Key_Tab);
  Processar();
  EXPECT_FALSE(janela_->isVisible());
}

// What is typed belongs to the record the box showed when it was typed: a rule writing another
// field keeps it, a cancel drops it, a move posts it into that record only.
TEST_F(PainelComponentes, TypedTextBelongsToTheRecordItWasTypedOn) {
  TClientDataSet& c = DM->Componentes;
  c.Post();
  const QString guardado = Campo("ESTOQUEMAXIMO").DisplayText();
  painel_->DBEdit90->setFocus();
  Processar();
  painel_->DBEdit90->selectAll();
  Digitar(painel_->DBEdit90, QStringLiteral("77"));
  EXPECT_EQ(c.State(), EstadoDataSet::Edicao);  // the key started the edit
  Campo("UNID").SetString(QStringLiteral("cx"));
  EXPECT_EQ(painel_->DBEdit90->text(), QStringLiteral("77"));
  c.Cancel();
  EXPECT_EQ(painel_->DBEdit90->text(), guardado);

  painel_->LiberarCampos();
  painel_->DBEdit90->setFocus();
  Processar();
  painel_->DBEdit90->selectAll();
  Digitar(painel_->DBEdit90, QStringLiteral("88"));
  c.Next();
  EXPECT_EQ(painel_->DBEdit90->text(), Campo("ESTOQUEMAXIMO").EditText());  // the box still has the focus
  EXPECT_NE(Campo("ESTOQUEMAXIMO").AsString(), QStringLiteral("88"));
  c.First();
  EXPECT_EQ(Campo("ESTOQUEMAXIMO").AsString(), QStringLiteral("88"));
}

// A drop or an input method's text never changes a box the rules keep out of reach (the code box,
// and the cost box of a user without the cost right), nor a locked one; the description takes both.
TEST_F(PainelComponentes, DropsAndInputMethodsChangeNoBoxOutOfReachOrLocked) {
  const bool acessoCusto = EstadoSessao.AcessoCusto;
  EstadoSessao.AcessoCusto = false;
  painel_->DBEdit90->setEnabled(false);
  const struct {
    QLineEdit* caixa;
    bool alteravel;
  } casos[] = {{painel_->DBEdit2, false}, {painel_->DBEdit50, false}, {painel_->DBEdit90, false}, {painel_->DBEdit1, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caixa->objectName().toStdString());
    const QString antes = caso.caixa->text();
    QMimeData dados;
    dados.setText(QStringLiteral("999"));
    const QPoint ponto = caso.caixa->rect().center();
    QDragEnterEvent entrada(ponto, Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(caso.caixa, &entrada);
    QDropEvent soltar(QPointF(ponto), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(caso.caixa, &soltar);
    EXPECT_EQ(caso.caixa->text() != antes, caso.alteravel) << caso.caixa->text().toStdString();
    const QString depoisDoSoltar = caso.caixa->text();
    QInputMethodEvent metodo;
    metodo.setCommitString(QStringLiteral("888"));
    QApplication::sendEvent(caso.caixa, &metodo);
    EXPECT_EQ(caso.caixa->text() != depoisDoSoltar, caso.alteravel) << caso.caixa->text().toStdString();
  }
  EstadoSessao.AcessoCusto = acessoCusto;
}

TEST_F(PainelComponentes, EnterMovesToTheNextBox) {
  painel_->DBEdit25->setFocus();
  QTest::keyClick(painel_->DBEdit25, Qt::Key_Return);
  EXPECT_TRUE(painel_->DBEdit90->hasFocus());
}

}  // namespace
