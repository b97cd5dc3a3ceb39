// The real program as its own process: the site configuration check, the start-up check of the
// server (a private Firebird server on 127.0.0.1), bad input, and the README's demo command.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "report/log_file.h"
#include "support/arquivos.h"
#include "support/programa.h"
#include "support/servidor_firebird.h"

namespace {

// The title appears in every message box that the program prints on standard error.
const QString kTitulo = QStringLiteral("MORVANE - Cadastro de Produtos de Revenda");

// The start-up check's message as standard error shows it (line breaks as \r and \n), up to "Erro: ".
QString MensagemSemServidor(const QString& ip) {
  // The backslash sequences are literal text, as standard error prints the line breaks; the text
  // stops at "Erro: " because the detail after it varies, so callers use contains.
  return QStringLiteral("Mensagem [") + kTitulo + QStringLiteral("]: Não foi possível fazer a conexão com o servidor.\\r\\n") +
         QStringLiteral("Certique que o \"Ip: ") + ip +
         QStringLiteral("\" informado  no arquivo de configuração QUILMORA.INI está correto.\\r\\r\\n") +
         QStringLiteral("Classe: EDatabaseError\\rErro: ");
}

// The colour line comes before the address line, and a bad colour stops the reading before the
// address is reached.
QByteArray IniCom(const QString& ip) {
  return "[QUILMORA]\r\n" + LinhaIni(QStringLiteral("COR DE FUNDO DAS TELAS"), QStringLiteral("12632256")) +
         LinhaIni(QStringLiteral("IP DO SERVIDOR CENTRAL"), ip);
}

// One Firebird server with a demo database is shared by the whole suite, while each test gets its
// own local folder and program.
class Programa : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pasta_ = new QTemporaryDir;
    banco_ = pasta_->filePath(QStringLiteral("servidor/quilmora.fdb"));
    CriarBase(QStringLiteral("quilmora"), banco_, {QStringLiteral("--demo")});
    servidor_ = new ServidorFirebirdTeste(pasta_->filePath(QStringLiteral("servidor")), banco_);
    servidor_->Iniciar();
  }
  // The server is destroyed before the folder that holds its database.
  static void TearDownTestSuite() {
    delete servidor_;
    delete pasta_;
  }

  void SetUp() override {
    // The suite folder is made before each test, so the program finds it unless a test points it
    // somewhere else.
    QDir().mkpath(quilmora());
    programa_ = std::make_unique<ProgramaEmTeste>(local_.filePath(QStringLiteral("bin")), quilmora());
  }
  QString quilmora() const { return local_.filePath(QStringLiteral("quilmora")); }
  // The colour file appears only once activation is reached, so its absence shows that the
  // start-up stopped earlier.
  bool CoresCriadas() const { return QFile::exists(quilmora() + QStringLiteral("/CorCampos.txt")); }

  static QTemporaryDir* pasta_;
  static QString banco_;
  static ServidorFirebirdTeste* servidor_;
  QTemporaryDir local_;
  std::unique_ptr<ProgramaEmTeste> programa_;
};

QTemporaryDir* Programa::pasta_ = nullptr;
QString Programa::banco_;
ServidorFirebirdTeste* Programa::servidor_ = nullptr;

// QUILMORA_DB points at a file that is not a database, so any connection attempt would add a
// second message.
TEST_F(Programa, WithoutTheSiteFileItSaysSoAndEndsBeforeAnyConnection) {
  const QString naoBanco = local_.filePath(QStringLiteral("nao-e-banco.fdb"));
  EscreverArquivo(naoBanco, "isto nao e um banco");
  QProcessEnvironment ambiente;
  ambiente.insert(QStringLiteral("QUILMORA_DB"), naoBanco);
  const ResultadoPrograma r = programa_->Executar({}, ambiente);
  ASSERT_TRUE(r.terminou);
  EXPECT_EQ(r.codigoSaida, 0);
  EXPECT_TRUE(r.erroPadrao.contains(
      QStringLiteral("Mensagem [") + kTitulo +
      QStringLiteral("]: Arquivo QUILMORA.INI não encontrado. Execute o programa Kelvor.exe para criá-lo.")))
      << r.erroPadrao.toStdString();
  EXPECT_EQ(r.erroPadrao.count(QStringLiteral("Mensagem [")), 1) << "a connection was tried";
  EXPECT_FALSE(r.janelaMostrada);
  EXPECT_FALSE(CoresCriadas());
}

