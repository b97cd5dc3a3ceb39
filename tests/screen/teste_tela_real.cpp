// The product screen under a real X server with a window manager, driven by keys and clicks as a
// clerk drives it, against a private Firebird server whose rows are read back after each scenario.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include "data/conexao_sql.h"
#include "data/conjuntos/sql_query.h"
#include "data/erro_banco.h"
#include "data/firebird/anexo_firebird.h"
#include "options/data_block.h"
#include "report/log_file.h"
#include "screen/painel_senha.h"
#include "support/arquivos.h"
#include "support/consulta.h"
#include "support/servidor_firebird.h"
#include "support/tela_real.h"

namespace {

const QColor kCorNormal(255, 255, 255);
const QColor kCorFoco(255, 255, 168);

// Items of the open unit list, which opens under the box: cx, fr, kg, ml, pct, un, 16 pixels each.
QPoint ItemDaListaDeUnidades(int item) { return {60, 271 + 16 * item + 8}; }

// Centres of the controls, in the panel's (and so the window's client area's) coordinates.
QPoint Navegador(int botao) { return {16 + 25 * botao + 12, 36}; }
enum BotaoNavegador { Primeiro, Anterior, Proximo, Ultimo, Incluir, Alterar, Gravar, Cancelar, Atualizar };
const QPoint kCodigoDeBarras(181, 106);
const QPoint kCodigo(180, 156);
const QPoint kDescricao(376, 206);
const QPoint kUnidade(80, 258);
const QPoint kSetaUnidade(163, 258);
const QPoint kMinimo(104, 315);
const QPoint kMaximo(101, 372);
const QPoint kCusto(99, 430);
const QPoint kSair(709, 36);

// The boxes' rectangles, for screenshots.
const QRect kCaixaCodigoDeBarras(16, 94, 330, 24);
const QRect kCaixaDescricao(16, 194, 721, 24);
const QRect kCaixaUnidade(16, 246, 157, 24);
const QRect kCaixaMinimo(16, 303, 176, 24);
const QRect kCaixaMaximo(16, 360, 171, 24);
const QRect kCaixaCusto(16, 418, 167, 24);

// Rewrites the library's options in the data block of a copy of the program, as a build with that
// options file would have them (the block may only shrink: the section keeps its size).
void TrocarTempoDeCongelamento(const QString& executavel, int segundos) {
  const QString bloco = executavel + QStringLiteral(".vgdata");
  ASSERT_EQ(QProcess::execute(QStringLiteral("objcopy"), {QStringLiteral("-O"), QStringLiteral("binary"),
                                                           QStringLiteral("--only-section=VGDATA"), executavel, bloco}),
            0);
  const QByteArray antigo = LerArquivo(bloco);
  TVigrunModuleOptionsEx opcoes = DecodeDataBlock(antigo);
  ASSERT_TRUE(opcoes.FreezeDetection) << "the program watches its window for freezes";
  opcoes.FreezeTimeout = segundos;
  QByteArray novo = EncodeDataBlock(opcoes);
  ASSERT_LE(novo.size(), antigo.size());
  novo.append(QByteArray(antigo.size() - novo.size(), '\0'));
  EscreverArquivo(bloco, novo);
  ASSERT_EQ(QProcess::execute(QStringLiteral("objcopy"),
                              {QStringLiteral("--update-section"), QStringLiteral("VGDATA=") + bloco, executavel}),
            0);
}

// Holds the program's main thread alone from outside, as a debugger in non-stop mode does, while
// its other threads run on.
class LinhaPrincipalSegura {
 public:
  explicit LinhaPrincipalSegura(pid_t pid) : pid_(pid) {
    if (::ptrace(PTRACE_SEIZE, pid_, nullptr, nullptr) != 0) return;
    int estado = 0;
    seguro_ = ::ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) == 0 && ::waitpid(pid_, &estado, __WALL) == pid_;
  }
  ~LinhaPrincipalSegura() { ::ptrace(PTRACE_DETACH, pid_, nullptr, nullptr); }
  bool Seguro() const { return seguro_; }

 private:
  pid_t pid_;
  bool seguro_ = false;
};

