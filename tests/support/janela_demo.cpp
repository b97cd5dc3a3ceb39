// Fixture of the window tests.
#include "janela_demo.h"

#include <QSignalSpy>
#include <QTest>

#include "arquivos.h"
#include "consulta.h"
#include "digitacao.h"
#include "data/conexao_sql.h"
#include "data/conjuntos/sql_query.h"
#include "data/dm.h"
#include "principal.h"
#include "comum/caminhos_locais.h"
#include "comum/estado_sessao.h"

// The session state is reset and a fresh demo database is built before the environment points the
// program at it. The final `DialogosMostrados` call throws away box texts collected so far, so a
// test sees only its own.
void JanelaDemo::SetUp() {
  EstadoSessao = TEstadoSessao{};
  CriarBase(QStringLiteral("quilmora"), banco(), {QStringLiteral("--demo")});
  qputenv("QUILMORA_ROOT", pasta_.path().toUtf8());
  qputenv("QUILMORA_DB", banco().toUtf8());
  EscreverArquivo(PastaDoExecutavel() + QStringLiteral("QUILMORA.INI"),
                  LinhaIni(QStringLiteral("COR DE FUNDO DAS TELAS"), QStringLiteral("12632256")));
  DM = new TDM;
  DM->FalarCom(caixas_);
  DialogosMostrados();
}

// The window goes before DM, the reverse of the order `Ativar` and `SetUp` build them. The
// variables are unset so the next `SetUp` sets them anew.
void JanelaDemo::TearDown() {
  janela_.reset();
  delete DM;
  DM = nullptr;
  qunsetenv("QUILMORA_ROOT");
  qunsetenv("QUILMORA_DB");
}

void JanelaDemo::Ativar(const QStringList& argumentos) {
  janela_ = std::make_unique<TFormMorvane>();
  janela_->ArgumentosLinhaDeComando = argumentos;
  // The spy exists before `show()`, so an `AtivacaoTerminada` emitted during `show()` is caught.
  // The wait allows ten seconds.
  QSignalSpy fim(janela_.get(), &TFormMorvane::AtivacaoTerminada);
  janela_->show();
  ASSERT_TRUE(fim.wait(10000));
  janela_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(janela_.get()));
  Processar();
}

void JanelaDemo::AtivarEEntrar(const QString& nome, const QString& senha) {
  Ativar();
  Entrar(nome, senha);
  // A rejected name or password leaves the panel visible and fails here.
  ASSERT_FALSE(janela_->PainelLogin->isVisible());
}

void TelaAssinada::SetUp() {
  JanelaDemo::SetUp();
  AtivarEEntrar(QStringLiteral("maria"), QStringLiteral("1234"));
  painel_ = janela_->PainelComponentes;
  DialogosMostrados();
}

void JanelaDemo::Entrar(const QString& nome, const QString& senha) {
  Processar();
  PreencherLogin(janela_->PainelLogin, nome, senha);
  Processar();
}

void JanelaDemo::Processar() {
  // Five 10 ms waits let deferred events run. Only a visible window that has lost activation is
  // reactivated, then given three more waits.
  for (int i = 0; i < 5; ++i) QTest::qWait(10);
  if (!janela_ || !janela_->isVisible() || janela_->isActiveWindow()) return;
  janela_->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(janela_.get()));
  for (int i = 0; i < 3; ++i) QTest::qWait(10);
}

void JanelaDemo::ExecutarSql(const QString& sql) {
  // The connection is its own, named "Teste" with the WIN1252 character set, on
  // `BancoDasConsultas()`.
  ConexaoSQL conexao(QStringLiteral("Teste"), BancoDasConsultas(), QStringLiteral("WIN1252"));
  TSQLQuery comando(conexao);
  comando.SQL = sql;
  comando.ExecSQL();
}

QStringList JanelaDemo::ConsultarLinhas(const QString& sql) {
  // A second connection of its own, named "Outra", reads the rows, so they are seen as committed
  // by others.
  ConexaoSQL conexao(QStringLiteral("Outra"), BancoDasConsultas(), QStringLiteral("WIN1252"));
  return LinhasDaConsulta(conexao, sql);
}

void JanelaDemo::Digitar(QWidget* alvo, const QString& texto) { DigitarNaCaixa(alvo, texto); }
