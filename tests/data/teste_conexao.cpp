// Connections: parameters, the embedded engine on the demo database, a real server reached through
// the suite's database path, and files that are not databases.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/banco_central.h"
#include "data/comandos_armazenados.h"
#include "data/dm.h"
#include "data/dm2.h"
#include "data/erro_banco.h"
#include "comum/estado_sessao.h"
#include "support/arquivos.h"
#include "support/servidor_firebird.h"

namespace {

// Reads the first column of every row of a statement as text.
QStringList Coluna(ConexaoSQL& conexao, const QString& sql, int indice = 0) {
  // Each call opens its own transaction and command on the connection's attachment. The tests
  // below use it on a module's connection that was never opened explicitly, and they expect rows
  // back.
  TransacaoFirebird transacao(conexao.Anexo());
  ComandoFirebird comando(conexao.Anexo(), transacao, sql);
  comando.Abrir();
  QStringList valores;
  while (comando.Proximo()) valores << ValorComoTexto(comando.Linha()[indice]);
  return valores;
}

// Every test starts from a default session state, with QUILMORA_ROOT pointing at this fixture's
// temporary folder and QUILMORA_DB unset. TearDown unsets both, so no test passes them on to the
// next.
class Conexoes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reassigning the global session state drops any central server address that an earlier test
    // stored in it.
    EstadoSessao = TEstadoSessao{};
    qputenv("QUILMORA_ROOT", pasta_.path().toUtf8());
    qunsetenv("QUILMORA_DB");
  }
  void TearDown() override {
    qunsetenv("QUILMORA_ROOT");
    qunsetenv("QUILMORA_DB");
  }
  QTemporaryDir pasta_;
};

TEST_F(Conexoes, TheMainConnectionCarriesTheSuiteParameters) {
  TDM dm;
  const QStringList esperado = {
      QStringLiteral("DriverName=Interbase"), QStringLiteral("Database=:C:\\quilmora\\dados\\quilmora.bd"),
      QStringLiteral("RoleName=RoleName"), QStringLiteral("User_Name=sysdba"), QStringLiteral("Password=brightoak"),
      QStringLiteral("ServerCharSet=WIN1252"), QStringLiteral("SQLDialect=3"), QStringLiteral("ErrorResourceFile="),
      QStringLiteral("LocaleCode=0000"), QStringLiteral("BlobSize=-1"), QStringLiteral("CommitRetain=False"),
      QStringLiteral("WaitOnLocks=True"), QStringLiteral("Interbase TransIsolation=ReadCommited"),
      QStringLiteral("Trim Char=False")};
  // "DataBase" replaced the stored "Database" line in place, matched without regard to case.
  QStringList obtido = dm.SQLConnection1.Parametros();
  // Only the spelling of that one key is excused. The whole list, its order and every other value
  // must match exactly.
  obtido[1].replace(QStringLiteral("DataBase="), QStringLiteral("Database="));
  EXPECT_EQ(obtido, esperado);
  EXPECT_EQ(dm.SQLConnection1.NomeConexao, QStringLiteral("IBConnection"));
  // Building the module does not connect its main connection.
  EXPECT_FALSE(dm.SQLConnection1.Connected());
  // The key is asked in lower case and still returns the tutorial path.
  EXPECT_EQ(dm.SQLConTutorial.Parametro(QStringLiteral("database")), QStringLiteral("c:\\quilmora\\Tutorial.bd"));
  // A parameter that this connection lacks reads back as empty text.
  EXPECT_TRUE(dm.SQLConTutorial.Parametro(QStringLiteral("ServerCharSet")).isEmpty());
}

TEST_F(Conexoes, TheCentralDatabaseTextHoldsAWholeSixtyCharacterAddress) {
  EstadoSessao.IpServidorCentral = QString(60, QLatin1Char('a'));
  // 90 is the 60 address characters plus the 30 of the ":C:\quilmora\dados\quilmora.bd" path that
  // this file expects after a server address, so none of the address is cut.
  EXPECT_EQ(TextoBancoCentral().size(), 90);
  qputenv("QUILMORA_DB", "/srv/demo.fdb");
  // Once QUILMORA_DB is set, its value alone is the text and the stored address no longer shows.
  EXPECT_EQ(TextoBancoCentral(), QStringLiteral("/srv/demo.fdb"));
}

TEST_F(Conexoes, TheEmbeddedEngineAnswersTheProductStatementOnTheDemo) {
  const QString banco = pasta_.filePath(QStringLiteral("dados/quilmora.fdb"));
  // The demo database is made under this test's folder and named through QUILMORA_DB before the
  // module is built.
  CriarBase(QStringLiteral("quilmora"), banco, {QStringLiteral("--demo")});
  qputenv("QUILMORA_DB", banco.toUtf8());
  TDM dm;
  const QStringList nomes = Coluna(dm.SQLConnection1, kComandoProdutos, 1);
  // This check is fatal, so first() below never runs on an empty list.
  ASSERT_EQ(nomes.size(), 50);
  EXPECT_EQ(nomes.first(), QStringLiteral("Agulha descartavel 25x7"));
  QStringList ordenados = nomes;
  std::sort(ordenados.begin(), ordenados.end());
  // std::sort orders by QString's operator<, so the statement's own order must already agree with
  // that ordering of the 50 names.
  EXPECT_EQ(nomes, ordenados);
  // All 50 rows must hold "SUP" in column 2.
  EXPECT_EQ(Coluna(dm.SQLConnection1, kComandoProdutos, 2).count(QStringLiteral("SUP")), 50);
  EXPECT_EQ(Coluna(dm.SQLConnection1, kComandoProdutos, 5).first(), QStringLiteral("Não"));

  // The manual database is a local file of the suite's folder, always opened by the embedded engine.
  CriarBase(QStringLiteral("tutorial"), pasta_.filePath(QStringLiteral("Tutorial.bd")), {QStringLiteral("--demo")});
  EXPECT_EQ(Coluna(dm.SQLConTutorial, QStringLiteral("select ASSUNTO from TUTORIAL where PAGINA = 1 order by ASSUNTO")).first(),
            QStringLiteral("CUSTO UNITÁRIO R$ - Prod. Revenda"));
}