class TelaReal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pasta_ = new QTemporaryDir;
    const QString banco = pasta_->filePath(QStringLiteral("quilmora.fdb"));
    CriarBase(QStringLiteral("quilmora"), banco);
    servidor_ = new ServidorFirebirdTeste(pasta_->filePath(QStringLiteral("servidor")), banco);
    servidor_->Iniciar();
    conexao_ = new ConexaoSQL(QStringLiteral("Teste"),
                              servidor_->endereco() + QStringLiteral(":C:\\quilmora\\dados\\quilmora.bd"),
                              QStringLiteral("WIN1252"));
  }
  static void TearDownTestSuite() {
    delete conexao_;
    delete servidor_;
    delete pasta_;
  }

  void SetUp() override {
    ASSERT_FALSE(TelaDosTestes().isEmpty());
    RestaurarSite();
    programa_ = NovaEstacao(QStringLiteral("programa"), QStringLiteral("quilmora"));
  }
  // A workstation of the site: the program in a folder of its own with the site's QUILMORA.INI,
  // and its own local suite folder.
  std::unique_ptr<ProgramaNaTela> NovaEstacao(const QString& programa, const QString& quilmora) {
    QDir().mkpath(pasta_->filePath(quilmora));
    auto estacao = std::make_unique<ProgramaNaTela>(TelaDosTestes(), pasta_->filePath(programa), pasta_->filePath(quilmora));
    EscreverArquivo(pasta_->filePath(programa + QStringLiteral("/QUILMORA.INI")),
                    LinhaIni(QStringLiteral("IP DO SERVIDOR CENTRAL"), servidor_->endereco()) +
                        LinhaIni(QStringLiteral("COR DE FUNDO DAS TELAS"), QStringLiteral("12632256")) +
                        LinhaIni(QStringLiteral("PERMITIR VENDA MESMO SEM LOTE VALIDO NO ESTOQUE"), QStringLiteral("SIM")));
    return estacao;
  }
  void TearDown() override {
    programa_->Encerrar();
    // A scenario that killed or stopped the server leaves it serving again for the next one.
    if (servidorMexido_) {
      servidor_->Parar();
      servidor_->Iniciar();
    }
    // What the program wrote (its messages among it) explains a failed scenario.
    if (HasFailure())
      for (const QString& linha : programa_->Linhas()) std::printf("tessaly: %s\n", linha.left(300).toUtf8().constData());
    programa_.reset();
  }

  // Puts the site's rows back as the fixture has them.
  static void RestaurarSite() {
    QFile arquivo(QStringLiteral(TESSALY_RAIZ "/tests/screen/site_tela_real.sql"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    for (const QString& linha : QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n'))) {
      if (linha.trimmed().isEmpty() || linha.startsWith(QStringLiteral("--"))) continue;
      Executar(linha.trimmed().chopped(1));
    }
  }
  // The test's own connection outlives a restarted server: a use that finds it lost is made again.
  template <typename Uso>
  static auto NoServidor(Uso uso) {
    try {
      return uso();
    } catch (const EConexaoPerdida&) {
      return uso();
    }
  }
  static void Executar(const QString& sql) {
    NoServidor([&sql] {
      TransacaoFirebird transacao(conexao_->Anexo());
      ComandoFirebird comando(conexao_->Anexo(), transacao, sql);
      comando.Executar();
      transacao.Confirmar();
    });
  }
  // Every row of a statement, its columns joined by "|", nulls written as "<null>".
  static QStringList Linhas(const QString& sql) {
    return NoServidor([&sql] { return LinhasDaConsulta(*conexao_, sql); });
  }

  // Starts the program and signs in as MARIA, who may change costs.
  void IniciarEEntrar(const QStringList& argumentos = {}) {
    ASSERT_TRUE(programa_->Iniciar(argumentos));
    programa_->Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
    programa_->LinhasNovas();
  }

  // Esc presses Sair only while the command buttons are enabled: in browse state, nothing pending.
  void EscFechaOPrograma() {
    programa_->Tecla(QStringLiteral("Escape"));
    for (int i = 0; i < 50 && programa_->Rodando(); ++i) programa_->Aguardar();
    EXPECT_FALSE(programa_->Rodando()) << "Esc did not press Sair: the record is not in browse state";
  }

  // Clicks the box and types the text over what it holds.
  void Preencher(QPoint caixa, const QString& texto) {
    programa_->Clicar(caixa);
    programa_->Tecla(QStringLiteral("ctrl+a"));
    programa_->Digitar(texto);
  }
  // The bar code of the current product, read from its box (clicking it runs no rule of an edit).
  QString CodigoDeBarrasAtual() {
    programa_->Clicar(kCodigoDeBarras);
    return programa_->TextoDaCaixaComFoco();
  }
  // The background of a box, away from its text.
  QColor Cor(const QRect& caixa) { return programa_->CorEm(QPoint(caixa.right() - 30, caixa.center().y())); }
  // The program showed the text: on its standard error, or in the report of a failure it did not
  // catch (the box then comes from the exception-reporting library, whose log is read again for up
  // to 5 s, as it is written once the box is answered).
  bool Mostrou(const QString& trecho) {
    QElapsedTimer relogio;
    relogio.start();
    do {
      if (JaMostrou(trecho)) return true;
      QThread::msleep(100);
    } while (relogio.elapsed() < 5000);
    return false;
  }
  bool JaMostrou(const QString& trecho) {
    for (const QString& linha : programa_->Linhas())
      if (linha.contains(trecho)) return true;
    return VezesRelatada(trecho) > 0;
  }
  // How many times a failure whose report holds the text was reported: the same failure again counts
  // in its stored report.
  int VezesRelatada(const QString& trecho) {
    int vezes = 0;
    for (const QString& relatorio : programa_->RelatoriosDeFalha())
      if (relatorio.contains(trecho)) vezes += TLogFile::Item(relatorio, QStringLiteral("2.8")).toInt();
    return vezes;
  }
  int EsperarVezesRelatada(const QString& trecho, int vezes) {
    QElapsedTimer relogio;
    relogio.start();
    while (VezesRelatada(trecho) < vezes && relogio.elapsed() < 5000) QThread::msleep(100);
    return VezesRelatada(trecho);
  }
  static QString Alcool(const char* colunas) {
    return QStringLiteral("select %1 from COMPONEN where CODIGO = '000001'").arg(QLatin1String(colunas));
  }
  // The program may still be talking to the server when it looks idle: the rows are read until they
  // are as expected, for a few seconds at the most.
  static void EsperarLinhas(const QString& sql, const QStringList& esperado) {
    QStringList linhas = Linhas(sql);
    for (int i = 0; i < 50 && linhas != esperado; ++i) {
      QThread::msleep(100);
      linhas = Linhas(sql);
    }
    EXPECT_EQ(linhas, esperado) << sql.toStdString();
  }
  static void EsperarValor(const QString& sql, const QString& esperado) { EsperarLinhas(sql, {esperado}); }

  bool servidorMexido_ = false;
  static QTemporaryDir* pasta_;
  static ServidorFirebirdTeste* servidor_;
  static ConexaoSQL* conexao_;
  std::unique_ptr<ProgramaNaTela> programa_;
};

QTemporaryDir* TelaReal::pasta_ = nullptr;
ServidorFirebirdTeste* TelaReal::servidor_ = nullptr;
ConexaoSQL* TelaReal::conexao_ = nullptr;

const QStringList kUnidadesDoSite = {QStringLiteral("000001|fr|fr"), QStringLiteral("000002|pct|pct"),
                                     QStringLiteral("000003|cx|cx")};
const QString kConsultaUnidades = QStringLiteral("select CODIGO, UNID, UNID_VENDA from COMPONEN order by CODIGO");

// A box writes into the record it shows, never into the one the cursor moves to; each move ends in
// browse state, the buttons enabled, with only the stock quantity written.
TEST_F(TelaReal, MovingTheCursorNeverCarriesABoxIntoTheNextProduct) {
  const struct {
    const char* nome;
    std::vector<QPoint> cliques;
    const char* estoqueDaLuva;  // 7 in the fixture, without lots: 0 once the cursor has been on it
  } casos[] = {
      {"next, post", {Navegador(Proximo), Navegador(Gravar)}, "7"},
      {"next, next", {Navegador(Proximo), Navegador(Proximo)}, "0"},
      {"last, first", {Navegador(Ultimo), Navegador(Primeiro)}, "0"},
      {"minimum, description, next", {kMinimo, kDescricao, Navegador(Proximo)}, "7"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    RestaurarSite();
    IniciarEEntrar();
    for (const QPoint& ponto : caso.cliques) programa_->Clicar(ponto);
    EscFechaOPrograma();
    EsperarLinhas(kConsultaUnidades, kUnidadesDoSite);
    EsperarValor(QStringLiteral("select QDEESTOQUE from COMPONEN where CODIGO = '000003'"),
                 QLatin1String(caso.estoqueDaLuva));
    programa_->Encerrar();
  }
}

// The caption is the window's own; Cancel discards what was typed, the boxes show the stored values
// again, and the record is back in browse state.
TEST_F(TelaReal, CancelDiscardsWhatWasTyped) {
  ASSERT_TRUE(programa_->Iniciar());
  EXPECT_EQ(programa_->TituloDaJanela(), QStringLiteral("Cadastro de Produtos e Suprimentos de Uso Interno"));
  // Behind the login panel the boxes are locked and show Alcool 70's stored values.
  const QImage minimo = programa_->Captura(kCaixaMinimo);
  const QImage maximo = programa_->Captura(kCaixaMaximo);
  programa_->Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  programa_->Clicar(Navegador(Gravar));
  Preencher(kMaximo, QStringLiteral("77"));
  Preencher(kMinimo, QStringLiteral("5"));
  programa_->Clicar(Navegador(Cancelar));
  EXPECT_TRUE(programa_->Captura(kCaixaMinimo) == minimo) << "the minimum box still shows what was typed";
  EXPECT_TRUE(programa_->Captura(kCaixaMaximo) == maximo) << "the maximum box still shows what was typed";
  programa_->Clicar(Navegador(Proximo));
  EscFechaOPrograma();
  EsperarValor(Alcool("ESTOQUECRITICO, ESTOQUEMAXIMO"), QStringLiteral("10|50"));
}

// Without the focus a box shows its field's display format, in edit state as in browse state; with
// the focus, the value as it is edited.
TEST_F(TelaReal, BoxesWithoutTheFocusShowTheDisplayFormat) {
  IniciarEEntrar();  // edit state: the description box has the focus
  const QImage emEdicao = programa_->Captura(kCaixaCusto);
  programa_->Clicar(Navegador(Gravar));
  EXPECT_TRUE(programa_->Captura(kCaixaCusto) == emEdicao) << "the cost is shown differently in edit and in browse state";
  programa_->Clicar(kCusto);
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("4.2"));
  programa_->Clicar(kMaximo);
  EXPECT_TRUE(programa_->Captura(kCaixaCusto) == emEdicao) << "the cost left without a change lost its format";
}

// A box has the focus colour exactly while the caret is in it, also after a message box.
TEST_F(TelaReal, TheFocusColourFollowsTheCaretAfterMessageBoxes) {
  IniciarEEntrar();
  Preencher(kCusto, QStringLiteral("0"));
  programa_->Tecla(QStringLiteral("Tab"));
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("não pode ser menor que R$ 0,0001")));
  EXPECT_EQ(Cor(kCaixaCusto), kCorFoco);
  EXPECT_EQ(Cor(kCaixaCodigoDeBarras), kCorNormal);
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("0"));
  programa_->Digitar(QStringLiteral("4.5"));
  programa_->Tecla(QStringLiteral("Tab"));
  EXPECT_FALSE(programa_->HaDialogo());

  Preencher(kUnidade, QStringLiteral("zz"));
  programa_->Tecla(QStringLiteral("Tab"));
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("Unidade não especificada na Tabela de Unidades.")));
  EXPECT_EQ(Cor(kCaixaUnidade), kCorFoco);
  EXPECT_EQ(Cor(kCaixaMinimo), kCorNormal);
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("zz"));
  programa_->Digitar(QStringLiteral("cx"));
  programa_->Tecla(QStringLiteral("Tab"));
  EXPECT_EQ(Cor(kCaixaMinimo), kCorFoco);  // a known unit sends the caret to the minimum stock

  programa_->Clicar(kCodigoDeBarras);
  programa_->Tecla(QStringLiteral("ctrl+a"));
  programa_->Tecla(QStringLiteral("BackSpace"));
  programa_->Clicar(kDescricao);
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("Favor digitar o Código do Produto")));
  EXPECT_EQ(Cor(kCaixaDescricao), kCorNormal);
  EXPECT_EQ(Cor(kCaixaCodigoDeBarras), kCorFoco);

  // Nothing was saved: the server keeps the product as it was.
  programa_->Encerrar();
  EsperarValor(Alcool("UNID, UNID_VENDA, CUSTOUNITR, DCB"), QStringLiteral("fr|fr|4.20000000|7891000000017"));
}

