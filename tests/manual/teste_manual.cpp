// The manual window over a real manual database: pages shown, added, deleted and written, the
// length warning, the geometry file and the layout, and the failures the user must be told about.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "data/dm.h"
#include "manual/caixa_pagina.h"
#include "manual_teste.h"
#include "support/arquivos.h"
#include "comum/estado_sessao.h"
#include "support/principal.h"

namespace {

using Manual = ManualTeste;

// Builds a geometry file in the layout the window writes, CRLF line ends included, but with the
// values unpadded, so tests can feed values the window itself would never write.
QByteArray Geometria(int superior, int esquerda, int altura, int largura) {
  auto linha = [](const char* rotulo, const char* valor) { return QByteArray(rotulo) + ' ' + valor + "\r\n"; };
  return QByteArray("POSICAO E FORMATO DO TUTORIAL\r\n=============================\r\n") +
         linha("MARGEM SUPERIOR.......:", QByteArray::number(superior)) +
         linha("MARGEM ESQUERDA.......:", QByteArray::number(esquerda)) +
         linha("ALTURA................:", QByteArray::number(altura)) +
         linha("LARGURA...............:", QByteArray::number(largura));
}

// The file created when none exists: top 200, left 300, height 272 and width 513. The window shows
// this as frame geometry (300, 200, 513, 272).
const QByteArray kGeometriaPadrao =
    "POSICAO E FORMATO DO TUTORIAL\r\n=============================\r\nMARGEM SUPERIOR.......: 200\r\n"
    "MARGEM ESQUERDA.......: 300\r\nALTURA................: 272\r\nLARGURA...............: 513\r\n";

// The whole window's size, frame included, as the geometry file and the layout count it.
void Dimensionar(QWidget* janela, int largura, int altura) {
  // resize sets the client area, so the frame's extra width and height are subtracted first to
  // make the whole frame the requested size.
  janela->resize(QSize(largura, altura) - (janela->frameGeometry().size() - janela->size()));
}

// The page number of the manual dataset's current record.
int PaginaAtual() { return DM->Tutorial.FieldByName(QStringLiteral("PAGINA")).AsInteger(); }

TEST_F(Manual, ASubjectWithoutPagesShowsAnEmptyFirstPageStoredAtClose) {
  TForm2* m = Abrir(QStringLiteral("SEM PÁGINAS"));
  EXPECT_EQ(m->windowTitle(), QStringLiteral("Manual do QUILMORA"));
  EXPECT_EQ(m->DBEdit1->toPlainText(), QStringLiteral("SEM PÁGINAS"));
  EXPECT_TRUE(m->DBRichEdit1->toPlainText().isEmpty());
  EXPECT_FALSE(m->DBRichEdit1->isReadOnly());
  EXPECT_EQ(m->focusWidget(), m->DBRichEdit1);
  // With no stored page, the dataset opens in insert state and nothing is written until the window
  // closes.
  EXPECT_EQ(DM->Tutorial.State(), EstadoDataSet::Insercao);
  EXPECT_FALSE(m->BitBtn1->isEnabled());
  // With at most one page, both paging buttons are disabled.
  EXPECT_FALSE(m->BitBtn2->isEnabled());
  EXPECT_TRUE(Paginas(QStringLiteral("SEM PÁGINAS")).isEmpty());
  Fechar();
  // Closing stored the empty page as page 1 with a null text, then closed the dataset.
  EXPECT_EQ(Paginas(QStringLiteral("SEM PÁGINAS")), QStringList{QStringLiteral("1|<null>")});
  EXPECT_FALSE(DM->Tutorial.Active());
  EXPECT_TRUE(DialogosMostrados().isEmpty());
}

TEST_F(Manual, ANewPageAfterTheOnlyOneBecomesPageTwoEmptyAndCurrent) {
  ExecutarNoManual(QStringLiteral("insert into TUTORIAL values ('UM', 1, 'Primeira página')"));
  TForm2* m = Abrir(QStringLiteral("UM"));
  EXPECT_EQ(m->DBRichEdit1->toPlainText(), QStringLiteral("Primeira página"));
  // An existing page opens in edit state rather than insert.
  EXPECT_EQ(DM->Tutorial.State(), EstadoDataSet::Edicao);
  EXPECT_FALSE(m->BitBtn1->isEnabled());
  EXPECT_FALSE(m->BitBtn2->isEnabled());
  // The new page is written at once, before any text is typed into it.
  m->Incluirnovapgina1->trigger();
  EXPECT_EQ(Paginas(QStringLiteral("UM")), (QStringList{QStringLiteral("1|Primeira página"), QStringLiteral("2|<null>")}));
  EXPECT_EQ(PaginaAtual(), 2);
  EXPECT_TRUE(m->DBRichEdit1->toPlainText().isEmpty());
  // With two pages, both paging buttons are enabled.
  EXPECT_TRUE(m->BitBtn1->isEnabled());
  EXPECT_TRUE(m->BitBtn2->isEnabled());
  EXPECT_EQ(m->focusWidget(), m->DBRichEdit1);
}

// The first page of a new subject is still unsaved when a new page is asked for: it is saved first
// and the new page is page 2, not the same page 1 again.
TEST_F(Manual, ANewPageOnANewSubjectSavesTheFirstPageAndAddsTheSecond) {
  TForm2* m = Abrir(QStringLiteral("NOVO"));
  QTest::keyClicks(m->DBRichEdit1, QStringLiteral("abc"));
  m->Incluirnovapgina1->trigger();
  EXPECT_EQ(Paginas(QStringLiteral("NOVO")), (QStringList{QStringLiteral("1|abc"), QStringLiteral("2|<null>")}));
  EXPECT_EQ(PaginaAtual(), 2);
}

TEST_F(Manual, DeletingPageTwoOfThreeKeepsTheNumbersAndTheNextNewPageIsFour) {
  // Pages 1, 2 and 3 are inserted directly; the text pN marks page N.
  for (int i = 1; i <= 3; ++i)
    ExecutarNoManual(QStringLiteral("insert into TUTORIAL values ('TRES', %1, 'p%1')").arg(i));
  TForm2* m = Abrir(QStringLiteral("TRES"));
  EXPECT_TRUE(m->BitBtn1->isEnabled());
  // BitBtn1 moves forward, here from page 1 to page 2.
  QTest::mouseClick(m->BitBtn1, Qt::LeftButton);
  ASSERT_EQ(PaginaAtual(), 2);
  EXPECT_EQ(m->DBRichEdit1->toPlainText(), QStringLiteral("p2"));
  m->Excluirpginacorrente1->trigger();
  // The remaining pages keep their numbers; nothing is renumbered into the gap.
  EXPECT_EQ(Paginas(QStringLiteral("TRES")), (QStringList{QStringLiteral("1|p1"), QStringLiteral("3|p3")}));
  EXPECT_TRUE(m->BitBtn1->isEnabled());
  // The new number follows the highest page, 3 + 1 = 4, not the count of pages, which would give 3
  // again.
  m->Incluirnovapgina1->trigger();
  EXPECT_EQ(PaginaAtual(), 4);
  EXPECT_EQ(Paginas(QStringLiteral("TRES")).size(), 3);
  EXPECT_EQ(Paginas(QStringLiteral("TRES")).last(), QStringLiteral("4|<null>"));

  // Deleting down to one page disables the paging buttons; the last deletion leaves nothing to type into.
  m->Excluirpginacorrente1->trigger();
  m->Excluirpginacorrente1->trigger();
  EXPECT_FALSE(m->BitBtn1->isEnabled());
  m->Excluirpginacorrente1->trigger();
  EXPECT_TRUE(Paginas(QStringLiteral("TRES")).isEmpty());
  // With every page gone, the editor is read-only.
  EXPECT_TRUE(m->DBRichEdit1->isReadOnly());
  m->Excluirpginacorrente1->trigger();  // nothing left: nothing happens
  EXPECT_TRUE(DialogosMostrados().isEmpty());
}

TEST_F(Manual, PagingWritesWhatWasTypedBeforeMoving) {
  ExecutarNoManual(QStringLiteral("insert into TUTORIAL values ('DUAS', 1, 'um')"));
  ExecutarNoManual(QStringLiteral("insert into TUTORIAL values ('DUAS', 2, 'dois')"));
  TForm2* m = Abrir(QStringLiteral("DUAS"));
  m->DBRichEdit1->setFocus();
  // The cursor goes to the end, so the typed words follow "um".
  m->DBRichEdit1->moveCursor(QTextCursor::End);
  QTest::keyClicks(m->DBRichEdit1, QStringLiteral(" e meio"));
  QTest::keyClick(m->DBRichEdit1, Qt::Key_Return);
  QTest::keyClicks(m->DBRichEdit1, QStringLiteral("fim"));
  // Moving forward writes page 1 first.
  QTest::mouseClick(m->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(PaginaAtual(), 2);
  EXPECT_EQ(Paginas(QStringLiteral("DUAS")),
            (QStringList{QStringLiteral("1|um e meio\r\nfim"), QStringLiteral("2|dois")}));
  EXPECT_EQ(m->DBRichEdit1->toPlainText(), QStringLiteral("dois"));
  // After the page loads, the cursor sits at its start, so X lands before "dois".
  QTest::keyClicks(m->DBRichEdit1, QStringLiteral("X"));
  // BitBtn2 moves back and writes page 2 first.
  QTest::mouseClick(m->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(m->DBRichEdit1->toPlainText(), QStringLiteral("um e meio\nfim"));
  EXPECT_EQ(Paginas(QStringLiteral("DUAS")).last(), QStringLiteral("2|Xdois"));
}

TEST_F(Manual, PastThousandCharactersTheWarningShowsAndEveryChangeBeepsAndOnlyAThousandAreStored) {
  TForm2* m = Abrir(QStringLiteral("LONGO"));
  QSignalSpy bipes(m, &TForm2::Bipou);
  m->DBRichEdit1->insertPlainText(QString(998, QLatin1Char('a')));
  // 998 letters plus a line break counted as two make 1000.
  QTest::keyClick(m->DBRichEdit1, Qt::Key_Return);  // a line break counts two
  EXPECT_EQ(m->DBRichEdit1->toolTip(), QStringLiteral("1000"));
  EXPECT_FALSE(m->Aviso->isVisible());
  // 1001 is past the limit: the warning appears and one beep is emitted.
  QTest::keyClick(m->DBRichEdit1, Qt::Key_B);
  EXPECT_EQ(m->DBRichEdit1->toolTip(), QStringLiteral("1001"));
  EXPECT_TRUE(m->Aviso->isVisible());
  EXPECT_EQ(bipes.size(), 1);
  QTest::keyClick(m->DBRichEdit1, Qt::Key_C);
  QTest::keyClick(m->DBRichEdit1, Qt::Key_Backspace);
  // C takes the count to 1002 and Backspace brings it back to 1001; both changes happen past the
  // limit, so each beeps, three in all.
  EXPECT_EQ(bipes.size(), 3);
  EXPECT_TRUE(m->Aviso->isVisible());
  // Back at 1000, the text is no longer past the limit, so the warning hides and no beep is added.
  QTest::keyClick(m->DBRichEdit1, Qt::Key_Backspace);
  EXPECT_EQ(m->DBRichEdit1->toolTip(), QStringLiteral("1000"));
  EXPECT_FALSE(m->Aviso->isVisible());
  EXPECT_EQ(bipes.size(), 3);

  // The warning covers the top 173 pixels across the window's full width.
  EXPECT_EQ(m->Aviso->geometry(), QRect(0, 0, m->width(), 173));
  EXPECT_EQ(m->Label9->text(), QStringLiteral("AVISO IMPORTANTE:"));
  EXPECT_EQ(m->Label5->text(), QStringLiteral("Crie uma nova página e "));
  EXPECT_EQ(m->Label6->pos(), QPoint(32, 141));

  // Typing resumes at 1000, so xy takes the text to 1002; only the first 1000 characters, the 998
  // letters and the CRLF, are stored.
  QTest::keyClicks(m->DBRichEdit1, QStringLiteral("xy"));
  Fechar();
  EXPECT_EQ(Paginas(QStringLiteral("LONGO")), QStringList{QStringLiteral("1|") + QString(998, QLatin1Char('a')) + QStringLiteral("\r\n")});
}

TEST_F(Manual, TextOutsideCodePage1252IsRefusedAsTypedOrPastedAndAccentsAreStored) {
  TForm2* m = Abrir(QStringLiteral("ACENTOS"));
  // Accented letters inside code page 1252 are accepted as typed.
  Digitar(m->DBRichEdit1, QStringLiteral("ação "));
  // Omega is outside code page 1252; sent as a key carrying that text, it must not be inserted.
  QKeyEvent omega(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ω"));
  QApplication::sendEvent(m->DBRichEdit1, &omega);
  // A paste containing one character outside the code page is refused whole: not even "ok " gets
  // in.
  QGuiApplication::clipboard()->setText(QStringLiteral("ok ✓"));
  m->DBRichEdit1->paste();
  EXPECT_EQ(m->DBRichEdit1->toPlainText(), QStringLiteral("ação "));
  // The euro sign and é are both inside code page 1252, so this paste is accepted.
  QGuiApplication::clipboard()->setText(QStringLiteral("€ café"));
  m->DBRichEdit1->paste();
  EXPECT_EQ(m->DBRichEdit1->toPlainText(), QStringLiteral("ação € café"));
  Fechar();
  EXPECT_EQ(Paginas(QStringLiteral("ACENTOS")), QStringList{QStringLiteral("1|ação € café")});
}

// Alt with a letter types nothing into a page (no control of the manual takes it); the characters
// of AltGr, which carry no Alt, are typed.
TEST_F(Manual, AltWithALetterTypesNothingWhileAltGrCharactersAreTyped) {
  TForm2* m = Abrir(QStringLiteral("ATALHOS"));
  Digitar(m->DBRichEdit1, QStringLiteral("ab"));
  // Alt with S, T and Q, each carrying its letter as text, must insert nothing.
  for (const auto& [tecla, texto] : {std::pair{Qt::Key_S, "s"}, std::pair{Qt::Key_T, "t"}, std::pair{Qt::Key_Q, "q"}}) {
    QKeyEvent comAlt(QEvent::KeyPress, tecla, Qt::AltModifier, QLatin1String(texto));
    QApplication::sendEvent(m->DBRichEdit1, &comAlt);
  }
  // Sent with the group-switch modifier and no Alt, the slash is typed.
  QKeyEvent barra(QEvent::KeyPress, Qt::Key_Slash, Qt::GroupSwitchModifier, QStringLiteral("/"));
  QApplication::sendEvent(m->DBRichEdit1, &barra);
  EXPECT_EQ(m->DBRichEdit1->toPlainText(), QStringLiteral("ab/"));
  Fechar();
  EXPECT_EQ(Paginas(QStringLiteral("ATALHOS")), QStringList{QStringLiteral("1|ab/")});
}

// A page the manual database refuses at closing is not lost without a word: the user is told, the
// text stays in the open window, and closing again leaves without it.
TEST_F(Manual, APageRefusedAtClosingIsToldAndTheWindowStaysOnce) {
  ExecutarNoManual(QStringLiteral("insert into TUTORIAL values ('TRAVADO', 1, 'antes')"));
  // The trigger raises an exception on any update of TUTORIAL, so writing the edited page at close
  // fails.
  ExecutarNoManual(QStringLiteral("create exception PAGINA_TRAVADA 'página travada'"));
  ExecutarNoManual(QStringLiteral("create trigger TRAVA for TUTORIAL before update as begin exception PAGINA_TRAVADA; end"));
  TForm2* m = Abrir(QStringLiteral("TRAVADO"));
  m->DBRichEdit1->moveCursor(QTextCursor::End);
  QTest::keyClicks(m->DBRichEdit1, QStringLiteral(" e depois"));
  // The first close must report the failure and keep the window open with the text.
  m->close();
  const QStringList mostrados = DialogosMostrados();
  ASSERT_FALSE(mostrados.isEmpty());
  EXPECT_TRUE(mostrados.last().startsWith(QStringLiteral("A página não pôde ser gravada no manual:"))) << mostrados.last().toStdString();
  EXPECT_TRUE(m->isVisible());
  EXPECT_EQ(m->DBRichEdit1->toPlainText(), QStringLiteral("antes e depois"));
  // A second close leaves without writing, and the database keeps the old text.
  m->close();
  EXPECT_FALSE(m->isVisible());
  EXPECT_EQ(Paginas(QStringLiteral("TRAVADO")), QStringList{QStringLiteral("1|antes")});
}

TEST_F(Manual, TheGeometryIsWrittenAtCloseWithThreeDigitsAndUsedAtTheNextOpening) {
  TForm2* m = Abrir(QStringLiteral("G"));
  EXPECT_EQ(LerArquivo(ArquivoDeGeometria()), kGeometriaPadrao);  // created at the first opening
  // move places the frame's top-left corner, so the file will read left 100 and top 50.
  m->move(100, 50);
  Dimensionar(m, 400, 700);
  Fechar();
  // Values are written with three digits, so 50 becomes 050.
  EXPECT_EQ(LerArquivo(ArquivoDeGeometria()),
            QByteArray("POSICAO E FORMATO DO TUTORIAL\r\n=============================\r\n"
                       "MARGEM SUPERIOR.......: 050\r\nMARGEM ESQUERDA.......: 100\r\n"
                       "ALTURA................: 700\r\nLARGURA...............: 400\r\n"));
  m = Abrir(QStringLiteral("G"));
  EXPECT_EQ(m->frameGeometry(), QRect(100, 50, 400, 700));
  // A negative value keeps its sign before three digits, so -5 becomes -005.
  m->move(-5, 7);
  Fechar();
  EXPECT_TRUE(LerArquivo(ArquivoDeGeometria()).contains("MARGEM SUPERIOR.......: 007\r\nMARGEM ESQUERDA.......: -005\r\n"));

  // Without the file, the next opening recreates the default and uses it.
  ASSERT_TRUE(QFile::remove(ArquivoDeGeometria()));
  m = Abrir(QStringLiteral("G"));
  EXPECT_EQ(LerArquivo(ArquivoDeGeometria()), kGeometriaPadrao);
  EXPECT_EQ(m->frameGeometry(), QRect(300, 200, 513, 272));
}

TEST_F(Manual, TheLayoutFollowsTheSizeWithHalvesRoundedToEven) {
  TForm2* m = Abrir(QStringLiteral("G"));
  // BitBtn1's x is half the width minus 8, and its width is half minus 11. Its y is the height
  // minus 60. For 513 by 272 this gives 248, 245 and 212, with BitBtn2 mirroring it from x 2.
  ASSERT_EQ(m->frameGeometry().size(), QSize(513, 272));
  EXPECT_EQ(m->BitBtn1->geometry(), QRect(248, 212, 245, 21));  // half of 513 is 256
  EXPECT_EQ(m->BitBtn2->geometry(), QRect(2, 212, 245, 21));
  EXPECT_EQ(m->DBRichEdit1->geometry(), QRect(6, 64, 489, 142));
  EXPECT_EQ(m->DBEdit1->geometry(), QRect(6, 6, 489, 51));
  // So BitBtn1 goes to x 250 with width 247, and the height of 600 puts it at y 540.
  Dimensionar(m, 515, 600);  // half of 515 is 258
  EXPECT_EQ(m->BitBtn1->geometry(), QRect(250, 540, 247, 21));
  // 400 halves exactly to 200: x 192, width 189, y 440.
  Dimensionar(m, 400, 500);
  EXPECT_EQ(m->BitBtn1->geometry(), QRect(192, 440, 189, 21));
}

// A value that is no integer stops the activation: reported, the window centred at its design size
// with no page. Other content of the file is passed over, however big.
TEST_F(Manual, TheGeometryFileIsReadAsThePartSaysWhateverItHolds) {
  ExecutarNoManual(QStringLiteral("insert into TUTORIAL values ('G', 1, 'texto')"));
  // Deterministic filler bytes; the expected result is the default geometry, so nothing in them
  // may be taken as a value.
  QByteArray lixo(4096, '\0');
  for (int i = 0; i < lixo.size(); ++i) lixo[i] = static_cast<char>((i * 7919) % 251);
  // A 10 MiB line must be skipped, and the width line after it still read.
  const QByteArray enorme = QByteArray(10 * 1024 * 1024, 'x') + "\r\nLARGURA...............: 450\r\n";
  // Ten MiB of zeros before a 1 make a number the reader must reject as not a valid integer.
  const QByteArray numeroEnorme = "LARGURA...............: " + QByteArray(10 * 1024 * 1024, '0') + "1\r\n";
  const struct {
    const char* nome;
    QByteArray conteudo;
    // Among the cases: bare LF line ends are accepted, and a later line for a value overrides an
    // earlier one. Letters O in place of zeros or a trailing blank make the value invalid.
    QRect esperada;  // empty: the activation stopped
  } casos[] = {
      {"garbage", lixo, QRect(300, 200, 513, 272)},
      {"a huge line before a value", enorme, QRect(300, 200, 450, 272)},
      {"one value line only", "ALTURA................: 300\n", QRect(300, 200, 513, 300)},
      {"later lines override earlier ones", Geometria(10, 20, 300, 400) + "ALTURA................: 350\r\n",
       QRect(20, 10, 400, 350)},
      {"a value that is not an integer", Geometria(10, 20, 300, 400).replace("300", "3OO"), QRect()},
      {"a value with a blank", Geometria(10, 20, 300, 400).replace("300", "300 "), QRect()},
      {"a huge number", numeroEnorme, QRect()},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EscreverArquivo(ArquivoDeGeometria(), caso.conteudo);
    TForm2* m = Abrir(QStringLiteral("G"));
    const QStringList relatados = DialogosMostrados();
    // A stopped activation reports one dialog naming the file and centres the window at 270 by
    // 590, whose halves give the 135, 295 offset. The editor is left read-only with no page.
    if (caso.esperada.isEmpty()) {
      ASSERT_EQ(relatados.size(), 1);
      EXPECT_TRUE(relatados[0].contains(QStringLiteral("não é um valor inteiro válido"))) << relatados[0].toStdString();
      EXPECT_TRUE(relatados[0].contains(QStringLiteral("Tutorial.ini"))) << relatados[0].toStdString();
      EXPECT_EQ(m->frameGeometry().size(), QSize(270, 590));
      EXPECT_EQ(m->pos(), QGuiApplication::primaryScreen()->availableGeometry().center() - QPoint(135, 295));
      EXPECT_TRUE(m->DBRichEdit1->toPlainText().isEmpty());
      EXPECT_TRUE(m->DBRichEdit1->isReadOnly());
    } else {
      // A readable file reports nothing and shows the stored page at the expected frame.
      EXPECT_TRUE(relatados.isEmpty()) << relatados.join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(m->frameGeometry(), caso.esperada);
      EXPECT_EQ(m->DBRichEdit1->toPlainText(), QStringLiteral("texto"));
    }
    Fechar();
    // Clears the dialogs so the next case counts only its own.
    DialogosMostrados();
  }
}

TEST_F(Manual, AManualDatabaseMissingOrDamagedIsToldAndTheProductScreenGoesOn) {
  const struct {
    const char* nome;
    QByteArray conteudo;  // empty: no file
  } casos[] = {{"missing", QByteArray()}, {"damaged", QByteArray(64 * 1024, '\x5a')}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The connection is closed before the file is removed or replaced.
    DM->SQLConTutorial.Close();
    QFile::remove(BancoDoManual());
    // The damaged case writes 64 KiB of one repeated byte where the database should be.
    if (!caso.conteudo.isEmpty()) EscreverArquivo(BancoDoManual(), caso.conteudo);
    EstadoSessao.AssuntoAjuda = QStringLiteral("X");
    TForm2 m(janela_.get());
    // Activation fails, the window stays hidden and exactly one dialog names the database path.
    EXPECT_FALSE(m.AtivarEMostrar());
    EXPECT_FALSE(m.isVisible());
    const QStringList mostrados = DialogosMostrados();
    ASSERT_EQ(mostrados.size(), 1);
    EXPECT_TRUE(mostrados[0].startsWith(QStringLiteral("Não foi possível abrir o manual de operação (") + BancoDoManual() +
                                        QStringLiteral(").\r\n\r\n")))
        << mostrados[0].toStdString();
  }
  // After both failures, the main window still signs in and focuses the description field.
  Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  EXPECT_FALSE(janela_->PainelLogin->isVisible());
  EXPECT_TRUE(janela_->PainelComponentes->DBEdit1->hasFocus());
}

// The modal window runs its own loop: the main window's timer keeps stamping while it is open.
TEST_F(Manual, OpenedModallyTheWindowReturnsWhenClosedAndTheActivityStampGoesOn) {
  const QString carimbo = pasta_.filePath(QStringLiteral("ULTATIV.LLF"));
  // A 20 ms interval lets the stamp timer fire many times within the 300 ms before the manual is
  // read.
  janela_->Timer2->setInterval(20);
  janela_->Timer2->start();
  bool carimbadoComManualAberto = false;
  QString assuntoMostrado;
  // Runs inside the modal window's own loop, since AbrirManual does not return until the window
  // closes.
  QTimer::singleShot(300, [&] {
    TForm2* m = ManualVisivel();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isModal());
    assuntoMostrado = m->DBEdit1->toPlainText();
    // Records whether the activity stamp file exists while the modal window is still open.
    carimbadoComManualAberto = QFile::exists(carimbo);
    m->close();
  });
  EstadoSessao.AssuntoAjuda = QStringLiteral("MODAL");
  AbrirManual(janela_.get());
  EXPECT_EQ(assuntoMostrado, QStringLiteral("MODAL"));
  EXPECT_TRUE(carimbadoComManualAberto);
  EXPECT_EQ(ManualVisivel(), nullptr);
  // The subject had no pages, so closing stored page 1 with a null text.
  EXPECT_EQ(Paginas(QStringLiteral("MODAL")), QStringList{QStringLiteral("1|<null>")});
}

}  // namespace
