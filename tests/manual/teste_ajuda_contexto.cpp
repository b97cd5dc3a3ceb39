// Context help on the signed-in product screen: the subject of each control, the menu, and the
// manual opened modally on the subject.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTextEdit>
#include <QToolButton>

#include "data/dm.h"
#include "manual/caixa_pagina.h"
#include "manual_teste.h"
#include "screen/navegador.h"
#include "comum/estado_sessao.h"
#include "support/arquivos.h"
#include "support/principal.h"

namespace {

// Fixture signed in as maria on the product screen, with the component panel and the context-help
// menu at hand; each test drives right-clicks and reads the session's help subject.
class AjudaDeContexto : public ManualTeste {
 protected:
  void SetUp() override {
    ManualTeste::SetUp();
    Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
    // Stops the test if sign-in failed, since every check acts on the signed-in panel.
    ASSERT_FALSE(janela_->PainelLogin->isVisible());
    painel_ = janela_->PainelComponentes;
    menu_ = janela_->AjudaDeContexto->PopupMenu1;
    DialogosMostrados();
  }

  // A right-click as the window system delivers it: to the widget under the mouse, passed on to
  // its parents while nobody takes it.
  void CliqueDireito(QWidget* alvo) {
    // (3, 3) lies inside even the smallest control, and the same point mapped to global
    // coordinates becomes the event's screen position.
    const QPoint ponto(3, 3);
    QContextMenuEvent evento(QContextMenuEvent::Mouse, ponto, alvo->mapToGlobal(ponto));
    QApplication::sendEvent(alvo, &evento);
  }

  bool MenuAberto() {
    // Reads visibility and then hides the menu, so each case starts with it closed.
    const bool aberto = menu_->isVisible();
    menu_->hide();
    return aberto;
  }

  // Chooses "Ajuda" and returns the subject and the page texts the manual showed, closing it.
  QString AjudaMostra() {
    // The sentinel differs from any real result; an empty subject with no text gives "|".
    QString mostrado = QStringLiteral("<nenhum manual>");
    // Armed before the trigger because the manual opens modally: trigger does not return until the
    // window closes, and this timer fires inside the modal loop to read the window and close it.
    QTimer::singleShot(300, [&] {
      if (TForm2* m = ManualVisivel()) {
        mostrado = m->DBEdit1->toPlainText() + QLatin1Char('|') + m->DBRichEdit1->toPlainText();
        m->close();
      }
    });
    janela_->AjudaDeContexto->ManualdeOperao1->trigger();
    // If no manual appears within 5 seconds, the sentinel is returned and the caller's comparison
    // fails as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mostrado != QStringLiteral("<nenhum manual>"); }, 5000));
    return mostrado;
  }