// Opening the unit list is not leaving the box; a unit picked from it, with the mouse or the keys,
// reaches both unit fields when the box is really left.
TEST_F(TelaReal, TheUnitListIsUsedWithoutLeavingTheBox) {
  IniciarEEntrar();
  programa_->Clicar(kSetaUnidade);
  programa_->Clicar(ItemDaListaDeUnidades(2));  // kg
  EXPECT_EQ(programa_->LinhasNovas(), QStringList());
  EXPECT_EQ(Cor(kCaixaUnidade), kCorFoco);
  EXPECT_EQ(Cor(kCaixaMinimo), kCorNormal);
  programa_->Tecla(QStringLiteral("Tab"));
  programa_->Clicar(Navegador(Gravar));
  EsperarValor(Alcool("UNID, UNID_VENDA"), QStringLiteral("kg|kg"));

  programa_->Clicar(kUnidade);
  programa_->Tecla(QStringLiteral("alt+Down"));
  programa_->Tecla(QStringLiteral("Down"));  // from kg to ml
  programa_->Tecla(QStringLiteral("Return"));
  EXPECT_EQ(Cor(kCaixaUnidade), kCorFoco);
  programa_->Tecla(QStringLiteral("Tab"));
  EXPECT_EQ(Cor(kCaixaMinimo), kCorFoco);
  programa_->Clicar(Navegador(Gravar));
  EsperarValor(Alcool("UNID, UNID_VENDA"), QStringLiteral("ml|ml"));
  EXPECT_EQ(programa_->LinhasNovas(), QStringList());
}

// Keys typed while the insert waits reach the bar-code box whole, replacing its generated text.
TEST_F(TelaReal, ABarCodeTypedRightAfterAnInsertLandsWholeInTheBarCodeBox) {
  for (int intervalo : {15, 80}) {  // a scanner, a fast typist
    SCOPED_TRACE(intervalo);
    RestaurarSite();
    IniciarEEntrar();
    programa_->ClicarEDigitar(Navegador(Incluir), QStringLiteral("7890001112223"), intervalo);
    programa_->Tecla(QStringLiteral("Tab"));
    programa_->Clicar(Navegador(Gravar));
    EsperarLinhas(QStringLiteral("select CODIGO, DCB, COMPONENTE from COMPONEN where CODIGO > '000003'"),
                  {QStringLiteral("000004|7890001112223|<null>")});
    EXPECT_FALSE(JaMostrou(QStringLiteral("Erro ao tentar incluir estoque")));
    programa_->Encerrar();
  }
}

// A value its field cannot hold is refused at every save and on leaving, and never becomes null.
TEST_F(TelaReal, ANumberThatCannotBeConvertedIsRefusedEveryTime) {
  const QString recusa = QStringLiteral("'4O' não é um valor válido para o campo ESTOQUEMAXIMO");
  IniciarEEntrar();
  programa_->Clicar(Navegador(Gravar));  // browse: typing starts the edit, which disables Sair and with it Esc
  Preencher(kMaximo, QStringLiteral("4O"));
  for (int vez = 0; vez < 2; ++vez) {
    programa_->Clicar(Navegador(Gravar));
    ASSERT_TRUE(programa_->ResponderDialogo());
    EXPECT_EQ(EsperarVezesRelatada(recusa, vez + 1), vez + 1);
    EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("50"));
  }
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("4O"));
  programa_->Tecla(QStringLiteral("Tab"));
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_EQ(EsperarVezesRelatada(recusa, 3), 3);
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("4O"));
  programa_->Tecla(QStringLiteral("Escape"));  // the stored value comes back
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("50"));
  programa_->Digitar(QStringLiteral("45"));
  programa_->Clicar(Navegador(Gravar));
  EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("45"));
}

// Typing into the empty screen of a code that does not exist makes one new product, which keeps
// what was typed.
TEST_F(TelaReal, TypingIntoTheEmptyOneProductScreenMakesOneProduct) {
  ASSERT_TRUE(programa_->Iniciar({QStringLiteral("999999")}));
  programa_->Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  ASSERT_TRUE(programa_->ResponderDialogo());  // "Favor digitar o Código do Produto": the caret goes to the bar code
  programa_->Digitar(QStringLiteral("7"));
  ASSERT_TRUE(programa_->ResponderDialogo());  // the insert enters the description while the bar code is still empty
  programa_->Digitar(QStringLiteral("89123"));
  programa_->Tecla(QStringLiteral("Tab"));
  programa_->Digitar(QStringLiteral("novo item"));
  programa_->Clicar(Navegador(Gravar));
  EsperarLinhas(QStringLiteral("select CODIGO, DCB, COMPONENTE from COMPONEN where CODIGO > '000003'"),
                {QStringLiteral("000004|789123|novo item")});
  EsperarLinhas(QStringLiteral("select CODIGO, CODIGOEAN, LOTE from ESTLOTE where CODIGO > '000003'"),
                {QStringLiteral("000004|789123|-")});
}

// Pasted pages and overlong numbers are cut to the field or refused with a message naming the
// field; nothing reaches the server before a save.
TEST_F(TelaReal, PastedAndOverlongInputIsCutOrRefused) {
  const QString pagina(10000, QLatin1Char('A'));
  const QString numeroLongo = QStringLiteral("1234567890").repeated(4);
  ASSERT_TRUE(programa_->Iniciar());
  programa_->Colar(pagina);
  programa_->Tecla(QStringLiteral("Return"));
  programa_->Colar(pagina);
  programa_->Tecla(QStringLiteral("Return"));
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("Usuário AAAAAAAAAA")));
  programa_->Tecla(QStringLiteral("ctrl+a"));
  programa_->Entrar(QStringLiteral("maria"), QStringLiteral("1234"));

  programa_->Tecla(QStringLiteral("ctrl+a"));
  programa_->Colar(pagina);  // the description holds 70 characters
  programa_->Clicar(kCodigoDeBarras);
  programa_->Tecla(QStringLiteral("ctrl+a"));
  programa_->Colar(QStringLiteral("ĀĒ"));  // outside code page 1252: refused as pasted
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("7891000000017"));
  Preencher(kMinimo, numeroLongo);  // the floating-point stock fields take it
  Preencher(kMaximo, numeroLongo);
  Preencher(kCusto, numeroLongo);  // beyond the 15 digits of the cost
  programa_->Tecla(QStringLiteral("Tab"));
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("'%1' não é um valor válido para o campo CUSTOUNITR").arg(numeroLongo)));
  programa_->Tecla(QStringLiteral("ctrl+a"));
  programa_->Colar(QString(10000, QLatin1Char('9')));
  programa_->Tecla(QStringLiteral("Tab"));
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("'%1…' não é um valor válido para o campo CUSTOUNITR").arg(QString(40, QLatin1Char('9')))));
  EsperarValor(Alcool("COMPONENTE, ESTOQUECRITICO, ESTOQUEMAXIMO, CUSTOUNITR"),
               QStringLiteral("Alcool 70|10|50|4.20000000"));

  programa_->Tecla(QStringLiteral("ctrl+a"));
  programa_->Digitar(QStringLiteral("4.2"));
  programa_->Tecla(QStringLiteral("Tab"));
  programa_->Clicar(Navegador(Gravar));
  ASSERT_TRUE(programa_->ResponderDialogo());  // yes, the new description replaces the old one
  EsperarValor(Alcool("COMPONENTE, DCB, CUSTOUNITR"),
               QStringLiteral("A") + QString(69, QLatin1Char('a')) + QStringLiteral("|7891000000017|4.20000000"));
  EsperarValor(QStringLiteral("select count(*) from COMPONEN where CODIGO = '000001' and ESTOQUECRITICO > 1e39 "
                              "and ESTOQUEMAXIMO > 1e39"),
               QStringLiteral("1"));
}