TEST_F(Conexoes, AFileThatIsNotADatabaseIsRefusedAndLeftAsItWas) {
  const QString arquivo = pasta_.filePath(QStringLiteral("falso.fdb"));
  // The file holds 20000 bytes of 'x', kept so the file can be compared afterwards.
  const QByteArray conteudo(20000, 'x');
  EscreverArquivo(arquivo, conteudo);
  qputenv("QUILMORA_DB", arquivo.toUtf8());
  TDM dm;
  try {
    dm.SQLConnection1.Open();
    // Reached only if Open returns instead of throwing.
    FAIL() << "a file that is not a database was opened";
  } catch (const EDatabaseError& falha) {
    // The refusal must come as an EDatabaseError with some message. Any other exception type
    // escapes to gtest and fails the test.
    EXPECT_FALSE(falha.mensagem().isEmpty());
  }
  // The file is byte for byte the same after the refused open, so the attempt wrote nothing to it.
  EXPECT_EQ(LerArquivo(arquivo), conteudo);
}

TEST_F(Conexoes, BothDataModulesReachARealServerThroughTheSuitePath) {
  const QString banco = pasta_.filePath(QStringLiteral("servidor/quilmora.fdb"));
  CriarBase(QStringLiteral("quilmora"), banco, {QStringLiteral("--demo")});
  // The server serves the folder that holds the database the test just made.
  ServidorFirebirdTeste servidor(pasta_.filePath(QStringLiteral("servidor")), banco);
  servidor.Iniciar();
  // QUILMORA_DB stays unset here, so the modules are left with the session's central address.
  EstadoSessao.IpServidorCentral = servidor.endereco();

  TDM2 dm2;
  // Unlike TDM, TDM2 is already connected once built. The check is fatal because everything after
  // it reads through this connection.
  ASSERT_TRUE(dm2.SQLConnection1.Connected());
  EXPECT_EQ(dm2.SQLConnection1.Parametro(QStringLiteral("Database")),
            servidor.endereco() + QStringLiteral(":C:\\quilmora\\dados\\quilmora.bd"));
  // The server reports the test's own file, so the fixed path in the parameter reaches that file
  // on the server side.
  EXPECT_EQ(Coluna(dm2.SQLConnection1, QStringLiteral("select trim(MON$DATABASE_NAME) from MON$DATABASE")).first(), banco);

  TDM dm;
  // TDM's main connection is still not connected when built, even with a server address set.
  EXPECT_FALSE(dm.SQLConnection1.Connected());
  EXPECT_EQ(Coluna(dm.SQLConnection1, kComandoProdutos).size(), 50);
  // "TCPv4" shows that this attachment went over the network to the server and not through the
  // embedded engine.
  EXPECT_EQ(Coluna(dm.SQLConnection1, QStringLiteral("select trim(MON$REMOTE_PROTOCOL) from MON$ATTACHMENTS "
                                                     "where MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                .first(),
            QStringLiteral("TCPv4"));
}

}  // namespace

namespace {

TEST(GeradorDeProdutos, MakesTheAskedNumberOfSupplyProductsEachWithItsLot) {
  QTemporaryDir pasta;
  const QString banco = pasta.filePath(QStringLiteral("g.fdb"));
  // --produtos asks the generator for 500 products instead of the demo set.
  CriarBase(QStringLiteral("quilmora"), banco, {QStringLiteral("--produtos"), QStringLiteral("500")});
  // The connection is made straight from a name, the file and a character set, with no data module
  // or environment variable.
  ConexaoSQL conexao(QStringLiteral("Teste"), banco, QStringLiteral("WIN1252"));
  const QStringList codigos = Coluna(conexao, kComandoProdutos);
  EXPECT_EQ(codigos.size(), 500);
  // The set drops duplicates, so a size of 500 means all 500 codes differ.
  EXPECT_EQ(QSet<QString>(codigos.begin(), codigos.end()).size(), 500);
  EXPECT_EQ(Coluna(conexao, QStringLiteral("select count(*) from COMPONEN c where exists "
                                           "(select 1 from ESTLOTE l where l.CODIGO = c.CODIGO)")).first(),
            QStringLiteral("500"));
  // A product with no lots would give a null sum, and "<>" with null is never true, so this count
  // alone would miss it. The check before covers that case.
  EXPECT_EQ(Coluna(conexao, QStringLiteral("select count(*) from COMPONEN c where c.QDEESTOQUE <> "
                                           "(select sum(l.SALDOCORRENTE) from ESTLOTE l where l.CODIGO = c.CODIGO)")).first(),
            QStringLiteral("0"));
}

}  // namespace