TEST_F(Programa, ConnectsToTheServerAtTheSuitePathAndShowsTheMainWindow) {
  programa_->DefinirIni(IniCom(servidor_->endereco()));
  const ResultadoPrograma r = programa_->Executar();
  ASSERT_TRUE(r.terminou);
  EXPECT_EQ(r.codigoSaida, 0) << r.erroPadrao.toStdString();
  EXPECT_TRUE(r.janelaMostrada);
  EXPECT_FALSE(r.erroPadrao.contains(QStringLiteral("Mensagem ["))) << r.erroPadrao.toStdString();
  // Only the first crash report is printed, cut to 6000 characters.
  EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty()) << programa_->RelatoriosDeFalha().value(0).left(6000).toStdString();
  EXPECT_EQ(LerArquivo(quilmora() + QStringLiteral("/CorCampos.txt")), QByteArray("16777215\r\n11075583\r\n"));
}

TEST_F(Programa, WithTheServerStoppedItShowsTheCheckMessageAndEndsWithoutAWindow) {
  // The server is started again right after the run, before any assertion can end the test, so
  // later tests still find it running.
  servidor_->Parar();
  programa_->DefinirIni(IniCom(servidor_->endereco()));
  const ResultadoPrograma r = programa_->Executar();
  servidor_->Iniciar();
  ASSERT_TRUE(r.terminou);
  EXPECT_EQ(r.codigoSaida, 1);
  EXPECT_TRUE(r.erroPadrao.contains(MensagemSemServidor(servidor_->endereco()))) << r.erroPadrao.toStdString();
  EXPECT_FALSE(r.janelaMostrada);
  EXPECT_FALSE(CoresCriadas());
}

TEST_F(Programa, AnEmptyServerAddressShowsAnEmptyIpInTheSecondLine) {
  programa_->DefinirIni(IniCom(QString()));
  const ResultadoPrograma r = programa_->Executar();
  ASSERT_TRUE(r.terminou);
  EXPECT_TRUE(r.erroPadrao.contains(MensagemSemServidor(QString()))) << r.erroPadrao.toStdString();
  EXPECT_TRUE(r.erroPadrao.contains(QStringLiteral("Certique que o \"Ip: \" informado  no arquivo")));
  EXPECT_FALSE(r.janelaMostrada);
}

TEST_F(Programa, AMalformedSiteFileIsReportedAndStartUpGoesOnWithoutTheLinesAfterIt) {
  // "azul" is not a number, so the colour line fails and the address line after it is never read.
  programa_->DefinirIni("[QUILMORA]\r\n" + LinhaIni(QStringLiteral("COR DE FUNDO DAS TELAS"), QStringLiteral("azul")) +
                        LinhaIni(QStringLiteral("IP DO SERVIDOR CENTRAL"), servidor_->endereco()));
  const ResultadoPrograma r = programa_->Executar();
  ASSERT_TRUE(r.terminou);
  const QStringList relatorios = programa_->RelatoriosDeFalha();
  ASSERT_EQ(relatorios.size(), 1) << r.erroPadrao.toStdString();
  // Items 2.5 and 2.6 of the crash report hold the exception class and its message.
  EXPECT_EQ(TLogFile::Item(relatorios[0], QStringLiteral("2.5")), QStringLiteral("EConvertError"));
  EXPECT_TRUE(TLogFile::Item(relatorios[0], QStringLiteral("2.6")).startsWith(QStringLiteral("'azul'")));
  // The failure's box is on standard error like every other box.
  EXPECT_TRUE(r.erroPadrao.contains(QStringLiteral("Mensagem [") + kTitulo + QStringLiteral("]: 'azul' não é um valor inteiro válido")))
      << r.erroPadrao.toStdString();
  // The address came after the failing line and was not read.
  EXPECT_TRUE(r.erroPadrao.contains(MensagemSemServidor(QString()))) << r.erroPadrao.toStdString();
  // Without an address the server check fails, so the program ends with code 1.
  EXPECT_EQ(r.codigoSaida, 1);
}

TEST_F(Programa, AClientLibraryFolderWithoutTheLibraryIsNamedInTheMessage) {
  // The client library folder is set to a folder that holds no libfbclient.so.2, and the loader's
  // complaint must follow the server message.
  EscreverArquivo(quilmora() + QStringLiteral("/CaminhoGDS.txt"), local_.path().toUtf8() + "\r\n");
  programa_->DefinirIni(IniCom(servidor_->endereco()));
  const ResultadoPrograma r = programa_->Executar();
  ASSERT_TRUE(r.terminou);
  EXPECT_EQ(r.codigoSaida, 1);
  EXPECT_TRUE(r.erroPadrao.contains(MensagemSemServidor(servidor_->endereco()) +
                                    QStringLiteral("Não foi possível carregar a biblioteca cliente do Firebird ") +
                                    local_.path() + QStringLiteral("/libfbclient.so.2")))
      << r.erroPadrao.toStdString();
}