// The accelerators as a person types them on an X11 keyboard: "+" is Shift+"=" or the keypad's,
// and every letter arrives with Alt held.
TEST_F(TelaReal, AcceleratorsWorkAsTypedOnARealKeyboard) {
  IniciarEEntrar();
  programa_->Clicar(Navegador(Gravar));
  // Alt+S saves the browse record: its edit and post rules run, and the post reads the products again.
  Executar(QStringLiteral("update COMPONEN set ESTOQUEMAXIMO = 99 where CODIGO = '000001'"));
  programa_->Tecla(QStringLiteral("alt+s"));
  programa_->Clicar(kMaximo);
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("99"));
  programa_->Clicar(Navegador(Gravar));

  programa_->Tecla(QStringLiteral("alt+plus"));
  EsperarValor(QStringLiteral("select count(*) from COMPONEN where GRUPO = 'SUP'"), QStringLiteral("4"));
  programa_->Tecla(QStringLiteral("alt+KP_Add"));
  EsperarValor(QStringLiteral("select count(*) from COMPONEN where GRUPO = 'SUP'"), QStringLiteral("5"));

  programa_->Tecla(QStringLiteral("alt+q"));
  programa_->Digitar(QStringLiteral("Gaze esteril"));
  programa_->Tecla(QStringLiteral("Return"));
  EXPECT_EQ(CodigoDeBarrasAtual(), QStringLiteral("7891000000024"));

  programa_->Tecla(QStringLiteral("alt+t"));
  programa_->Digitar(QStringLiteral("Luva de procedimento"));
  programa_->Tecla(QStringLiteral("Return"));
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("7891000000031"));  // the caret is in the bar code

  Executar(QStringLiteral("insert into ESTLOTE (DESCRICAO, LOTE, FORNECEDOR, CODIGO, SALDOCORRENTE, LABORATORIO) "
                          "values ('Luva de procedimento', 'L1', 'Outro', '000003', 3, 'Outro')"));
  programa_->Tecla(QStringLiteral("alt+a"));
  // The day's code, as the clerk is told it: "ddmm" plus the screen's offset.
  programa_->Digitar(QString::number(QDate::currentDate().toString(QStringLiteral("ddMM")).toInt() +
                                     TPainelSenha::kDeslocamentoDoCodigo));
  programa_->Tecla(QStringLiteral("Return"));
  EsperarValor(QStringLiteral("select count(*) from COMPONEN where CODIGO = '000003'"), QStringLiteral("0"));
  EsperarValor(QStringLiteral("select count(*) from ESTLOTE where CODIGO = '000003'"), QStringLiteral("0"));

  programa_->Tecla(QStringLiteral("alt+c"));  // edit then cancel: a browse record, buttons enabled
  // The table view closed with Enter left Sair without its cancel role; closed with its button
  // (Alt+F), it gives it back.
  programa_->Tecla(QStringLiteral("alt+t"));
  programa_->Tecla(QStringLiteral("alt+f"));
  EscFechaOPrograma();
  EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty());
}

// The navigator's buttons by mouse: moves, refresh, edit and cancel.
TEST_F(TelaReal, TheNavigatorButtonsActOnTheProducts) {
  IniciarEEntrar();
  programa_->Clicar(Navegador(Ultimo));
  EXPECT_EQ(CodigoDeBarrasAtual(), QStringLiteral("7891000000031"));
  programa_->Clicar(Navegador(Anterior));
  EXPECT_EQ(CodigoDeBarrasAtual(), QStringLiteral("7891000000024"));
  Executar(QStringLiteral("update COMPONEN set DCB = '7890000000999' where CODIGO = '000002'"));
  programa_->Clicar(Navegador(Atualizar));
  EXPECT_EQ(CodigoDeBarrasAtual(), QStringLiteral("7890000000999"));
  programa_->Clicar(Navegador(Alterar));
  programa_->Tecla(QStringLiteral("Escape"));  // in edit state Sair is disabled: Esc stays in the box
  EXPECT_TRUE(programa_->Rodando());
  programa_->Clicar(Navegador(Cancelar));
  EscFechaOPrograma();
}

// The table view as typed: the search by whole description, Backspace, the marker Enter leaves
// (the next post is refused), and the close button giving Esc back to Sair.
TEST_F(TelaReal, TheTableViewAnswersTheKeyboard) {
  IniciarEEntrar();
  programa_->Tecla(QStringLiteral("alt+t"));
  programa_->Digitar(QStringLiteral("XY"));
  programa_->Tecla(QStringLiteral("BackSpace"));
  programa_->Tecla(QStringLiteral("BackSpace"));  // one letter left: emptied
  programa_->Digitar(QStringLiteral("gaze esteril"));  // lower case: no move
  programa_->Tecla(QStringLiteral("Escape"));  // empties the text, the view stays
  programa_->Digitar(QStringLiteral("Gaze esteril"));
  programa_->Tecla(QStringLiteral("Return"));
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("7891000000024"));
  programa_->Tecla(QStringLiteral("Escape"));  // the cancel role stays off after Enter
  EXPECT_TRUE(programa_->Rodando());
  Preencher(kMaximo, QStringLiteral("77"));
  programa_->Clicar(Navegador(Gravar));  // refused: a key of the table view came before it
  EsperarValor(QStringLiteral("select ESTOQUEMAXIMO from COMPONEN where CODIGO = '000002'"), QStringLiteral("100"));

  programa_->Tecla(QStringLiteral("alt+t"));
  programa_->Tecla(QStringLiteral("alt+f"));
  EscFechaOPrograma();  // the close button gave Sair its cancel role back
}

// The search as typed: Enter on nothing, a code not found, Esc, the nearest matches accepted and
// abandoned.
TEST_F(TelaReal, TheSearchAnswersTheKeyboard) {
  IniciarEEntrar();
  programa_->Clicar(Navegador(Gravar));
  programa_->Tecla(QStringLiteral("alt+q"));
  programa_->Tecla(QStringLiteral("Return"));  // an empty box: nothing
  programa_->Digitar(QStringLiteral("123"));
  programa_->Tecla(QStringLiteral("Return"));
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("Código 123 não encontrado no Cad. de Produtos.")));
  programa_->Tecla(QStringLiteral("Escape"));  // closes the box, which was open again
  EXPECT_TRUE(programa_->Rodando());
  programa_->Tecla(QStringLiteral("alt+q"));
  programa_->Tecla(QStringLiteral("ctrl+a"));
  programa_->Digitar(QStringLiteral("gaze"));
  programa_->Tecla(QStringLiteral("Return"));  // no exact description: the list, on Gaze esteril
  programa_->Tecla(QStringLiteral("Return"));
  EXPECT_EQ(CodigoDeBarrasAtual(), QStringLiteral("7891000000024"));
  programa_->Tecla(QStringLiteral("alt+q"));
  programa_->Tecla(QStringLiteral("ctrl+a"));
  programa_->Digitar(QStringLiteral("luva"));
  programa_->Tecla(QStringLiteral("Return"));
  programa_->Tecla(QStringLiteral("Escape"));  // abandoned: still on Gaze esteril
  EXPECT_EQ(CodigoDeBarrasAtual(), QStringLiteral("7891000000024"));
  EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty());
}

