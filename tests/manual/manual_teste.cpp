// Fixture of the manual tests.
#include "manual_teste.h"

#include <QApplication>
#include <QTest>

#include "data/conexao_sql.h"
#include "data/conjuntos/sql_query.h"
#include "data/dm.h"
#include "comum/estado_sessao.h"
#include "support/arquivos.h"
#include "support/consulta.h"
#include "support/principal.h"

void ManualTeste::SetUp() {
  JanelaDemo::SetUp();
  // A fresh manual database is made at BancoDoManual for every test, so pages written by one test
  // never reach the next.
  CriarBase(QStringLiteral("tutorial"), BancoDoManual());
  Ativar();  // the manual's rules are hung on its dataset at the first activation
  // The returned list is dropped here, so each test's later checks see only the dialogs shown
  // after set-up.
  DialogosMostrados();
}

void ManualTeste::TearDown() {
  // The manual window has the main window as its Qt parent, so it is released here, before the
  // base fixture destroys that parent and would delete the window out from under the unique_ptr.
  manual_.reset();
  DM->Tutorial.Close();
  DM->SQLConTutorial.Close();
  JanelaDemo::TearDown();
}

TForm2* ManualTeste::Abrir(const QString& assunto) {
  EstadoSessao.AssuntoAjuda = assunto;
  // Replacing the pointer destroys any earlier window.
  manual_ = std::make_unique<TForm2>(janela_.get());
  EXPECT_TRUE(manual_->AtivarEMostrar());
  EXPECT_TRUE(QTest::qWaitForWindowExposed(manual_.get()));
  QTest::qWait(10);
  return manual_.get();
}

void ManualTeste::Fechar() {
  manual_->close();
  QTest::qWait(10);
}

QStringList ManualTeste::Paginas(const QString& assunto) {
  ConexaoSQL conexao(QStringLiteral("Leitura"), BancoDoManual(), QString());
  return LinhasDaConsulta(conexao, QStringLiteral("select PAGINA, TEXTO from TUTORIAL where ASSUNTO = ? order by PAGINA"),
                          {ValorCampo(assunto)});
}

void ManualTeste::ExecutarNoManual(const QString& sql) {
  ConexaoSQL conexao(QStringLiteral("Escrita"), BancoDoManual(), QString());
  TSQLQuery comando(conexao);
  comando.SQL = sql;
  comando.ExecSQL();
}

TForm2* ManualTeste::ManualVisivel() {
  // Returns the first visible TForm2 among the top-level widgets.
  for (QWidget* janela : QApplication::topLevelWidgets())
    if (auto* manual = qobject_cast<TForm2*>(janela); manual && manual->isVisible()) return manual;
  return nullptr;
}