TEST_F(Programa, ADatabaseFileThatIsNotFirebirdStopsTheStartAndIsNotWritten) {
  const QString falso = local_.filePath(QStringLiteral("falso.fdb"));
  // A 16 KiB file of one repeated byte is not a Firebird database; the program must refuse it and
  // leave its bytes unchanged.
  const QByteArray conteudo(16384, '\x5a');
  EscreverArquivo(falso, conteudo);
  programa_->DefinirIni(IniCom(QStringLiteral("127.0.0.1")));
  QProcessEnvironment ambiente;
  ambiente.insert(QStringLiteral("QUILMORA_DB"), falso);
  const ResultadoPrograma r = programa_->Executar({}, ambiente);
  ASSERT_TRUE(r.terminou);
  EXPECT_EQ(r.codigoSaida, 1);
  EXPECT_TRUE(r.erroPadrao.contains(MensagemSemServidor(QStringLiteral("127.0.0.1")))) << r.erroPadrao.toStdString();
  EXPECT_EQ(LerArquivo(falso), conteudo);
}

TEST_F(Programa, AMissingSuiteFolderIsCreatedAndTheStartGoesOn) {
  const QString demo = local_.filePath(QStringLiteral("demo.fdb"));
  CriarBase(QStringLiteral("quilmora"), demo, {QStringLiteral("--demo")});
  const QString nova = local_.filePath(QStringLiteral("nova/quilmora"));
  // The program is pointed at a suite folder two levels deep that does not exist yet.
  programa_ = std::make_unique<ProgramaEmTeste>(local_.filePath(QStringLiteral("bin")), nova);
  programa_->DefinirIni(IniCom(QStringLiteral("127.0.0.1")));
  QProcessEnvironment ambiente;
  ambiente.insert(QStringLiteral("QUILMORA_DB"), demo);
  const ResultadoPrograma r = programa_->Executar({}, ambiente);
  ASSERT_TRUE(r.terminou);
  EXPECT_EQ(r.codigoSaida, 0);
  EXPECT_TRUE(r.janelaMostrada);
  EXPECT_TRUE(programa_->RelatoriosDeFalha().isEmpty()) << r.erroPadrao.toStdString();
  EXPECT_EQ(LerArquivo(nova + QStringLiteral("/CorCampos.txt")), QByteArray("16777215\r\n11075583\r\n"));
}

// A clerk who is not root, on a machine whose /tmp/firebird the server keeps to itself, still
// opens local databases with the embedded engine (the manual's is one).
TEST_F(Programa, AClerkWhoIsNotRootOpensTheLocalDatabases) {
  // Creating and switching to another system user needs root, so the test is skipped otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "another system user is made and used only when the test runs as root";
  const QString balconista = QStringLiteral("tessalyclerk");
  if (getpwnam("tessalyclerk") == nullptr)
    QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                                                  QStringLiteral("/usr/sbin/nologin"), balconista});
  ASSERT_NE(getpwnam("tessalyclerk"), nullptr);
  const QString demo = local_.filePath(QStringLiteral("demo.fdb"));
  CriarBase(QStringLiteral("quilmora"), demo, {QStringLiteral("--demo")});
  programa_->DefinirIni(IniCom(QStringLiteral("127.0.0.1")));
  // The folder is opened for traversal and handed to the clerk, so that user can read the program
  // and databases and write in them.
  chmod(local_.path().toLocal8Bit().constData(), 0755);
  QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), balconista + QLatin1Char(':'), local_.path()});
  // The clerk makes the manual's database with the README's command.
  QProcess criar;
  criar.setProcessChannelMode(QProcess::MergedChannels);
  // setpriv drops to the clerk's user, group and supplementary groups before the script runs.
  criar.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=") + balconista, QStringLiteral("--regid=") + balconista,
                                         QStringLiteral("--init-groups"), QStringLiteral("bash"),
                                         QStringLiteral(TESSALY_RAIZ "/scripts/criar-base.sh"), QStringLiteral("tutorial"),
                                         quilmora() + QStringLiteral("/Tutorial.bd"), QStringLiteral("--demo")});
  ASSERT_TRUE(criar.waitForFinished(60000));
  ASSERT_EQ(criar.exitCode(), 0) << criar.readAll().toStdString();
  programa_->ExecutarComo(balconista);
  QProcessEnvironment ambiente;
  ambiente.insert(QStringLiteral("QUILMORA_DB"), demo);
  const ResultadoPrograma r = programa_->Executar({}, ambiente);
  ASSERT_TRUE(r.terminou);
  EXPECT_EQ(r.codigoSaida, 0) << r.erroPadrao.toStdString();
  EXPECT_TRUE(r.janelaMostrada) << r.erroPadrao.toStdString();
  // Any "Permission denied" on standard error would show that the engine could not use its files
  // as a non-root user.
  EXPECT_FALSE(r.erroPadrao.contains(QStringLiteral("Permission denied"))) << r.erroPadrao.toStdString();
}

