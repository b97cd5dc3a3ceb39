// The state record's capacities, the code page 1252 boundary and the mapping of the suite's paths.
#include <gtest/gtest.h>

#include "comum/caminhos_locais.h"
#include "comum/estado_sessao.h"
#include "comum/texto_1252.h"

// A fixed-capacity field keeps only its leading characters: CodigoEstacao holds 2, so "03X" reads
// "03", and NomeUsuario holds 60, so 70 letters read back as 60; a field never assigned reads
// empty.
TEST(TextoLimitado, KeepsTheFirstCharactersUpToItsCapacity) {
  TEstadoSessao estado;
  estado.CodigoEstacao = QStringLiteral("03X");
  estado.NomeUsuario = QString(70, QLatin1Char('m'));
  EXPECT_EQ(estado.CodigoEstacao.texto(), QStringLiteral("03"));
  EXPECT_EQ(estado.NomeUsuario.texto().size(), 60);
  EXPECT_TRUE(estado.NomeAnterior.isEmpty());
}

// All 256 bytes must survive DeCp1252 then ParaCp1252 unchanged. The sampled bytes (0x80, 0x93 and
// 0x94, 0xC7 and 0xE3) must decode to the code page's own characters, such as the euro sign and
// curly quotes.
TEST(Cp1252, RoundTripsEveryByteAndUsesTheRealTable) {
  QByteArray todos;
  for (int b = 0; b < 256; ++b) todos.append(static_cast<char>(b));
  EXPECT_EQ(ParaCp1252(DeCp1252(todos)), todos);
  EXPECT_EQ(DeCp1252(QByteArray("\x80", 1)), QStringLiteral("€"));
  EXPECT_EQ(DeCp1252(QByteArray("\x93\x94", 2)), QStringLiteral("“”"));
  EXPECT_EQ(DeCp1252(QByteArray("\xC7\xE3", 2)), QStringLiteral("Çã"));
  EXPECT_EQ(ParaCp1252(QStringLiteral("Água – 5€")), QByteArray("\xC1gua \x96 5\x80"));
}

// Each character missing from the code page becomes a single '?', so three such characters give
// three bytes. CabeEmCp1252 accepts the euro sign even though it lies above U+00FF.
TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(ParaCp1252(QStringLiteral("ĉ→ж")), QByteArray("???"));
  EXPECT_FALSE(CabeEmCp1252(QChar(0x0436)));
  EXPECT_TRUE(CabeEmCp1252(QChar(0x20AC)));
}

// With QUILMORA_ROOT set, a path under c:\quilmora in any letter case and with either separator
// has that prefix replaced by the root. The bare folder maps to the root without its trailing
// slash. "quilmoraX" is a different folder and is left as it is, as are paths elsewhere.
TEST(CaminhoLocal, MapsTheSuiteFolderInAnyCaseAndSeparator) {
  qputenv("QUILMORA_ROOT", "/srv/suite/");
  const struct {
    const char* suite;
    const char* local;
  } casos[] = {
      {"c:\\quilmora\\CorCampos.txt", "/srv/suite/CorCampos.txt"},
      {"C:\\QUILMORA\\Em_Uso.txt", "/srv/suite/Em_Uso.txt"},
      {"c:/Quilmora/dados/quilmora.bd", "/srv/suite/dados/quilmora.bd"},
      {"c:\\quilmora", "/srv/suite"},
      {"c:\\quilmoraX\\a.txt", "c:\\quilmoraX\\a.txt"},
      {"/tmp/outro.fdb", "/tmp/outro.fdb"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(CaminhoLocal(QString::fromUtf8(caso.suite)), QString::fromUtf8(caso.local)) << caso.suite;
  // Once the variable is unset, PastaQuilmora must still give a folder whose path ends in
  // /quilmora.
  qunsetenv("QUILMORA_ROOT");
  EXPECT_TRUE(PastaQuilmora().endsWith(QStringLiteral("/quilmora")));
}
