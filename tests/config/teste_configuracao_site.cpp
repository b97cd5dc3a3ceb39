// Reading QUILMORA.INI: labels, fixed columns, conversions, capacities and the failure path.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "config/configuracao_site.h"
#include "comum/erros.h"
#include "comum/estado_sessao.h"
#include "support/arquivos.h"

namespace {

// These are keys as written before padding; RotuloDaChave turns each one into the 48-character
// label the file uses.
const QString kIp = QStringLiteral("IP DO SERVIDOR CENTRAL");
const QString kCor = QStringLiteral("COR DE FUNDO DAS TELAS");
const QString kVenda = QStringLiteral("PERMITIR VENDA MESMO SEM LOTE VALIDO NO ESTOQUE");

class ConfiguracaoSite : public ::testing::Test {
 protected:
  // CarregarConfiguracaoDe fills the global EstadoSessao. Each test therefore starts from a
  // default record, so values read by an earlier test cannot leak into its checks.
  void SetUp() override { EstadoSessao = TEstadoSessao{}; }

  // Writes the bytes to QUILMORA.INI in this fixture's temporary folder and loads that file; any
  // exception from loading reaches the test.
  void Ler(const QByteArray& conteudo) {
    const QString caminho = pasta_.filePath(QStringLiteral("QUILMORA.INI"));
    EscreverArquivo(caminho, conteudo);
    CarregarConfiguracaoDe(caminho);
  }