// The nearest-matches panel's footer shows its whole caption in the font the workstation has: the
// navy ink runs from the label's left to where the caption's last letter ends.
TEST_F(TelaReal, TheNearestMatchesFooterShowsItsWholeText) {
  const QString rodape = QStringLiteral("Tecle  ENTER  para confirmar ou   ESC   para cancelar");
  const QPoint inicio(8 + 135, 61 + 346);  // the panel's place plus the label's
  IniciarEEntrar();
  programa_->Clicar(Navegador(Gravar));
  programa_->Tecla(QStringLiteral("alt+q"));
  programa_->Digitar(QStringLiteral("gaze"));
  programa_->Tecla(QStringLiteral("Return"));
  const QImage faixa = programa_->Captura(QRect(inicio, QSize(618 - 135, 16)));
  int ultimaColuna = -1;
  for (int x = 0; x < faixa.width(); ++x)
    for (int y = 0; y < faixa.height(); ++y) {
      const QColor cor = faixa.pixelColor(x, y);
      if (cor.blue() > 90 && cor.red() < 70 && cor.green() < 70) ultimaColuna = x;
    }
  QFont fonte(QStringLiteral("MS Sans Serif"));
  fonte.setPixelSize(13);
  const int largura = QFontMetrics(fonte).horizontalAdvance(rodape);
  EXPECT_GE(ultimaColuna, largura - 6) << "the caption, " << largura << " pixels wide, is cut at " << ultimaColuna;
  programa_->Tecla(QStringLiteral("Escape"));
  EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty());
}

// Alt with a letter never types it: with the buttons of its letter disabled (the sign-in's edit, a new
// product, the open search) the key is dropped; the characters a Brazilian keyboard gives with
// AltGr (the right Alt) are typed.
TEST_F(TelaReal, AltWithALetterNeverTypesItWhileAltGrCharactersDo) {
  programa_->DefinirTeclado({QStringLiteral("-layout"), QStringLiteral("br"), QStringLiteral("-variant"), QStringLiteral("abnt2")});
  struct TecladoDeVolta {
    ProgramaNaTela& programa;
    ~TecladoDeVolta() { programa.DefinirTeclado({QStringLiteral("-layout"), QStringLiteral("us")}); }
  } teclado{*programa_};
  IniciarEEntrar();  // the sign-in's edit: the caret in the description, the command buttons disabled
  programa_->Tecla(QStringLiteral("End"));
  programa_->Digitar(QStringLiteral(" 1l"));
  programa_->Tecla(QStringLiteral("alt+s"));
  programa_->Clicar(Navegador(Gravar));
  ASSERT_TRUE(programa_->ResponderDialogo());  // yes, the new description replaces the old one
  EsperarValor(Alcool("COMPONENTE"), QStringLiteral("Alcool 70 1l"));

  programa_->Clicar(Navegador(Incluir));
  programa_->Clicar(kDescricao);
  programa_->Digitar(QStringLiteral("Kit curativo"));
  for (const char* tecla : {"alt+s", "alt+t", "alt+q", "alt+a", "ISO_Level3_Shift+q", "ISO_Level3_Shift+w"})
    programa_->Tecla(QLatin1String(tecla));
  programa_->Clicar(Navegador(Gravar));
  EsperarLinhas(QStringLiteral("select COMPONENTE from COMPONEN where CODIGO > '000003'"), {QStringLiteral("Kit curativo/?")});

  programa_->Tecla(QStringLiteral("alt+q"));  // the search box, the command buttons disabled
  programa_->Digitar(QStringLiteral("00000"));
  programa_->Tecla(QStringLiteral("alt+s"));
  programa_->Digitar(QStringLiteral("2"));
  programa_->Tecla(QStringLiteral("Return"));
  EXPECT_FALSE(programa_->HaDialogo()) << "the code searched for was not 000002";
  EXPECT_EQ(CodigoDeBarrasAtual(), QStringLiteral("7891000000024"));
  EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty());
}

// No box the rules keep out of reach or locked takes a middle-click paste of the primary selection:
// the cost box and the code box for JOAO, who may not change costs; every product box after a
// cancel locked them. Nothing reaches the server.
TEST_F(TelaReal, AMiddleClickPastesIntoNoBoxOutOfReachOrLocked) {
  Executar(QStringLiteral("INSERT INTO ESTACOES (ESTACAO, DATBASNAM, TIPO, EMUSO, USUARIO, CNPJ) VALUES ('02', "
                          "'C:\\quilmora\\Interfac02\\dados.bd', 'BALCAO', 'N', 'JOAO', '12345678000195')"));
  const QString consulta = QStringLiteral("select CODIGO, DCB, COMPONENTE, UNID, ESTOQUECRITICO, ESTOQUEMAXIMO, CUSTOUNITR "
                                          "from COMPONEN order by CODIGO");
  const QStringList comoNoSite = {QStringLiteral("000001|7891000000017|Alcool 70|fr|10|50|4.20000000"),
                                  QStringLiteral("000002|7891000000024|Gaze esteril|pct|20|100|1.50000000"),
                                  QStringLiteral("000003|7891000000031|Luva de procedimento|cx|5|30|29.90000000")};
  ASSERT_TRUE(programa_->Iniciar());
  programa_->Entrar(QStringLiteral("joao"), QStringLiteral("abc"));
  programa_->Clicar(Navegador(Gravar));
  programa_->SelecionarParaColar(QStringLiteral("999"));
  for (const QPoint& caixa : {kCusto, kCodigo}) programa_->ClicarComMeio(caixa);
  programa_->Clicar(Navegador(Proximo));  // a move posts a changed record
  EsperarLinhas(consulta, comoNoSite);

  programa_->Clicar(Navegador(Alterar));
  programa_->Clicar(Navegador(Cancelar));  // the boxes are locked, the code box alone enabled
  programa_->SelecionarParaColar(QStringLiteral("999"));
  for (const QPoint& caixa : {kCodigoDeBarras, kCodigo, kDescricao, kUnidade, kMinimo, kMaximo, kCusto})
    programa_->ClicarComMeio(caixa);
  programa_->Clicar(Navegador(Proximo));
  EsperarLinhas(consulta, comoNoSite);
  EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty());
}

// Insert, a scanner's burst of thirteen digits with its Return, then the description typed right
// after and left: every key reaches the box it was typed for, in order, and the stored description
// is the normal form of what was typed.
TEST_F(TelaReal, KeysTypedWhileTheScreenSettlesReachTheirBoxesInOrder) {
  for (int pausa : {0, 10, 50}) {
    SCOPED_TRACE(pausa);
    RestaurarSite();
    IniciarEEntrar();
    programa_->ClicarEDigitar(Navegador(Incluir), {{QStringLiteral("7890001112223\n"), 1, 0},
                                                   {QStringLiteral("item gap %1").arg(pausa), 30, pausa}});
    programa_->Tecla(QStringLiteral("Tab"));  // leaving the description normalises it
    programa_->Clicar(Navegador(Gravar));
    EsperarLinhas(QStringLiteral("select CODIGO, DCB, COMPONENTE from COMPONEN where CODIGO > '000003'"),
                  {QStringLiteral("000004|7890001112223|Item gap %1").arg(pausa)});
    EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty());
    programa_->Encerrar();
  }
}

