// The main window's creation, first activation (field colours, locked screen) and closing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QTest>

#include "data/dm.h"
#include "screen/cores.h"
#include "comum/caminhos_locais.h"
#include "comum/estado_sessao.h"
#include "shell/cores_campos.h"
#include "shell/form_morvane.h"
#include "support/arquivos.h"
#include "support/janela_demo.h"
#include "support/principal.h"

namespace {

// The Base role is the fill colour of an edit box, which is where the field colours are painted.
QColor CorDaCaixa(QWidget* caixa) { return caixa->palette().color(QPalette::Base); }

class JanelaPrincipal : public JanelaDemo {
 protected:
  // The colour file lives in the fixture's folder, which the tests point the program at.
  QString ArquivoDeCores() const { return pasta_.filePath(QStringLiteral("CorCampos.txt")); }

  // Creates and shows the window, waits for the end of its first activation and hands it over.
  TFormMorvane* Ativar(const QStringList& argumentos = {}) {
    JanelaDemo::Ativar(argumentos);
    return janela_.get();
  }
};

// The window is built on its own without activating it, so only what the constructor does is
// checked.
TEST_F(JanelaPrincipal, CreationSizesTheWindowAndPaintsItInTheSiteColour) {
  TFormMorvane janela;
  EXPECT_EQ(janela.size(), QSize(800, 600));
  EXPECT_EQ(janela.windowTitle(), QStringLiteral("Cadastro de Produtos e Suprimentos de Uso Interno"));
  EXPECT_EQ(janela.palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_FALSE(QFile::exists(ArquivoDeCores())) << "the colour file is read at activation, not at creation";
}

TEST_F(JanelaPrincipal, MissingColourFileIsCreatedAndGivesWhiteAndLightYellow) {
  auto janela = Ativar();
  // A missing file is written with two lines: the first colour is used for unfocused boxes and the
  // second for the focused one.
  EXPECT_EQ(LerArquivo(ArquivoDeCores()), QByteArray("16777215\r\n11075583\r\n"));
  TPainelComponentes* painel = janela->PainelComponentes;
  painel->DBEdit50->setFocus();
  ASSERT_TRUE(painel->DBEdit50->hasFocus());
  // The focused box takes the second colour, which is light yellow on screen.
  EXPECT_EQ(CorDaCaixa(painel->DBEdit50), QColor(255, 255, 168));
  for (QWidget* caixa : painel->CaixasProduto()) {
    // The focused box is skipped, because only the others show the first colour.
    if (caixa == painel->DBEdit50) continue;
    EXPECT_EQ(CorDaCaixa(caixa), QColor(Qt::white)) << caixa->objectName().toStdString();
  }
}

TEST_F(JanelaPrincipal, ColoursFromTheFileAndTheFocusedBox) {
  EscreverArquivo(ArquivoDeCores(), "255\r\n65280\r\nignorada\r\n");
  auto janela = Ativar();
  TPainelComponentes* painel = janela->PainelComponentes;
  // With no box focused, every product box should show the first colour.
  painel->DBEdit50->clearFocus();
  for (QWidget* caixa : painel->CaixasProduto()) EXPECT_EQ(CorDaCaixa(caixa), QColor(Qt::red));
  // Activation leaves the boxes disabled, and they must be enabled before they can take focus.
  painel->LiberarCampos();
  painel->DBEdit50->setFocus();
  EXPECT_EQ(CorDaCaixa(painel->DBEdit50), QColor(Qt::green));
  QCoreApplication::processEvents();  // the code box hands the focus on to the description
  painel->dbedtDCB->setFocus();
  EXPECT_EQ(CorDaCaixa(painel->dbedtDCB), QColor(Qt::green));
  // When the focus moves on, the box the focus left goes back to the unfocused colour.
  EXPECT_EQ(CorDaCaixa(painel->DBEdit50), QColor(Qt::red));
  // A colour file that already exists is read but not rewritten.
  EXPECT_EQ(LerArquivo(ArquivoDeCores()), QByteArray("255\r\n65280\r\nignorada\r\n"));
}

// After a normal activation only the code box is enabled, and every other box, every command
// button and the navigator stay locked until sign-in.
TEST_F(JanelaPrincipal, ActivationLeavesTheScreenLocked) {
  auto janela = Ativar();
  TPainelComponentes* painel = janela->PainelComponentes;
  EXPECT_TRUE(janela->AtivacaoConcluida());
  EXPECT_TRUE(painel->isVisible());
  EXPECT_EQ(painel->palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_TRUE(painel->DBEdit50->isEnabled());
  for (QWidget* caixa : {static_cast<QWidget*>(painel->dbedtDCB), static_cast<QWidget*>(painel->DBEdit1),
                         static_cast<QWidget*>(painel->DBCBUnid), static_cast<QWidget*>(painel->DBEdit25),
                         static_cast<QWidget*>(painel->DBEdit90), static_cast<QWidget*>(painel->DBEdit2)})
    EXPECT_FALSE(caixa->isEnabled()) << caixa->objectName().toStdString();
  for (QPushButton* botao : painel->BotoesComando()) EXPECT_FALSE(botao->isEnabled());
  EXPECT_FALSE(painel->DBNavigator1->isEnabled());
  // The column list must match character for character, spacing included, since the test compares
  // the whole text.
  EXPECT_EQ(EstadoSessao.ColunasLoteInicial,
            QStringLiteral("DESCRICAO, LOTE, FORNECEDOR, CODIGO, SALDOPREVISTO, SALDOCORRENTE, UNIDADE, "
                           "CODIGOEAN,FABRICANTE, VALIDADE, SITUACAO, DENSIDADE, FATORCORRECAO, LABORATORIO, "
                           "CONTROLADA, PRECOCUSTO, PRECOVENDA, ESTOQUECUSTO, ESTOQUEVENDA"));
  EXPECT_TRUE(DialogosMostrados().isEmpty());
}

TEST_F(JanelaPrincipal, ABrokenColourFileIsReportedAndNothingOnScreenCanBeUsed) {
  // One file is missing its second line and the other has a word where a number should be; each
  // must give exactly one conversion error.
  const QByteArray casos[] = {"255\r\n", "branco\r\n65280\r\n"};
  for (const QByteArray& conteudo : casos) {
    EscreverArquivo(ArquivoDeCores(), conteudo);
    auto janela = Ativar();
    const QStringList dialogos = DialogosMostrados();
    ASSERT_EQ(dialogos.size(), 1) << conteudo.constData();
    EXPECT_TRUE(dialogos.first().contains(QStringLiteral("Classe: EConvertError")));
    // A failed colour read stops activation, so the panel and its buttons are never unlocked.
    EXPECT_FALSE(janela->AtivacaoConcluida());
    EXPECT_FALSE(janela->PainelComponentes->isEnabled());
    for (QPushButton* botao : janela->PainelComponentes->BotoesComando()) EXPECT_FALSE(botao->isEnabled());
  }
}

TEST_F(JanelaPrincipal, AHugeLineInTheColourFileIsRefusedAtOnceNamingTheFile) {
  // A line of 50 MiB of digits must be refused quickly, with a message that quotes only a short
  // prefix of the line and its line number.
  EscreverArquivo(ArquivoDeCores(), QByteArray(50 * 1024 * 1024, '7') + "\r\n65280\r\n");
  auto janela = Ativar();
  const QStringList dialogos = DialogosMostrados();
  ASSERT_EQ(dialogos.size(), 1);
  EXPECT_TRUE(dialogos.first().contains(ArquivoDeCores() + QStringLiteral(", linha 1: '77777777777777777777…'")))
      << dialogos.first().toStdString();
  EXPECT_TRUE(dialogos.first().contains(QStringLiteral("Classe: EConvertError")));
  EXPECT_FALSE(janela->AtivacaoConcluida());
}

// Workstations of one machine starting at the same moment on a new suite folder: none reads the
// colour file another one is still writing.
TEST(CoresDosCampos, ProgramsStartingTogetherNeverReadAHalfWrittenColourFile) {
  // Each round points every child at the same fresh folder, so all four create and read the colour
  // file there at about the same moment.
  QTemporaryDir pasta;
  constexpr int kRodadas = 300, kProgramas = 4;
  std::vector<pid_t> filhos;
  for (int p = 0; p < kProgramas; ++p) {
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    // Each child runs every round, and any wrong colour or exception counts as a failure.
    if (filho == 0) {
      int falhas = 0;
      for (int r = 0; r < kRodadas; ++r) {
        // Changing the environment in a child affects only that child.
        qputenv("QUILMORA_ROOT", pasta.filePath(QString::number(r)).toUtf8());
        try {
          LerCoresDosCampos();
          falhas += EstadoSessao.CorCampoNormal != 16777215 || EstadoSessao.CorCampoFoco != 11075583;
        } catch (const std::exception&) {
          ++falhas;
        }
      }
      // _exit ends the forked copy without running the parent's test teardown or exit handlers a
      // second time.
      _exit(falhas > 0 ? 1 : 0);
    }
    filhos.push_back(filho);
  }
  for (pid_t filho : filhos) {
    int estado = 0;
    // Each child is waited for, so its exit status can be checked and none is left behind.
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "a program read a colour file being written";
  }
}

TEST_F(JanelaPrincipal, AColourFileThatCannotBeCreatedIsReported) {
  // A missing suite folder is made at the first start; a file in its place cannot hold the colours.
  const QString arquivo = pasta_.filePath(QStringLiteral("arquivo-no-lugar-da-pasta"));
  // A plain file takes the place of the suite folder, so the colour file cannot be created under
  // it.
  EscreverArquivo(arquivo, "x");
  qputenv("QUILMORA_ROOT", arquivo.toUtf8());
  auto janela = Ativar();
  const QStringList dialogos = DialogosMostrados();
  ASSERT_EQ(dialogos.size(), 1);
  EXPECT_TRUE(dialogos.first().contains(QStringLiteral("Classe: EInOutError")));
  EXPECT_TRUE(dialogos.first().contains(QStringLiteral("CorCampos.txt")));
  // The I/O failure is reported like the conversion errors, and the screen stays locked.
  EXPECT_FALSE(janela->PainelComponentes->isEnabled());
}

TEST_F(JanelaPrincipal, ClosingDeletesTheInUseMarkerAndSaysNothingWithoutOne) {
  const QString marcador = pasta_.filePath(QStringLiteral("Em_Uso.txt"));
  // The first pass removes the marker, so the second pass closes with no marker at all and must
  // still show no dialog.
  for (bool comMarcador : {true, false}) {
    if (comMarcador) EscreverArquivo(marcador, "S\r\n");
    auto janela = Ativar();
    EXPECT_TRUE(janela->close());
    EXPECT_FALSE(QFile::exists(marcador));
    EXPECT_FALSE(janela->PainelComponentes->isVisible());
    EXPECT_TRUE(DialogosMostrados().isEmpty());
  }
}

// The demo data holds 50 products; activation shows the first one and fills the unit box with a
// sorted list, then closes the unit data set.
TEST_F(JanelaPrincipal, ActivationShowsTheFirstSupplyProductAndFillsTheUnitList) {
  auto janela = Ativar();
  TPainelComponentes* painel = janela->PainelComponentes;
  EXPECT_EQ(DM->Componentes.RecordCount(), 50);
  EXPECT_EQ(painel->DBEdit50->text(), QStringLiteral("000001"));
  EXPECT_EQ(painel->DBEdit1->text(), QStringLiteral("Agulha descartavel 25x7"));
  EXPECT_EQ(painel->DBCBUnid->currentText(), QStringLiteral("un"));
  QStringList unidades;
  for (int i = 0; i < painel->DBCBUnid->count(); ++i) unidades << painel->DBCBUnid->itemText(i);
  EXPECT_EQ(unidades, (QStringList{"cj", "cx", "fr", "g", "gl", "kg", "l", "ml", "par", "pct", "rl", "un"}));
  EXPECT_FALSE(DM->Unidades.Active());
}

// A code passed as an argument narrows the product query; a code from another group is still
// found, while unknown codes and codes with a quote give an empty result with no error.
TEST_F(JanelaPrincipal, AProductCodeOnTheCommandLineShowsOnlyThatProduct) {
  const struct {
    QString codigo;
    int registros;
    QString descricao;
  } casos[] = {
      {QStringLiteral("000013"), 1, QStringLiteral("Capsula gelatinosa incolor n 0")},
      {QStringLiteral("MP0001"), 1, QStringLiteral("Acido ascorbico")},  // a product of another group
      {QStringLiteral("999999"), 0, QString()},
      {QStringLiteral("00'1"), 0, QString()},
  };
  for (const auto& caso : casos) {
    auto janela = Ativar({caso.codigo});
    EXPECT_TRUE(janela->AtivacaoConcluida()) << caso.codigo.toStdString();
    EXPECT_EQ(DM->Componentes.RecordCount(), caso.registros) << caso.codigo.toStdString();
    EXPECT_EQ(janela->PainelComponentes->DBEdit1->text(), caso.descricao);
    EXPECT_TRUE(DialogosMostrados().isEmpty());
    janela->close();
    // The query text is put back after each case so that one case's filter does not carry into the
    // next activation.
    DM->SQLDS_Componen.CommandText = kComandoProdutos;
  }
}

}  // namespace