  QTemporaryDir pasta_;
};

// The colour sits in slot 5 of the 109 settings, so that slot is the one skipped when checking
// that every other slot stayed empty.
TEST_F(ConfiguracaoSite, SilverLineAloneGivesItsColourAndEmptySettings) {
  Ler(LinhaIni(kCor, QStringLiteral("12632256")));
  EXPECT_EQ(EstadoSessao.CorFundoTelas, 12632256);
  EXPECT_TRUE(EstadoSessao.IpServidorCentral.isEmpty());
  EXPECT_TRUE(EstadoSessao.PermitirVendaSemLote.isEmpty());
  ASSERT_EQ(EstadoSessao.ConfiguracaoSite.size(), 109);
  for (int i = 0; i < 109; ++i) {
    if (i == 5) continue;
    EXPECT_TRUE(EstadoSessao.ConfiguracaoSite[i].isEmpty()) << i;
  }
}

// The value may start further right than usual, here at position 60, and still gives the same
// colour.
TEST_F(ConfiguracaoSite, ValueWrittenFromPosition60GivesTheSameColour) {
  Ler(LinhaIni(kCor, QStringLiteral("12632256"), 60));
  EXPECT_EQ(EstadoSessao.CorFundoTelas, 12632256);
}

// Three lines are written: a label one dot short, a lowercase label and a bracketed section line.
// None of them matches, so the IP stays empty; only the exact 48-character label is recognised.
TEST_F(ConfiguracaoSite, LabelsMustMatchExactly) {
  QByteArray umPontoAMenos = LinhaIni(kIp, QStringLiteral("10.0.0.1"));
  umPontoAMenos.remove(30, 1);  // one dot fewer: the colon lands on position 47
  Ler(umPontoAMenos + LinhaIni(kIp.toLower(), QStringLiteral("10.0.0.2")) + "\r\n[comentario]\r\n");
  EXPECT_TRUE(EstadoSessao.IpServidorCentral.isEmpty());
}

// Each setting is cut to its own capacity. The central IP keeps 60 of 70 characters, slot 1 keeps
// 40, slot 4 keeps 60 and slot 86 keeps 30. Slot 6 keeps 3, so "SIMPLES" reads as "SIM".
TEST_F(ConfiguracaoSite, ValuesAreCutToTheirColumnsAndCapacities) {
  const QString setenta = QString(70, QLatin1Char('9'));
  Ler(LinhaIni(kIp, setenta) + LinhaIni(QStringLiteral("IP DA ESTACAO DO USUARIO"), setenta) +
      LinhaIni(QStringLiteral("LOG DE ATIVIDADES"), QStringLiteral("SIMPLES")) +
      LinhaIni(QStringLiteral("CAMINHO DO BACKUP MANUAL DO BD DO SISTEMA"), setenta) +
      LinhaIni(QStringLiteral("ECF UTILIZADO"), setenta));
  EXPECT_EQ(EstadoSessao.IpServidorCentral.texto(), QString(60, QLatin1Char('9')));
  EXPECT_EQ(EstadoSessao.ConfiguracaoSite[1].size(), 40);
  EXPECT_EQ(EstadoSessao.ConfiguracaoSite[6], QStringLiteral("SIM"));
  EXPECT_EQ(EstadoSessao.ConfiguracaoSite[4].size(), 60);
  EXPECT_EQ(EstadoSessao.ConfiguracaoSite[86].size(), 30);
}

// Only the word SIM, in any letter case, permits selling without a lot; "S", "NAO" and empty
// refuse. The record is reset for each case because loading only fills slots and does not clear
// old ones.
TEST_F(ConfiguracaoSite, SellingWithoutLotCountsSimInAnyCaseOnly) {
  const struct {
    const char* valor;
    bool permitido;
  } casos[] = {{"SIM", true}, {"sim", true}, {"Sim", true}, {"S", false}, {"NAO", false}, {"", false}};
  for (const auto& caso : casos) {
    EstadoSessao = TEstadoSessao{};
    Ler(LinhaIni(kVenda, QString::fromUtf8(caso.valor)));
    EXPECT_EQ(VendaSemLotePermitida(), caso.permitido) << caso.valor;
  }
}

// Without a colour line CorFundoTelas stays 0. A repeated key takes the later line's value, and
// blanks around that value are trimmed.
TEST_F(ConfiguracaoSite, NoColourLineGivesBlackAndTheLastLineWins) {
  Ler(LinhaIni(kIp, QStringLiteral("10.0.0.1")) + LinhaIni(kIp, QStringLiteral("  192.168.0.10  ")));
  EXPECT_EQ(EstadoSessao.CorFundoTelas, 0);
  EXPECT_EQ(EstadoSessao.IpServidorCentral.texto(), QStringLiteral("192.168.0.10"));
}

// Lines ended by a bare line feed are split and read just like CRLF lines.
TEST_F(ConfiguracaoSite, LinesEndedByLineFeedAloneAreReadToo) {
  QByteArray linhas = LinhaIni(kCor, QStringLiteral("255")) + LinhaIni(kIp, QStringLiteral("servidor"));
  linhas.replace("\r\n", "\n");
  Ler(linhas);
  EXPECT_EQ(EstadoSessao.CorFundoTelas, 255);
  EXPECT_EQ(EstadoSessao.IpServidorCentral.texto(), QStringLiteral("servidor"));
}

// A colour that is not a 32-bit integer throws EConvertError: "azul", empty, "12 34", and
// 99999999999, which is beyond int range. The line before it has already been applied and the line
// after it never is, so reading stops at the failing line with no rollback.
TEST_F(ConfiguracaoSite, NonIntegerColourEndsTheReadingAtItsLine) {
  for (const char* valor : {"azul", "", "12 34", "99999999999"}) {
    EstadoSessao = TEstadoSessao{};
    EXPECT_THROW(Ler(LinhaIni(kVenda, QStringLiteral("SIM")) + LinhaIni(kCor, QString::fromUtf8(valor)) +
                     LinhaIni(kIp, QStringLiteral("10.0.0.1"))),
                 EConvertError)
        << valor;
    EXPECT_EQ(EstadoSessao.PermitirVendaSemLote.texto(), QStringLiteral("SIM"));
    EXPECT_EQ(EstadoSessao.CorFundoTelas, 0);
    EXPECT_TRUE(EstadoSessao.IpServidorCentral.isEmpty()) << "a line after the failure was read";
  }
}

// A negative colour is accepted as written. The lab value round-trips its accented letters through
// code page 1252 into slot 59.
TEST_F(ConfiguracaoSite, SignedColoursAndCodePage1252Values) {
  Ler(LinhaIni(kCor, QStringLiteral("-16777201")) +
      LinhaIni(QStringLiteral("LABORATORIO PADRAO"), QStringLiteral("Farmácia São João")));
  EXPECT_EQ(EstadoSessao.CorFundoTelas, -16777201);
  EXPECT_EQ(EstadoSessao.ConfiguracaoSite[59], QStringLiteral("Farmácia São João"));
}

// Passing the folder itself as the file path makes opening fail, and this failure surfaces as
// EInOutError.
TEST_F(ConfiguracaoSite, UnreadableFileRaisesAnInputOutputError) {
  EXPECT_THROW(CarregarConfiguracaoDe(pasta_.path()), EInOutError);
}

// The 109 keys end with the dosage-note key. A key may have up to 47 characters, so key, dot
// padding and the final colon always total 48, as "DAV/ECF ATIVO" plus dots shows.
TEST(RotulosConfiguracao, EveryKeyHasAFortyEightCharacterLabel) {
  ASSERT_EQ(ChavesConfiguracao().size(), 109);
  EXPECT_EQ(ChavesConfiguracao().last(), QStringLiteral("MOSTRAR OBS SOBRE DOSAGEM FORA DA FAIXA NO OM"));
  for (const QString& chave : ChavesConfiguracao()) {
    const QString rotulo = RotuloDaChave(chave);
    EXPECT_LE(chave.size(), 47) << chave.toStdString();
    EXPECT_EQ(rotulo.size(), 48);
    EXPECT_EQ(rotulo.back(), QLatin1Char(':'));
    EXPECT_TRUE(rotulo.startsWith(chave));
  }
  EXPECT_EQ(RotuloDaChave(QStringLiteral("DAV/ECF ATIVO")),
            QStringLiteral("DAV/ECF ATIVO..................................:"));
}

// Only spaces are trimmed, and only at the ends; tabs stay. An all-blank or null input gives a
// null QString.
TEST(AparaEspacos, RemovesOnlyBlanksAtBothEnds) {
  EXPECT_EQ(AparaEspacos(QStringLiteral("  a b  ")), QStringLiteral("a b"));
  EXPECT_EQ(AparaEspacos(QStringLiteral("\ta\t ")), QStringLiteral("\ta\t"));
  EXPECT_EQ(AparaEspacos(QStringLiteral("    ")), QString());
  EXPECT_EQ(AparaEspacos(QString()), QString());
}

}  // namespace
