// The product screen under a real X server with a window manager, driven by keys and clicks as a
// clerk drives it, against a private Firebird server whose rows are read back after each scenario.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "data/conexao_sql.h"
#include "data/firebird/anexo_firebird.h"
#include "support/arquivos.h"
#include "support/servidor_firebird.h"
#include "support/tela_real.h"

namespace {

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

// The boxes' rectangles, for screenshots.
const QRect kCaixaCodigoDeBarras(16, 94, 330, 24);
const QRect kCaixaDescricao(16, 194, 721, 24);
const QRect kCaixaMinimo(16, 303, 176, 24);
const QRect kCaixaMaximo(16, 360, 171, 24);
const QRect kCaixaCusto(16, 418, 167, 24);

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
    QDir().mkpath(pasta_->filePath(QStringLiteral("quilmora")));
  }
  static void TearDownTestSuite() {
    delete conexao_;
    delete servidor_;
    delete pasta_;
  }

  void SetUp() override {
    ASSERT_FALSE(TelaDosTestes().isEmpty());
    RestaurarSite();
    programa_ = std::make_unique<ProgramaNaTela>(TelaDosTestes(), pasta_->filePath(QStringLiteral("programa")),
                                                 pasta_->filePath(QStringLiteral("quilmora")));
    EscreverArquivo(pasta_->filePath(QStringLiteral("programa/QUILMORA.INI")),
                    LinhaIni(QStringLiteral("IP DO SERVIDOR CENTRAL"), servidor_->endereco()) +
                        LinhaIni(QStringLiteral("COR DE FUNDO DAS TELAS"), QStringLiteral("12632256")) +
                        LinhaIni(QStringLiteral("PERMITIR VENDA MESMO SEM LOTE VALIDO NO ESTOQUE"), QStringLiteral("SIM")));
  }
  void TearDown() override { programa_.reset(); }

  // Puts the site's rows back as the fixture has them.
  static void RestaurarSite() {
    QFile arquivo(QStringLiteral(TESSALY_RAIZ "/tests/screen/site_tela_real.sql"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    for (const QString& linha : QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n'))) {
      if (linha.trimmed().isEmpty() || linha.startsWith(QStringLiteral("--"))) continue;
      Executar(linha.trimmed().chopped(1));
    }
  }
  static void Executar(const QString& sql) {
    TransacaoFirebird transacao(conexao_->Anexo());
    ComandoFirebird comando(conexao_->Anexo(), transacao, sql);
    comando.Executar();
    transacao.Confirmar();
  }
  // Every row of a statement, its columns joined by "|", nulls written as "<null>".
  static QStringList Linhas(const QString& sql) {
    TransacaoFirebird transacao(conexao_->Anexo());
    ComandoFirebird comando(conexao_->Anexo(), transacao, sql);
    comando.Abrir();
    QStringList linhas;
    while (comando.Proximo()) {
      QStringList colunas;
      for (const ValorCampo& valor : comando.Linha())
        colunas << (EhNulo(valor) ? QStringLiteral("<null>") : ValorComoTexto(valor));
      linhas << colunas.join(QLatin1Char('|'));
    }
    return linhas;
  }
  static QString Valor(const QString& sql) { return Linhas(sql).value(0); }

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
    EXPECT_EQ(Linhas(kConsultaUnidades), kUnidadesDoSite);
    EXPECT_EQ(Valor(QStringLiteral("select QDEESTOQUE from COMPONEN where CODIGO = '000003'")),
              QLatin1String(caso.estoqueDaLuva));
    programa_->Encerrar();
  }
}

}  // namespace