// The site has no workstation for JOAO: both messages, then the program ends by itself. MARIA's
// caption names her workstation.
TEST_F(TelaReal, AUserWithoutAWorkstationIsToldAndTheProgramEnds) {
  ASSERT_TRUE(programa_->Iniciar());
  programa_->Entrar(QStringLiteral("joao"), QStringLiteral("abc"));
  ASSERT_TRUE(programa_->ResponderDialogo());
  ASSERT_TRUE(programa_->ResponderDialogo());
  ASSERT_TRUE(programa_->EsperarFim(10000));
  EXPECT_EQ(programa_->CodigoSaida(), 0);
  EXPECT_TRUE(Mostrou(QStringLiteral("Não foi possível selecionar uma área de trabalho para o usuário \"JOAO\".")));
  EXPECT_TRUE(Mostrou(QStringLiteral("Não foi identificada uma área de trabalho para o usuáro JOAO")));

  programa_ = NovaEstacao(QStringLiteral("programa"), QStringLiteral("quilmora"));
  IniciarEEntrar();
  EXPECT_EQ(programa_->TituloDaJanela(),
            QStringLiteral("  Cad. de Produtos e Suprimentos de Uso Interno  -  Usuário: \"MARIA\"   Estação: 01"));
}

// The pages of the manual database in the workstation's suite folder: "subject|page|text".
QStringList PaginasDoManual(const QString& banco) {
  ConexaoSQL conexao(QStringLiteral("Manual"), banco, QString());
  return LinhasDaConsulta(conexao, QStringLiteral("select ASSUNTO, PAGINA, TEXTO from TUTORIAL order by 1, 2"));
}

// Context help as the clerk meets it: a right-click on the bar-code box and "Ajuda" open the manual
// on that box's page; the context-menu key does the same for the focused box; what is typed there
// reaches the manual database, and the window's place reaches Tutorial.ini.
TEST_F(TelaReal, TheManualOpensOnTheSubjectOfTheBoxAndKeepsWhatIsTyped) {
  const QString quilmora = pasta_->filePath(QStringLiteral("quilmora"));
  const QString banco = quilmora + QStringLiteral("/Tutorial.bd");
  QFile::remove(banco);
  QFile::remove(quilmora + QStringLiteral("/Tutorial.ini"));
  CriarBase(QStringLiteral("tutorial"), banco);
  {
    ConexaoSQL conexao(QStringLiteral("Manual"), banco, QString());
    TSQLQuery comando(conexao);
    comando.SQL = QStringLiteral("insert into TUTORIAL values ('DCB - Prod. Revenda', 1, 'Leia o codigo de barras.')");
    comando.ExecSQL();
  }
  const QString titulo = QStringLiteral("Manual do QUILMORA");
  IniciarEEntrar();
  programa_->ClicarComDireito(kCodigoDeBarras);
  programa_->Tecla(QStringLiteral("Down"));
  programa_->Tecla(QStringLiteral("Return"));
  ASSERT_TRUE(programa_->EsperarJanelaChamada(titulo));
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("Leia o codigo de barras."));
  programa_->Tecla(QStringLiteral("ctrl+End"));
  programa_->Digitar(QStringLiteral(" Confira o produto."));
  programa_->Tecla(QStringLiteral("alt+F4"));
  ASSERT_TRUE(programa_->EsperarJanelaChamada(titulo, false));

  programa_->Clicar(kMinimo);
  programa_->Tecla(QStringLiteral("Menu"));
  programa_->Tecla(QStringLiteral("Down"));
  programa_->Tecla(QStringLiteral("Return"));
  ASSERT_TRUE(programa_->EsperarJanelaChamada(titulo));
  programa_->Digitar(QStringLiteral("Minimo de compra"));
  programa_->Tecla(QStringLiteral("alt+F4"));
  ASSERT_TRUE(programa_->EsperarJanelaChamada(titulo, false));
  EscFechaOPrograma();
  ASSERT_TRUE(programa_->EsperarFim(10000));

  EXPECT_EQ(PaginasDoManual(banco), (QStringList{QStringLiteral("DCB - Prod. Revenda|1|Leia o codigo de barras. Confira o produto."),
                                                 QStringLiteral("ESTOQUE MÍNIMO - Prod. Revenda|1|Minimo de compra")}));
  const QStringList geometria = QString::fromLatin1(LerArquivo(quilmora + QStringLiteral("/Tutorial.ini"))).split(QStringLiteral("\r\n"));
  ASSERT_EQ(geometria.size(), 7);
  EXPECT_TRUE(geometria[5].startsWith(QStringLiteral("LARGURA...............: "))) << geometria[5].toStdString();
  EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty());
}

// Scenarios of several workstations, of the server going away and of the workstation's settings:
// a test process of their own, so that they run beside the data-entry ones.
TEST_F(TelaReal, AWindowHeldLongerThanTheFreezeTimeOutIsReportedOnceAndGoesOn) {
  constexpr int kTempo = 5;
  TrocarTempoDeCongelamento(pasta_->filePath(QStringLiteral("programa/tessaly")), kTempo);
  IniciarEEntrar();
  const QString congelada = QStringLiteral("The application seems to be frozen.");
  {
    LinhaPrincipalSegura segura(static_cast<pid_t>(programa_->Pid()));
    ASSERT_TRUE(segura.Seguro());
    QThread::msleep((kTempo + 2) * 1000);
  }
  while (programa_->HaDialogo()) programa_->ResponderDialogo();
  EXPECT_EQ(EsperarVezesRelatada(congelada, 1), 1);
  // It goes on: it takes keys and is not reported again while it answers, for twice the time-out.
  programa_->Tecla(QStringLiteral("Down"));
  programa_->Aguardar();
  QThread::msleep(2 * kTempo * 1000);
  ASSERT_TRUE(programa_->Rodando());
  EXPECT_EQ(VezesRelatada(congelada), 1);
  programa_->Sinal(SIGTERM);
  ASSERT_TRUE(programa_->EsperarFim(10000));
  EXPECT_EQ(programa_->CodigoSaida(), 0);
}

class TelaRealServidor : public TelaReal {};

// Two workstations insert at about the same time, one while the other's new product has no
// description yet, then both at once; each keeps its own product, with its description and one lot.
TEST_F(TelaRealServidor, TwoWorkstationsInsertingTogetherKeepTheirOwnProducts) {
  auto segunda = NovaEstacao(QStringLiteral("programa2"), QStringLiteral("quilmora2"));
  for (bool juntas : {false, true}) {
    SCOPED_TRACE(juntas ? "both insert at once" : "one inserts after the other");
    RestaurarSite();
    IniciarEEntrar();
    programa_->Mover({0, 0});
    ASSERT_TRUE(segunda->Iniciar());
    segunda->Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
    segunda->Mover({850, 0});
    if (juntas) {
      segunda->ClicarJuntoCom(*programa_, Navegador(Incluir));
      // One of them may have been refused the code the other took: it is told its new code.
      for (ProgramaNaTela* estacao : {programa_.get(), segunda.get()})
        if (estacao->HaDialogo()) estacao->ResponderDialogo();
    } else {
      programa_->Ativar();
      programa_->Clicar(Navegador(Incluir));
      QThread::msleep(300);
      segunda->Ativar();
      segunda->Clicar(Navegador(Incluir));
    }
    programa_->Ativar();
    programa_->Clicar(kDescricao);
    programa_->Digitar(QStringLiteral("produto da primeira"));
    programa_->Clicar(Navegador(Gravar));
    segunda->Ativar();
    segunda->Clicar(kDescricao);
    segunda->Digitar(QStringLiteral("produto da segunda"));
    segunda->Clicar(Navegador(Gravar));
    EsperarLinhas(QStringLiteral("select c.COMPONENTE, count(l.LOTE) from COMPONEN c left join ESTLOTE l on l.CODIGO = c.CODIGO "
                                 "where c.CODIGO > '000003' group by c.COMPONENTE order by c.COMPONENTE"),
                  {QStringLiteral("produto da primeira|1"), QStringLiteral("produto da segunda|1")});
    EsperarValor(QStringLiteral("select count(*) from ESTLOTE"), QStringLiteral("4"));
    segunda->Encerrar();
    programa_->Encerrar();
  }
}

