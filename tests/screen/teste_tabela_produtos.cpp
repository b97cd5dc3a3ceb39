// The table view on the real window: shading by record number, the typed search, the marker every
// key sets, and the screen each way out and each kind of move leaves.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "data/dm.h"
#include "screen/grade_dados.h"
#include "screen/tabela_produtos.h"
#include "support/janela_demo.h"
#include "support/principal.h"

namespace {

// Built on JanelaDemo rather than the signed-in fixture, because the products are replaced before
// signing in, so that the panel loads exactly these 40.
class TabelaProdutos : public JanelaDemo {
 protected:
  void SetUp() override {
    JanelaDemo::SetUp();
    // Alfa, Beta, Delta, Gama, then enough products for the grid to scroll.
    ExecutarSql(QStringLiteral("delete from ESTLOTE"));
    // Every SUP product goes, so the grid shows only the ones inserted below.
    ExecutarSql(QStringLiteral("delete from COMPONEN where GRUPO = 'SUP'"));
    int codigo = 0;
    QStringList nomes = {QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Gama")};
    // Zero-padded, Zeta 01 to Zeta 36 sort after Gama in number order; the four named products
    // take codes 000001 to 000004 and the Zeta ones 000005 to 000040, each with its code as DCB
    // and a cost of 1.
    for (int i = 1; i <= 36; ++i) nomes << QStringLiteral("Zeta %1").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString& nome : nomes)
      ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, DCB, CUSTOUNITR) values ('%1', '%2', 'SUP', '%1', 1)")
                      .arg(++codigo, 6, 10, QLatin1Char('0'))
                      .arg(nome));
    // Signing in only after the inserts lets the panel's dataset load them.
    AtivarEEntrar(QStringLiteral("maria"), QStringLiteral("1234"));
    painel_ = janela_->PainelComponentes;
    tabela_ = painel_->pnlTabProdutos;
    grade_ = tabela_->GradeComponentes;
    DialogosMostrados();
  }
  void Abrir() {
    painel_->botgradecomp->click();
    Processar();
  }
  void Teclar(const QString& teclas) {
    // Each character goes to the grid as its own key press.
    for (QChar c : teclas) QTest::keyClick(grade_, c.toLatin1());
    Processar();
  }
  QString Atual() { return DM->Componentes.FieldByName(QStringLiteral("COMPONENTE")).AsString(); }
  QColor CorDaCelula(int linha, int coluna) {
    const QImage imagem = grade_->viewport()->grab().toImage();
    // The sample is taken 4 pixels inside the cell's right edge and top.
    return imagem.pixelColor(grade_->columnViewportPosition(coluna) + grade_->columnWidth(coluna) - 4,
                             grade_->rowViewportPosition(linha) + 4);
  }
  bool CaixasHabilitadas(bool esperado) {
    for (QWidget* caixa : painel_->CaixasProduto())
      if (caixa->isEnabled() != esperado) {
        // Names the first box found in the wrong state, since a bare false would not.
        ADD_FAILURE() << caixa->objectName().toStdString() << (esperado ? " disabled" : " enabled");
        return false;
      }
    return true;
  }
  TPainelComponentes* painel_ = nullptr;
  TTabelaProdutos* tabela_ = nullptr;
  TDBGrid* grade_ = nullptr;
};

TEST_F(TabelaProdutos, EverySecondRecordIsShadedAndTheShadingStaysWithTheRecords) {
  Abrir();
  ASSERT_TRUE(tabela_->isVisible());
  const QColor normal = grade_->palette().color(QPalette::Base);
  const QColor sombra = grade_->palette().color(QPalette::ToolTipBase);
  ASSERT_NE(normal, sombra);
  // Rows 0 to 3 are Alfa to Gama: the odd record numbers are shaded.
  for (int linha = 0; linha < 4; ++linha) EXPECT_EQ(CorDaCelula(linha, 2), linha % 2 ? sombra : normal) << linha;
  // With the sixth record on top, the top screen row is shaded because record 5 is odd, so the
  // shading follows the record and not the screen row.
  grade_->verticalScrollBar()->setValue(5);  // the sixth record on top
  const int topo = grade_->rowAt(0);
  ASSERT_EQ(topo, 5);
  EXPECT_EQ(CorDaCelula(topo, 2), sombra);
  EXPECT_EQ(CorDaCelula(topo + 1, 2), normal);
  // The selected cell of an even record.
  grade_->verticalScrollBar()->setValue(0);
  QTest::keyClick(grade_, Qt::Key_Down);
  Processar();
  EXPECT_EQ(Atual(), QStringLiteral("Beta"));
  // Beta's row would be shaded, but its selected cell is painted in its own colour instead.
  EXPECT_EQ(CorDaCelula(1, grade_->currentIndex().column()), QColor(255, 255, 151));
}

TEST_F(TabelaProdutos, EveryColumnTitleFitsItsColumn) {
  Abrir();
  QHeaderView* cabecalho = grade_->horizontalHeader();
  for (int coluna = 0; coluna < grade_->model()->columnCount(); ++coluna) {
    if (grade_->isColumnHidden(coluna)) continue;
    const QString titulo = grade_->model()->headerData(coluna, Qt::Horizontal).toString();
    // A column must be at least as wide as its header's size hint and as its trimmed title's text
    // width.
    EXPECT_GE(cabecalho->sectionSize(coluna), cabecalho->sectionSizeHint(coluna)) << titulo.toStdString();
    EXPECT_GE(cabecalho->sectionSize(coluna), QFontMetrics(cabecalho->font()).horizontalAdvance(titulo.trimmed()))
        << titulo.toStdString();
  }
}

