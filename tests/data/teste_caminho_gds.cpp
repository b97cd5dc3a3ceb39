// The client-library path file: the folder rule, the file's first line, and a folder without the library.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/caminho_gds.h"
#include "data/conexao_sql.h"
#include "data/erro_banco.h"
#include "support/arquivos.h"

namespace {

// The library name is appended with one separator, and only when the line lacks a trailing one.
// The separator follows the line's style: a backslash, unless the line uses slashes. An empty line
// returns the second argument unchanged.
TEST(BibliotecaNaPasta, AppendsTheLibraryWithOneSeparator) {
  const QString atual = QStringLiteral("gds32.dll");
  const struct {
    QString linha;
    QString biblioteca;
  } casos[] = {
      {QStringLiteral("C:\\Servidor\\bin"), QStringLiteral("C:\\Servidor\\bin\\libfbclient.so.2")},
      {QStringLiteral("C:\\Servidor\\bin\\"), QStringLiteral("C:\\Servidor\\bin\\libfbclient.so.2")},
      {QStringLiteral("/opt/firebird/lib"), QStringLiteral("/opt/firebird/lib/libfbclient.so.2")},
      {QStringLiteral("/opt/firebird/lib/"), QStringLiteral("/opt/firebird/lib/libfbclient.so.2")},
      {QString(), atual},
      // Only the first 100 characters count, and a separator is appended only below 100.
      {QString(120, QLatin1Char('x')), QString(100, QLatin1Char('x')) + QStringLiteral("libfbclient.so.2")},
      {QString(99, QLatin1Char('x')), QString(99, QLatin1Char('x')) + QStringLiteral("\\libfbclient.so.2")},
  };
  for (const auto& caso : casos) EXPECT_EQ(BibliotecaNaPasta(caso.linha, atual), caso.biblioteca) << caso.linha.toStdString();
}

// Pointing QUILMORA_ROOT at the temporary folder makes CaminhoGDS.txt be looked up there. TearDown
// unsets it so later tests see the default folder again.
class ArquivoCaminhoGds : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("QUILMORA_ROOT", pasta_.path().toUtf8()); }
  void TearDown() override { qunsetenv("QUILMORA_ROOT"); }
  QString arquivo() const { return pasta_.filePath(QStringLiteral("CaminhoGDS.txt")); }
  QTemporaryDir pasta_;
};

// A missing file is not an error, and neither is an empty first line; the folder on the second
// line is ignored. In both cases the stored library comes back unchanged.
TEST_F(ArquivoCaminhoGds, MissingFileOrEmptyFirstLineKeepsTheStoredLibrary) {
  EXPECT_EQ(BibliotecaDoCaminhoGds(QStringLiteral("gds32.dll")), QStringLiteral("gds32.dll"));
  EscreverArquivo(arquivo(), "\r\n/usr/lib/x86_64-linux-gnu\r\n");
  EXPECT_EQ(BibliotecaDoCaminhoGds(QStringLiteral("gds32.dll")), QStringLiteral("gds32.dll"));
}

// Only the first line counts: its slash-style folder gets "/libfbclient.so.2" appended, and the
// second line is never read.
TEST_F(ArquivoCaminhoGds, FirstLineNamesTheFolder) {
  EscreverArquivo(arquivo(), "/usr/lib/x86_64-linux-gnu\r\n/outra/pasta\r\n");
  EXPECT_EQ(BibliotecaDoCaminhoGds(QStringLiteral("gds32.dll")),
            QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2"));
}

// A directory with the file's name exists but cannot be read as a file, which raises EInOutError
// instead of the missing-file fallback.
TEST_F(ArquivoCaminhoGds, UnreadableFileRaisesAnInputOutputError) {
  QDir(pasta_.path()).mkdir(QStringLiteral("CaminhoGDS.txt"));
  EXPECT_THROW(BibliotecaDoCaminhoGds(QStringLiteral("gds32.dll")), EInOutError);
}

// Opening with a library path inside an empty folder must throw EDatabaseError. Its message must
// start with the fixed Portuguese text and contain the full path that was tried.
TEST(BibliotecaCliente, AFolderWithoutTheLibrarySaysWhichFileFailed) {
  QTemporaryDir vazia;
  ConexaoSQL conexao(QStringLiteral("Teste"), vazia.filePath(QStringLiteral("nada.fdb")), QString());
  conexao.BibliotecaCliente = BibliotecaNaPasta(vazia.path(), conexao.BibliotecaCliente);
  try {
    conexao.Open();
    FAIL() << "the connection opened without a client library";
  } catch (const EDatabaseError& falha) {
    EXPECT_TRUE(falha.mensagem().contains(vazia.path() + QStringLiteral("/libfbclient.so.2"))) << falha.what();
    EXPECT_TRUE(falha.mensagem().startsWith(QStringLiteral("Não foi possível carregar a biblioteca cliente")));
  }
}

// This test needs the Firebird client installed at that path and a database made by CriarBase.
// After Open, the attachment's client must report exactly the path named through
// BibliotecaNaPasta.
TEST(BibliotecaCliente, TheNamedFolderIsTheOneLoaded) {
  QTemporaryDir pasta;
  const QString banco = pasta.filePath(QStringLiteral("q.fdb"));
  CriarBase(QStringLiteral("quilmora"), banco);
  ConexaoSQL conexao(QStringLiteral("Teste"), banco, QStringLiteral("WIN1252"));
  conexao.BibliotecaCliente = BibliotecaNaPasta(QStringLiteral("/usr/lib/x86_64-linux-gnu"), conexao.BibliotecaCliente);
  conexao.Open();
  EXPECT_EQ(conexao.Anexo().cliente().caminho(), QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2"));
}

}  // namespace
