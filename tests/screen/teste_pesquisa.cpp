// The search on the real window over the demo database: codes, descriptions, the nearest matches
// in the server's own order, and the texts a user may throw at it.
#include <gtest/gtest.h>

#include <QTest>

#include "data/dm.h"
#include "screen/grade_dados.h"
#include "screen/pesquisa_componentes.h"
#include "support/janela_demo.h"
#include "support/principal.h"

namespace {

class Pesquisa : public TelaAssinada {
 protected:
  // Opens the search, types the text and presses Enter.
  void Buscar(const QString& texto) {
    painel_->BotPesqcomp->click();
    Processar();
    painel_->NomeComponente->setText(texto);
    QTest::keyClick(painel_->NomeComponente, Qt::Key_Return);
    Processar();
  }
  QString Atual() { return DM->Componentes.FieldByName(QStringLiteral("CODIGO")).AsString(); }
  QString NomeNaLista() { return DM->CompNome.FieldByName(QStringLiteral("COMPONENTE")).AsString(); }
  bool BotoesHabilitados() {
    for (QPushButton* botao : painel_->BotoesComando())
      if (!botao->isEnabled()) return false;
    return true;
  }
};

TEST_F(Pesquisa, ACodeMatchesExactlyAndIsSearchedAsItsFirstTwentyCharacters) {
  ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, DCB) values ('0123', 'Zinco pomada', 'SUP', '0123')"));
  DM->Componentes.Refresh();
  Buscar(QStringLiteral("0123"));
  EXPECT_EQ(Atual(), QStringLiteral("0123"));
  EXPECT_FALSE(painel_->Painel_Pesquisa->isVisible());
  EXPECT_TRUE(BotoesHabilitados());
  EXPECT_TRUE(DialogosMostrados().isEmpty());

  const QString longo = QStringLiteral("1234567890123456789012345");
  for (const QString& texto : {QStringLiteral("123"), longo}) {
    Buscar(texto);
    EXPECT_EQ(Atual(), QStringLiteral("0123"));
    EXPECT_EQ(DialogosMostrados(), QStringList{QStringLiteral("Código %1 não encontrado no Cad. de Produtos.").arg(texto.left(20))});
    EXPECT_TRUE(painel_->Painel_Pesquisa->isVisible());  // open again, with the text
    EXPECT_EQ(painel_->NomeComponente->text(), texto);
    QTest::keyClick(painel_->NomeComponente, Qt::Key_Escape);
    Processar();
  }
}

TEST_F(Pesquisa, EnterInAnEmptyBoxDoesNothingAndEscClosesIt) {
  painel_->BotPesqcomp->click();
  Processar();
  EXPECT_FALSE(BotoesHabilitados());
  painel_->NomeComponente->clear();
  QTest::keyClick(painel_->NomeComponente, Qt::Key_Return);
  Processar();
  EXPECT_TRUE(painel_->Painel_Pesquisa->isVisible());
  EXPECT_TRUE(painel_->NomeComponente->hasFocus());
  QTest::keyClick(painel_->NomeComponente, Qt::Key_Escape);
  Processar();
  EXPECT_FALSE(painel_->Painel_Pesquisa->isVisible());
  EXPECT_TRUE(BotoesHabilitados());
}

TEST_F(Pesquisa, ADescriptionIsNormalisedAndMatchedExactly) {
  Buscar(QStringLiteral("proveta graduada 100ml"));
  EXPECT_EQ(Atual(), QStringLiteral("000039"));
  EXPECT_EQ(painel_->NomeComponente->text(), QStringLiteral("Proveta graduada 100ml"));
  EXPECT_FALSE(painel_->PainelPesqComp->isVisible());
  EXPECT_TRUE(BotoesHabilitados());
  // A slash or a colon first: a description, which matches nothing and opens the list.
  for (const char* texto : {"/12", ":12"}) {
    Buscar(QString::fromUtf8(texto));
    EXPECT_TRUE(painel_->PainelPesqComp->isVisible()) << texto;
    QTest::keyClick(janela_->PainelComponentes->PainelPesqComp->GradeCompNomes, Qt::Key_Escape);
    Processar();
  }
}