// Two programs started at the same time to create a product each end with their own product
// carrying their own code.
TEST_F(TelaRealServidor, TwoProgramsStartedWithACodeEachEndOnTheirOwnProduct) {
  auto segunda = NovaEstacao(QStringLiteral("programa2"), QStringLiteral("quilmora2"));
  ASSERT_TRUE(programa_->Lancar({QStringLiteral("3"), QStringLiteral("NOVO-A")}));
  ASSERT_TRUE(segunda->Lancar({QStringLiteral("3"), QStringLiteral("NOVO-B")}));
  ASSERT_TRUE(programa_->EsperarJanela());
  ASSERT_TRUE(segunda->EsperarJanela());
  for (ProgramaNaTela* estacao : {programa_.get(), segunda.get()})
    if (estacao->HaDialogo()) estacao->ResponderDialogo();
  EsperarLinhas(QStringLiteral("select CODIGO, DCB, GRUPO from COMPONEN where CODIGO not in ('000001', '000002', '000003') "
                               "order by CODIGO"),
                {QStringLiteral("NOVO-A|NOVO-A|SUP"), QStringLiteral("NOVO-B|NOVO-B|SUP")});
}

// An edit saved while the server is gone stays pending, says so in Portuguese, and reaches the
// server by the next operation once it is back; closing with such a change asks first.
TEST_F(TelaRealServidor, AnEditSavedWithoutTheServerReachesItOnceItIsBack) {
  servidorMexido_ = true;
  IniciarEEntrar();
  programa_->Clicar(Navegador(Gravar));
  Preencher(kMaximo, QStringLiteral("77"));
  servidor_->Matar();
  programa_->Clicar(Navegador(Gravar));
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("A conexão com o servidor de banco de dados foi perdida.")));
  EXPECT_TRUE(Mostrou(QStringLiteral("continuam pendentes neste computador")));
  EXPECT_EQ(programa_->TextoDaCaixaComFoco(), QStringLiteral("77"));
  servidor_->Iniciar();
  programa_->Clicar(Navegador(Proximo));  // the move posts the next product, and with it every pending change
  EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("77"));

  Preencher(kMaximo, QStringLiteral("88"));  // on Gaze esteril
  servidor_->Matar();
  programa_->Clicar(Navegador(Gravar));
  ASSERT_TRUE(programa_->ResponderDialogo());
  programa_->Clicar(kSair);
  ASSERT_TRUE(programa_->ResponderDialogo(QStringLiteral("Escape")));  // no: the program stays
  EXPECT_TRUE(Mostrou(QStringLiteral("Há alterações de produtos que não foram gravadas no servidor.")));
  EXPECT_TRUE(programa_->Rodando());
  servidor_->Iniciar();
  programa_->Clicar(kSair);  // the server answers: the change is written and the program closes
  EXPECT_TRUE(programa_->EsperarFim(10000));
  EsperarValor(QStringLiteral("select ESTOQUEMAXIMO from COMPONEN where CODIGO = '000002'"), QStringLiteral("88"));
}

// A change saved while the server is gone stays pending and the window says so under the boxes.
// Once the server is back, the navigator's refresh writes it before reading the products again;
// and with no key pressed at all, the background retry writes it.
TEST_F(TelaRealServidor, APendingChangeIsWrittenByRefreshAndInTheBackground) {
  servidorMexido_ = true;
  const QRect aviso(16, 468, 721, 16);
  const auto avisoVisivel = [&] {
    const QImage imagem = programa_->Captura(aviso);
    for (int y = 0; y < imagem.height(); ++y)
      for (int x = 0; x < imagem.width(); ++x) {
        const QColor cor = imagem.pixelColor(x, y);
        if (cor.red() > 200 && cor.green() < 80 && cor.blue() < 80) return true;
      }
    return false;
  };
  const auto salvarSemServidor = [&](const char* maximo) {
    Preencher(kMaximo, QLatin1String(maximo));
    servidor_->Matar();
    programa_->Clicar(Navegador(Gravar));
    ASSERT_TRUE(programa_->ResponderDialogo());
    EXPECT_TRUE(Mostrou(QStringLiteral("serão gravadas na próxima operação com o servidor")));
    EXPECT_TRUE(avisoVisivel()) << "the window does not show that a change is pending";
  };
  // Refresh, with the background retry far away.
  QProcessEnvironment raro;
  raro.insert(QStringLiteral("TESSALY_REGRAVAR_PENDENTES_MS"), QStringLiteral("600000"));
  ASSERT_TRUE(programa_->Iniciar({}, raro));
  programa_->Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  programa_->Clicar(Navegador(Gravar));
  EXPECT_FALSE(avisoVisivel());
  salvarSemServidor("77");
  servidor_->Iniciar();
  programa_->Clicar(Navegador(Atualizar));
  EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("77"));
  EXPECT_FALSE(JaMostrou(QStringLiteral("os dados não foram relidos")));
  EXPECT_FALSE(avisoVisivel());
  programa_->Encerrar();

  // In the background, every second here.
  QProcessEnvironment frequente;
  frequente.insert(QStringLiteral("TESSALY_REGRAVAR_PENDENTES_MS"), QStringLiteral("1000"));
  ASSERT_TRUE(programa_->Iniciar({}, frequente));
  programa_->Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
  programa_->Clicar(Navegador(Gravar));
  salvarSemServidor("88");
  servidor_->Iniciar();
  QElapsedTimer relogio;
  relogio.start();
  while (Linhas(Alcool("ESTOQUEMAXIMO")) != QStringList{QStringLiteral("88")} && relogio.elapsed() < 30000) QThread::msleep(50);
  const qint64 ate = relogio.elapsed();
  EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("88"));
  std::printf("pending change on the restarted server after %lld ms, no key pressed (retry every 1000 ms)\n",
              static_cast<long long>(ate));
  programa_->Aguardar();
  EXPECT_FALSE(avisoVisivel()) << "the window still shows a change pending";
  // The one failure told is the lost connection of the save.
  for (const QString& relatorio : programa_->RelatoriosDeFalha())
    EXPECT_TRUE(relatorio.contains(QStringLiteral("A conexão com o servidor de banco de dados foi perdida."))) << relatorio.left(2000).toStdString();
}

// A server that stops answering: after a few seconds the user may give the operation up; nothing
// saved is lost, and the change is written by the next operation once the server answers again.
TEST_F(TelaRealServidor, AServerThatStopsAnsweringCanBeGivenUp) {
  servidorMexido_ = true;
  IniciarEEntrar();
  programa_->Clicar(Navegador(Gravar));
  Preencher(kMaximo, QStringLiteral("66"));
  programa_->Apontar(Navegador(Gravar));
  const QImage seta = programa_->Cursor();
  servidor_->Suspender();
  programa_->Clicar(Navegador(Gravar));
  EXPECT_FALSE(programa_->Cursor() == seta) << "no wait cursor while the window waits on the server";
  ASSERT_TRUE(programa_->ResponderDialogo(QStringLiteral("Escape")));  // the question: give the operation up
  EXPECT_TRUE(Mostrou(QStringLiteral("O servidor de banco de dados não responde.")));
  EXPECT_TRUE(Mostrou(QStringLiteral("-> Cancelar operação")));
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("A operação foi cancelada porque o servidor de banco de dados não respondeu.")));
  EXPECT_TRUE(Mostrou(QStringLiteral("continuam pendentes neste computador")));
  programa_->Apontar(Navegador(Gravar));
  EXPECT_TRUE(programa_->Cursor() == seta);  // the wait is over
  servidor_->Retomar();
  programa_->Clicar(Navegador(Proximo));
  EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("66"));
}