  TPainelComponentes* painel_ = nullptr;
  QMenu* menu_ = nullptr;
};

TEST_F(AjudaDeContexto, EachListedControlSetsItsSubjectAndOpensTheMenu) {
  // The navigator's button and the combo's line edit are inner widgets that must report the
  // subject of the control holding them.
  const struct {
    QWidget* controle;
    const char* assunto;
  } casos[] = {
      {painel_->DBNavigator1, "NAVEGADOR"},
      {painel_->DBNavigator1->Botoes[TDBNavigator::Proximo], "NAVEGADOR"},
      {painel_->botgradecomp, "TABELA - Prod. Revenda"},
      {painel_->BotPesqcomp, "PESQUISAR - Prod. Revenda"},
      {painel_->BotApagarComp, "EXCLUIR - Prod. Revenda"},
      {painel_->BotFecharComp, "SAIR - Prod. Revenda"},
      {painel_->dbedtDCB, "DCB - Prod. Revenda"},
      {painel_->DBEdit50, "CÓDIGO - Prod. Revenda"},
      {painel_->DBEdit1, "DESCRIÇÃO - Prod. Revenda"},
      {painel_->DBCBUnid, "UNIDADE DE ESTOQUE - Prod. Revenda"},
      {painel_->DBCBUnid->lineEdit(), "UNIDADE DE ESTOQUE - Prod. Revenda"},
      {painel_->DBEdit25, "ESTOQUE MÍNIMO - Prod. Revenda"},
      {painel_->DBEdit90, "ESTOQUE MÁXIMO - Prod. Revenda"},
      {painel_->DBEdit2, "CUSTO UNITÁRIO R$ - Prod. Revenda"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.assunto);
    // A known stale subject is set first, so a click that sets nothing cannot pass by matching a
    // value left over from an earlier case.
    EstadoSessao.AssuntoAjuda = QStringLiteral("antes");
    CliqueDireito(caso.controle);
    EXPECT_EQ(EstadoSessao.AssuntoAjuda.texto(), QString::fromUtf8(caso.assunto));
    EXPECT_TRUE(MenuAberto());
  }
  // The menu holds exactly one action, Ajuda.
  EXPECT_EQ(menu_->actions().size(), 1);
  EXPECT_EQ(menu_->actions().first()->text(), QStringLiteral("Ajuda"));
}

TEST_F(AjudaDeContexto, TheContextMenuKeyActsOnTheFocusedControl) {
  painel_->DBEdit90->setFocus();
  // The Keyboard reason is the one the context-menu key gives; the event goes to the focused
  // field.
  QContextMenuEvent tecla(QContextMenuEvent::Keyboard, QPoint(5, 5), painel_->DBEdit90->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(painel_->DBEdit90, &tecla);
  EXPECT_EQ(EstadoSessao.AssuntoAjuda.texto(), QStringLiteral("ESTOQUE MÁXIMO - Prod. Revenda"));
  EXPECT_TRUE(MenuAberto());
}

TEST_F(AjudaDeContexto, ElsewhereOnThePanelTheMenuOpensAndTheSubjectStays) {
  CliqueDireito(painel_->dbedtDCB);
  MenuAberto();
  // TravarCampos disables the fields, so DBEdit25, which has its own subject when enabled, now
  // counts as elsewhere.
  painel_->TravarCampos();
  ASSERT_FALSE(painel_->DBEdit25->isEnabled());
  for (QWidget* outro : {static_cast<QWidget*>(painel_), static_cast<QWidget*>(painel_->Label2),
                         static_cast<QWidget*>(painel_->BotSalva), static_cast<QWidget*>(painel_->DBEdit25)}) {
    SCOPED_TRACE(outro->objectName().toStdString());
    CliqueDireito(outro);
    EXPECT_EQ(EstadoSessao.AssuntoAjuda.texto(), QStringLiteral("DCB - Prod. Revenda"));
    EXPECT_TRUE(MenuAberto());
  }
  // The DCB subject has no pages, so the manual shows the subject and an empty text.
  EXPECT_EQ(AjudaMostra(), QStringLiteral("DCB - Prod. Revenda|"));
}

TEST_F(AjudaDeContexto, AjudaBeforeAnySubjectOpensTheEmptySubjectWithAPageOfItsOwn) {
  ASSERT_TRUE(EstadoSessao.AssuntoAjuda.isEmpty());
  EXPECT_EQ(AjudaMostra(), QStringLiteral("|"));
  // Opening on the empty subject stored one page 1 with a null text for it.
  EXPECT_EQ(Paginas(QString()), QStringList{QStringLiteral("1|<null>")});
}

TEST_F(AjudaDeContexto, TwoOpeningsOnTheSameSubjectShowTheSamePagesAndNoSecondPageOne) {
  // CÓDIGO gets a stored page; CUSTO has none, so its first opening stores page 1 and the second
  // opening must find that page rather than add another.
  ExecutarNoManual(QStringLiteral("insert into TUTORIAL values ('CÓDIGO - Prod. Revenda', 1, 'O código interno')"));
  CliqueDireito(painel_->DBEdit50);
  MenuAberto();
  EXPECT_EQ(AjudaMostra(), QStringLiteral("CÓDIGO - Prod. Revenda|O código interno"));
  EXPECT_EQ(AjudaMostra(), QStringLiteral("CÓDIGO - Prod. Revenda|O código interno"));
  CliqueDireito(painel_->DBEdit2);
  MenuAberto();
  EXPECT_EQ(AjudaMostra(), QStringLiteral("CUSTO UNITÁRIO R$ - Prod. Revenda|"));
  EXPECT_EQ(AjudaMostra(), QStringLiteral("CUSTO UNITÁRIO R$ - Prod. Revenda|"));
  EXPECT_EQ(Paginas(QStringLiteral("CÓDIGO - Prod. Revenda")), QStringList{QStringLiteral("1|O código interno")});
  EXPECT_EQ(Paginas(QStringLiteral("CUSTO UNITÁRIO R$ - Prod. Revenda")), QStringList{QStringLiteral("1|<null>")});
  EXPECT_EQ(EstadoSessao.AssuntoAjuda.texto(), QStringLiteral("CUSTO UNITÁRIO R$ - Prod. Revenda"));
  EXPECT_TRUE(DialogosMostrados().isEmpty());
}

// The demo's manual speaks the screen's vocabulary: every subject has its pages there.
TEST_F(AjudaDeContexto, TheDemoManualHasPagesForEverySubject) {
  // The manual's connection is closed before its file is removed, and the base is then rebuilt
  // with the demo content.
  DM->SQLConTutorial.Close();
  QFile::remove(BancoDoManual());
  CriarBase(QStringLiteral("tutorial"), BancoDoManual(), {QStringLiteral("--demo")});
  for (const auto& [controle, assunto] : janela_->AjudaDeContexto->Assuntos()) {
    SCOPED_TRACE(assunto.toStdString());
    EXPECT_FALSE(Paginas(assunto).isEmpty());
  }
  // 12 is the number of distinct subjects in the first test's table, whose two extra rows are
  // inner widgets repeating a subject.
  EXPECT_EQ(janela_->AjudaDeContexto->Assuntos().size(), 12u);
}

}  // namespace