TEST_F(TabelaProdutos, TheTypedSearchMatchesWholeDescriptionsOnly) {
  Abrir();
  // "Gam" matches no whole description, so the current record stays Alfa until the "a" completes
  // "Gama".
  Teclar(QStringLiteral("Gam"));
  EXPECT_EQ(Atual(), QStringLiteral("Alfa"));
  Teclar(QStringLiteral("a"));
  EXPECT_EQ(Atual(), QStringLiteral("Gama"));
  EXPECT_EQ(tabela_->Label39->text(), QStringLiteral("Gama"));
  // Esc empties the search text, as the next check shows, while the view stays open.
  QTest::keyClick(grade_, Qt::Key_Escape);  // empties the text, the view stays
  EXPECT_TRUE(tabela_->Label39->text().isEmpty());
  EXPECT_TRUE(tabela_->isVisible());
  // The digit is ignored, so the text is just "Z".
  Teclar(QStringLiteral("Z1"));  // a digit changes nothing
  EXPECT_EQ(tabela_->Label39->text(), QStringLiteral("Z"));
  QTest::keyClick(grade_, Qt::Key_Backspace);  // one letter: emptied
  EXPECT_TRUE(tabela_->Label39->text().isEmpty());
  // The search is case-sensitive: "delta" never matches Delta, and the record stays on Gama.
  Teclar(QStringLiteral("delta"));  // lower case never reaches Delta
  EXPECT_EQ(Atual(), QStringLiteral("Gama"));
  Teclar(QStringLiteral("x"));
  // "x" makes "deltax" and Delete takes off the last letter, giving "delta" back.
  QTest::keyClick(grade_, Qt::Key_Delete);
  EXPECT_EQ(tabela_->Label39->text(), QStringLiteral("delta"));
}

TEST_F(TabelaProdutos, ClosingWithTheButtonKeepsTheBoxesLockedAndTheTypedText) {
  Abrir();
  EXPECT_TRUE(CaixasHabilitadas(false));
  // While the view is open no button holds the cancel role; closing with the button gives it to
  // BotFecharComp.
  EXPECT_EQ(janela_->BotaoCancelar, nullptr);
  tabela_->BitBtn2->click();
  Processar();
  EXPECT_FALSE(tabela_->isVisible());
  EXPECT_TRUE(CaixasHabilitadas(false));
  EXPECT_EQ(janela_->BotaoCancelar, painel_->BotFecharComp);
  EXPECT_TRUE(painel_->botgradecomp->hasFocus());
  Abrir();
  Teclar(QStringLiteral("Bet"));
  tabela_->BitBtn2->click();
  Processar();
  Abrir();
  // The text survives closing and reopening: "Bet" plus "a" makes "Beta".
  Teclar(QStringLiteral("a"));  // appended to the text typed before
  EXPECT_EQ(Atual(), QStringLiteral("Beta"));
}

TEST_F(TabelaProdutos, ClosingWithEnterFreesTheBoxesAndLeavesTheCancelRoleOff) {
  Abrir();
  QTest::keyClick(grade_, Qt::Key_Return);
  Processar();
  EXPECT_FALSE(tabela_->isVisible());
  EXPECT_TRUE(CaixasHabilitadas(true));
  EXPECT_TRUE(painel_->dbedtDCB->hasFocus());
  EXPECT_EQ(janela_->BotaoCancelar, nullptr);
  // Enter sets the table marker as any key of the view does.
  EXPECT_EQ(painel_->MarcaTabela(), 1);  // Enter too is a key of the table view
  // Esc in the code box leaves the window open, since Enter left no button with the cancel role.
  QTest::keyClick(painel_->dbedtDCB, Qt::Key_Escape);
  Processar();
  EXPECT_TRUE(janela_->isVisible());
}

// A move by key finds the marker set and its automatic post refused; a move by mouse is posted.
TEST_F(TabelaProdutos, AMoveByKeyAndAMoveByMouseLeaveTheScreenInTheirOwnStates) {
  Abrir();
  // Down moves to Beta; its automatic post is refused, which leaves the code box enabled, the
  // description disabled and the marker reset to 0.
  QTest::keyClick(grade_, Qt::Key_Down);
  Processar();
  EXPECT_EQ(Atual(), QStringLiteral("Beta"));
  for (QPushButton* botao : painel_->BotoesComando()) EXPECT_TRUE(botao->isEnabled());
  EXPECT_TRUE(painel_->DBEdit50->isEnabled());
  EXPECT_FALSE(painel_->DBEdit1->isEnabled());
  EXPECT_EQ(painel_->MarcaTabela(), 0);  // the refused post reset it
  // Row 3, column 1 holds Gama; a mouse move posts, so every box is enabled afterwards.
  const QRect celula = grade_->visualRect(grade_->model()->index(3, 1));
  QTest::mouseClick(grade_->viewport(), Qt::LeftButton, {}, celula.center());
  Processar();
  EXPECT_EQ(Atual(), QStringLiteral("Gama"));
  for (QPushButton* botao : painel_->BotoesComando()) EXPECT_TRUE(botao->isEnabled());
  EXPECT_TRUE(CaixasHabilitadas(true));
}

}  // namespace