// The nearest entry is the one the server itself puts first at or after the text, for lower-case
// and accented descriptions stored by other programs too.
TEST_F(Pesquisa, TheNearestEntryAgreesWithTheServersOrder) {
  int codigo = 0;
  for (const char* nome : {"agua oxigenada", "Água boricada", "Ácido borico", "zinco", "Zinco pomada", "Espatula "})
    ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('N%1', '%2', 'SUP')")
                    .arg(++codigo)
                    .arg(QString::fromUtf8(nome)));
  DM->Componentes.Refresh();
  for (const char* texto : {"agua", "Espatula", "Espatula de", "acido", "frasco", "Zz", "Capsula gelatinosa incolor n 05"}) {
    SCOPED_TRACE(texto);
    Buscar(QString::fromUtf8(texto));
    ASSERT_TRUE(painel_->PainelPesqComp->isVisible());
    const QString normal = painel_->NomeComponente->text();
    QString esperado = Consultar(QStringLiteral("select first 1 COMPONENTE from COMPONEN where GRUPO = 'SUP' and COMPONENTE >= '%1' "
                                                "order by COMPONENTE").arg(normal));
    if (esperado.isEmpty())  // after every description: the last entry
      esperado = Consultar(QStringLiteral("select first 1 COMPONENTE from COMPONEN where GRUPO = 'SUP' order by COMPONENTE desc"));
    EXPECT_EQ(NomeNaLista(), esperado);
    const QModelIndex atual = painel_->PainelPesqComp->GradeCompNomes->currentIndex();
    EXPECT_EQ(atual.row() + 1, DM->CompNome.RecNo());
    EXPECT_EQ(atual.column(), 0);
    painel_->PainelPesqComp->AbandonaPesqComp->click();
    Processar();
  }
}

TEST_F(Pesquisa, AcceptingTakesTheFirstProductOfThatDescriptionAndAbandoningKeepsTheCurrentOne) {
  ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('S1', 'Seringa 3ml', 'SUP')"));
  ExecutarSql(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('S2', 'Seringa 3ml', 'SUP')"));
  DM->Componentes.Refresh();
  DM->Componentes.Locate(QStringLiteral("CODIGO"), QStringLiteral("000010"));
  Buscar(QStringLiteral("seringa"));
  ASSERT_TRUE(painel_->PainelPesqComp->isVisible());
  EXPECT_FALSE(BotoesHabilitados());
  EXPECT_EQ(Atual(), QStringLiteral("000010"));  // the list does not move the products
  painel_->PainelPesqComp->AbandonaPesqComp->click();
  Processar();
  EXPECT_EQ(Atual(), QStringLiteral("000010"));
  EXPECT_TRUE(BotoesHabilitados());
  EXPECT_FALSE(DM->CompNome.Active());

  // The first of the two in the order of the products.
  TClientDataSet& c = DM->Componentes;
  const int nome = c.FieldByName(QStringLiteral("COMPONENTE")).Indice();
  const int codigo = c.FieldByName(QStringLiteral("CODIGO")).Indice();
  QString primeiro;
  for (int i = 0; i < c.RecordCount() && primeiro.isEmpty(); ++i)
    if (ValorComoTexto(c.ValorNaLinha(i, nome)) == QStringLiteral("Seringa 3ml")) primeiro = ValorComoTexto(c.ValorNaLinha(i, codigo));
  Buscar(QStringLiteral("seringa"));
  TDBGrid* lista = painel_->PainelPesqComp->GradeCompNomes;
  QTest::keyClick(lista, Qt::Key_Down);  // the second entry of that description
  EXPECT_EQ(NomeNaLista(), QStringLiteral("Seringa 3ml"));
  QTest::keyClick(lista, Qt::Key_Return);
  Processar();
  EXPECT_FALSE(painel_->PainelPesqComp->isVisible());
  EXPECT_EQ(Atual(), primeiro);
  EXPECT_TRUE(BotoesHabilitados());
}

// A page of text, apostrophes and characters outside code page 1252 are searched or refused as any
// text; nothing fails and nothing is written.
TEST_F(Pesquisa, OverlongAndStrangeTextsAreSearchedSafely) {
  const QString antes = ConsultarLinhas(QStringLiteral("select count(*) from COMPONEN")).value(0);
  Buscar(QString(10000, QLatin1Char('7')));
  EXPECT_EQ(DialogosMostrados(), QStringList{QStringLiteral("Código %1 não encontrado no Cad. de Produtos.").arg(QString(20, QLatin1Char('7')))});
  QTest::keyClick(painel_->NomeComponente, Qt::Key_Escape);
  Processar();
  for (const QString& texto : {QString(10000, QLatin1Char('z')), QStringLiteral("d'agua' or 1=1 --")}) {
    Buscar(texto);
    EXPECT_TRUE(painel_->PainelPesqComp->isVisible());
    painel_->PainelPesqComp->AbandonaPesqComp->click();
    Processar();
  }
  painel_->BotPesqcomp->click();
  Processar();
  painel_->NomeComponente->clear();
  Digitar(painel_->NomeComponente, QStringLiteral("Ā"));  // outside code page 1252: refused as typed
  EXPECT_TRUE(painel_->NomeComponente->text().isEmpty());
  EXPECT_EQ(ConsultarLinhas(QStringLiteral("select count(*) from COMPONEN")).value(0), antes);
}

}  // namespace