// The colour file cannot be created, yet the window still opens and the program ends with code 0;
// the I/O error is left as a single crash report.
TEST_F(Programa, AnUnusableSuiteFolderIsReportedAndTheScreenStaysLocked) {
  const QString demo = local_.filePath(QStringLiteral("demo.fdb"));
  CriarBase(QStringLiteral("quilmora"), demo, {QStringLiteral("--demo")});
  const QString naoPasta = local_.filePath(QStringLiteral("arquivo-no-lugar-da-pasta"));
  EscreverArquivo(naoPasta, "x");
  programa_ = std::make_unique<ProgramaEmTeste>(local_.filePath(QStringLiteral("bin")), naoPasta);
  programa_->DefinirIni(IniCom(QStringLiteral("127.0.0.1")));
  QProcessEnvironment ambiente;
  ambiente.insert(QStringLiteral("QUILMORA_DB"), demo);
  const ResultadoPrograma r = programa_->Executar({}, ambiente);
  ASSERT_TRUE(r.terminou);
  EXPECT_EQ(r.codigoSaida, 0);
  EXPECT_TRUE(r.janelaMostrada);
  const QStringList relatorios = programa_->RelatoriosDeFalha();
  ASSERT_EQ(relatorios.size(), 1) << r.erroPadrao.toStdString();
  // The report is printed, cut to 8000 characters, only when the class does not match.
  EXPECT_EQ(TLogFile::Item(relatorios[0], QStringLiteral("2.5")), QStringLiteral("EInOutError")) << relatorios[0].left(8000).toStdString();
  EXPECT_TRUE(TLogFile::Item(relatorios[0], QStringLiteral("2.6"))
                  .startsWith(QStringLiteral("Erro de E/S ao criar ") + naoPasta + QStringLiteral("/CorCampos.txt")));
}

TEST(ComandoDemo, TheReadmeDemoCommandReachesTheMainWindowOnTheEmbeddedEngine) {
  QTemporaryDir pasta;
  const QString captura = pasta.filePath(QStringLiteral("demo.png"));
  QProcess processo;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  // QUILMORA_DB is removed so the script uses its own database, not one from the caller's
  // environment.
  ambiente.remove(QStringLiteral("QUILMORA_DB"));
  ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  ambiente.insert(QStringLiteral("TESSALY_DEMO"), pasta.filePath(QStringLiteral("demo")));
  ambiente.insert(QStringLiteral("TESSALY_CAPTURA_TELA"), captura);
  ambiente.insert(QStringLiteral("TESSALY_DIALOGOS_AUTOMATICOS"), QStringLiteral("1"));
  // The user data folder is moved into the temporary folder, so a leak log written there can be
  // checked and is removed afterwards.
  ambiente.insert(QStringLiteral("XDG_DATA_HOME"), pasta.filePath(QStringLiteral("dados-usuario")));
  // The program catches leaks: a block left at the end would be a report in the log (its box is
  // answered, so that it cannot hold the run).
  ambiente.insert(QStringLiteral("VIGRUNLOG_UNATTENDED"), QStringLiteral("1"));
  processo.setProcessEnvironment(ambiente);
  processo.start(QStringLiteral("bash"), {QStringLiteral(TESSALY_RAIZ "/scripts/demo.sh")});
  // The wait can last up to ten minutes, since the script also builds the demo databases.
  ASSERT_TRUE(processo.waitForFinished(600000));
  const QString erro = QString::fromUtf8(processo.readAllStandardError());
  EXPECT_EQ(processo.exitCode(), 0) << erro.toStdString();
  EXPECT_TRUE(QFile::exists(captura)) << erro.toStdString();
  EXPECT_FALSE(erro.contains(QStringLiteral("Mensagem ["))) << erro.toStdString();
  // No log file means the program reported no leaked block at exit.
  EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("dados-usuario/VigrunLog/tessaly/tessaly.log")))) << erro.toStdString();
  EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("demo/quilmora/dados/quilmora.fdb"))));
  EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("demo/quilmora/Tutorial.bd"))));
}

}  // namespace