// Without tessaly-aviso beside the program the wait still ends: after a time-out the operation is
// cancelled with the same message, and the change stays pending for the next operation.
TEST_F(TelaRealServidor, WithoutTheQuestionProgramTheWaitEndsByItself) {
  servidorMexido_ = true;
  ASSERT_TRUE(QFile::remove(pasta_->filePath(QStringLiteral("programa/tessaly-aviso"))));
  IniciarEEntrar();
  programa_->Clicar(Navegador(Gravar));
  Preencher(kMaximo, QStringLiteral("67"));
  servidor_->Suspender();
  programa_->Clicar(Navegador(Gravar));
  for (int i = 0; i < 900 && !programa_->HaDialogo() && programa_->Rodando(); ++i) QThread::msleep(100);
  ASSERT_TRUE(programa_->ResponderDialogo());
  EXPECT_TRUE(Mostrou(QStringLiteral("não pôde ser iniciado: a operação será cancelada se o servidor não responder em")));
  EXPECT_TRUE(Mostrou(QStringLiteral("A operação foi cancelada porque o servidor de banco de dados não respondeu.")));
  servidor_->Retomar();
  programa_->Clicar(Navegador(Proximo));
  EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("67"));
}

// Numbers round-trip in the workstation's locale: what a box shows while edited reads back to the
// same value, group separators are understood, and a separator out of place is refused.
TEST_F(TelaRealServidor, NumbersKeepTheirValueInTheWorkstationsLocale) {
  const struct {
    const char* local;
    const char* milEQuinhentos;
    const char* custo;
    const char* fora;
  } casos[] = {{"C.UTF-8", "1,500", "1,234.5", "4,5"}, {"pt_BR.UTF-8", "1.500", "1.234,5", "4.5"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.local);
    RestaurarSite();
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("LC_ALL"), QLatin1String(caso.local));
    ASSERT_TRUE(programa_->Iniciar({}, ambiente));
    programa_->Entrar(QStringLiteral("maria"), QStringLiteral("1234"));
    programa_->Clicar(Navegador(Gravar));
    Preencher(kMaximo, QLatin1String(caso.milEQuinhentos));
    programa_->Clicar(Navegador(Gravar));
    EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("1500"));
    programa_->Tecla(QStringLiteral("End"));  // the caret is still in the box, after the value as edited
    programa_->Digitar(QStringLiteral("0"));
    programa_->Clicar(Navegador(Gravar));
    EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("15000"));
    Preencher(kCusto, QLatin1String(caso.custo));
    programa_->Clicar(Navegador(Gravar));
    EsperarValor(Alcool("CUSTOUNITR"), QStringLiteral("1234.50000000"));
    Preencher(kMinimo, QLatin1String(caso.fora));
    programa_->Tecla(QStringLiteral("Tab"));
    ASSERT_TRUE(programa_->ResponderDialogo());
    EXPECT_TRUE(Mostrou(QStringLiteral("'%1' não é um valor válido para o campo ESTOQUECRITICO").arg(QLatin1String(caso.fora))));
    EsperarValor(Alcool("ESTOQUECRITICO"), QStringLiteral("10"));
    programa_->Encerrar();
  }
}

// A supply code longer than a lot's code neither stops the start nor any move onto it.
TEST_F(TelaRealServidor, ALongSupplyCodeIsBrowsedAndEdited) {
  Executar(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, UNID_VENDA, DCB, ESTOQUEMAXIMO) "
                          "values ('SUP-000000000016', 'Abaixador de lingua', 'SUP', 'pct', 'pct', '7891000000994', 5)"));
  IniciarEEntrar();  // it sorts first: the start opens on it
  programa_->Clicar(Navegador(Proximo));
  programa_->Clicar(Navegador(Anterior));
  Preencher(kMaximo, QStringLiteral("12"));
  programa_->Clicar(Navegador(Gravar));
  EsperarValor(QStringLiteral("select ESTOQUEMAXIMO, QDEESTOQUE from COMPONEN where CODIGO = 'SUP-000000000016'"),
               QStringLiteral("12|0"));
  EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty());
}

// SIGTERM and SIGINT end the program promptly, as closing its window does, also while a message
// box waits for an answer.
TEST_F(TelaRealServidor, TerminationSignalsCloseTheProgram) {
  IniciarEEntrar();
  programa_->Sinal(SIGTERM);
  ASSERT_TRUE(programa_->EsperarFim(10000));
  EXPECT_EQ(programa_->CodigoSaida(), 0);

  IniciarEEntrar();
  Preencher(kCusto, QStringLiteral("0"));
  programa_->Tecla(QStringLiteral("Tab"));
  ASSERT_TRUE(programa_->HaDialogo());
  programa_->Sinal(SIGINT);
  ASSERT_TRUE(programa_->EsperarFim(10000));
  EXPECT_EQ(programa_->CodigoSaida(), 0);
  EsperarValor(Alcool("CUSTOUNITR"), QStringLiteral("4.20000000"));  // nothing unsaved was written
}

// The first save after the server was restarted finds the program's connection dead: it is made
// again and the save sent once more, with nothing shown to the clerk.
TEST_F(TelaRealServidor, TheFirstSaveAfterAServerRestartIsWrittenWithoutAMessage) {
  servidorMexido_ = true;
  IniciarEEntrar();
  programa_->Clicar(Navegador(Gravar));
  Preencher(kMaximo, QStringLiteral("55"));
  servidor_->Parar();
  servidor_->Iniciar();
  programa_->Clicar(Navegador(Gravar));
  EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("55"));
  EXPECT_FALSE(programa_->HaDialogo());
  EXPECT_FALSE(JaMostrou(QStringLiteral("foi perdida")));
  // A move reads the stock of the product it reaches: the first one after a restart is read again.
  servidor_->Parar();
  servidor_->Iniciar();
  programa_->Clicar(Navegador(Proximo));
  Preencher(kMaximo, QStringLiteral("56"));
  programa_->Clicar(Navegador(Gravar));
  EsperarValor(QStringLiteral("select ESTOQUEMAXIMO from COMPONEN where CODIGO = '000002'"), QStringLiteral("56"));
  EXPECT_FALSE(programa_->HaDialogo());
  EXPECT_FALSE(JaMostrou(QStringLiteral("foi perdida")));
}

// A change the user was told is pending outlives a closing signal: written at once when the server
// is back, kept otherwise in the workstation's own file, which the next start applies first.
TEST_F(TelaRealServidor, ASignalNeverDropsAPendingChange) {
  servidorMexido_ = true;
  const QString diario = pasta_->filePath(QStringLiteral("quilmora/tessaly-alteracoes-pendentes.dat"));
  const struct {
    int sinal;
    bool servidorDeVolta;
  } casos[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(QStringLiteral("signal %1, server %2").arg(caso.sinal).arg(caso.servidorDeVolta ? "back" : "down").toStdString());
    RestaurarSite();
    IniciarEEntrar();
    programa_->Clicar(Navegador(Gravar));
    Preencher(kMaximo, QStringLiteral("111"));
    programa_->Clicar(Navegador(Gravar));
    EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("111"));
    Preencher(kMaximo, QStringLiteral("222"));
    servidor_->Matar();
    programa_->Clicar(Navegador(Gravar));
    ASSERT_TRUE(programa_->ResponderDialogo());
    EXPECT_TRUE(Mostrou(QStringLiteral("continuam pendentes neste computador")));
    if (caso.servidorDeVolta) servidor_->Iniciar();
    programa_->Sinal(caso.sinal);
    ASSERT_TRUE(programa_->EsperarFim(30000));
    EXPECT_EQ(programa_->CodigoSaida(), 0);
    if (caso.servidorDeVolta) {
      EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("222"));
      EXPECT_FALSE(QFile::exists(diario));
      continue;
    }
    EXPECT_TRUE(Mostrou(QStringLiteral("serão gravadas quando o programa for iniciado de novo")));
    ASSERT_TRUE(QFile::exists(diario));
    EXPECT_EQ(QFile::permissions(diario), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    servidor_->Iniciar();
    EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("111"));
    IniciarEEntrar();
    EsperarValor(Alcool("ESTOQUEMAXIMO"), QStringLiteral("222"));
    EXPECT_FALSE(QFile::exists(diario));
    programa_->Encerrar();
  }
}

}  // namespace
