// Changes written exactly once through a private Firebird server behind a relay that loses the
// answer to a commit, restarts under the program, or accepts connections and never answers.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "data/dm.h"
#include "data/erro_banco.h"
#include "data/regras/regras_componentes.h"
#include "comum/estado_sessao.h"
#include "support/janela_demo.h"
#include "support/principal.h"
#include "support/rele_tcp.h"
#include "support/servidor_firebird.h"

namespace {

const QString kCaminhoDaSuite = QStringLiteral(":C:\\quilmora\\dados\\quilmora.bd");

class RespostaPerdida : public JanelaDemo {
 protected:
  void SetUp() override {
    JanelaDemo::SetUp();
    servidor_ = std::make_unique<ServidorFirebirdTeste>(pasta_.filePath(QStringLiteral("servidor")), banco());
    servidor_->IniciarSemCriptografia();
    rele_ = std::make_unique<ReleTcp>(servidor_->porta());
    bancoDasConsultas_ = servidor_->endereco() + kCaminhoDaSuite;
    qputenv("QUILMORA_DB", (rele_->endereco() + kCaminhoDaSuite).toUtf8());
    delete DM;
    DM = new TDM;
    AtivarEEntrar(QStringLiteral("maria"), QStringLiteral("1234"));
    EstadoSessao.CnpjEstacao = QStringLiteral("12345678000195");
    EstadoSessao.PermitirVendaSemLote = QStringLiteral("SIM");
    DialogosMostrados();
  }
  void TearDown() override {
    JanelaDemo::TearDown();
    rele_.reset();
    servidor_.reset();
  }
  TClientDataSet& C() { return DM->Componentes; }
  TCampo& Campo(const char* nome) { return C().FieldByName(QString::fromUtf8(nome)); }
  void SalvarDescricao(const QString& descricao) {
    C().Edit();
    Campo("COMPONENTE").SetString(descricao);
    C().Post();
    Processar();
  }

  std::unique_ptr<ServidorFirebirdTeste> servidor_;
  std::unique_ptr<ReleTcp> rele_;
};

// The server commits and the answer is lost: the change is found on the server and not sent again,
// the clerk is told nothing, and nothing stays pending.
TEST_F(RespostaPerdida, ACommitWhoseAnswerWasLostIsFoundOnTheServerAndNotSentAgain) {
  // A new product: its insert (made by the insert's own automatic post) is committed unanswered.
  rele_->CortarNoCommitApos("insert into COMPONEN");
  C().Append();
  Processar();
  const QString novo = Campo("CODIGO").AsString();
  SalvarDescricao(QStringLiteral("Produto cortado"));
  EXPECT_EQ(rele_->Cortes(), 1);
  EXPECT_EQ(DialogosMostrados(), QStringList{});
  EXPECT_EQ(ConsultarLinhas(QStringLiteral("select c.CODIGO, c.COMPONENTE, count(l.LOTE) from COMPONEN c left join ESTLOTE l "
                                           "on l.CODIGO = c.CODIGO where c.CODIGO >= '%1' group by c.CODIGO, c.COMPONENTE")
                                .arg(novo)),
            QStringList{novo + QStringLiteral("|Produto cortado|1")});
  EXPECT_EQ(C().ChangeCount(), 0);

  // An update of another product.
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
  rele_->CortarNoCommitApos("update COMPONEN");
  C().Edit();
  Campo("ESTOQUEMAXIMO").SetFloat(123);
  EXPECT_NO_THROW(C().Post());
  EXPECT_EQ(rele_->Cortes(), 2);
  EXPECT_EQ(DialogosMostrados(), QStringList{});
  EXPECT_EQ(Consultar(QStringLiteral("select ESTOQUEMAXIMO from COMPONEN where CODIGO = '000002'")), QStringLiteral("123"));
  EXPECT_EQ(C().ChangeCount(), 0);

  // A delete: done once its row is gone, and never reported pending afterwards.
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), novo));
  rele_->CortarNoCommitApos("delete from COMPONEN");
  EXPECT_NO_THROW(C().Delete());
  EXPECT_EQ(rele_->Cortes(), 3);
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from COMPONEN where CODIGO = '%1'").arg(novo)), QStringLiteral("0"));
  EXPECT_EQ(C().ChangeCount(), 0);
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
  C().Edit();
  Campo("ESTOQUEMAXIMO").SetFloat(124);
  EXPECT_NO_THROW(C().Post());
  EXPECT_EQ(DialogosMostrados(), QStringList{});
  EXPECT_EQ(Consultar(QStringLiteral("select ESTOQUEMAXIMO from COMPONEN where CODIGO = '000002'")), QStringLiteral("124"));
}

// A new product whose insert answer was lost and whose new attempt found no server is changed by
// the clerk meanwhile: once the server is back the insert found there is not made again, and what
// was typed since is written onto it.
TEST_F(RespostaPerdida, AnInsertFoundOnTheServerTakesWhatWasTypedSinceAsAnUpdate) {
  rele_->CortarNoCommitApos("insert into COMPONEN");
  rele_->Recusar(true);  // the open connection goes on; the new attempt finds no server
  EXPECT_THROW(C().Append(), EConexaoPerdida);
  Processar();
  const QString novo = Campo("CODIGO").AsString();
  C().Edit();
  Campo("COMPONENTE").SetString(QStringLiteral("Produto digitado"));
  EXPECT_THROW(C().Post(), EConexaoPerdida);
  rele_->Recusar(false);
  C().GravarPendentesEReler();
  EXPECT_EQ(rele_->Cortes(), 1);
  EXPECT_EQ(DialogosMostrados(), QStringList{});
  EXPECT_EQ(ConsultarLinhas(QStringLiteral("select CODIGO, COMPONENTE from COMPONEN where CODIGO >= '%1'").arg(novo)),
            QStringList{novo + QStringLiteral("|Produto digitado")});
  EXPECT_EQ(C().ChangeCount(), 0);
}

// A change that did not reach the server is still sent again once the answer of its commit is
// lost and the server does not hold it: only what is missing goes.
TEST_F(RespostaPerdida, AChangeTheServerDoesNotHoldIsSentAgain) {
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
  rele_->CortarNoCommitApos("update COMPONEN");
  rele_->Recusar(true);  // the open connection goes on; the new attempt finds no server
  C().Edit();
  Campo("ESTOQUEMAXIMO").SetFloat(321);
  EXPECT_THROW(C().Post(), EConexaoPerdida);
  rele_->Recusar(false);
  // Another workstation puts the row back before the next attempt.
  ExecutarSql(QStringLiteral("update COMPONEN set ESTOQUEMAXIMO = 5 where CODIGO = '000002'"));
  EXPECT_EQ(C().ChangeCount(), 1);
  C().GravarPendentesEReler();
  EXPECT_EQ(Consultar(QStringLiteral("select ESTOQUEMAXIMO from COMPONEN where CODIGO = '000002'")), QStringLiteral("321"));
  EXPECT_EQ(C().ChangeCount(), 0);
}

// A new product's pending initial lot is made for that product only: another product saved with a
// description in the meantime gets none.
TEST_F(RespostaPerdida, APendingLotBelongsToItsOwnProduct) {
  C().Append();
  Processar();
  const QString novo = Campo("CODIGO").AsString();
  ASSERT_TRUE(EstadoSessao.CriarLotePendente);
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
  SalvarDescricao(QStringLiteral("Outro produto"));
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from ESTLOTE where CODIGO = '000002'")), QStringLiteral("0"));
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), novo));
  SalvarDescricao(QStringLiteral("Produto novo"));
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from ESTLOTE where CODIGO = '%1'").arg(novo)), QStringLiteral("1"));
  EXPECT_FALSE(EstadoSessao.CriarLotePendente);
}

// A lot whose insert loses its connection to a server that then refuses the new one is still
// owed: it is made at the product's next save, once, and never dropped as a refused row.
TEST_F(RespostaPerdida, ALotThatFindsTheServerGoneStaysOwedUntilTheServerIsBack) {
  C().Append();
  Processar();
  const QString novo = Campo("CODIGO").AsString();
  rele_->CortarAoEnviar("INSERT INTO ESTLOTE");
  rele_->Recusar(true);
  EXPECT_THROW(SalvarDescricao(QStringLiteral("Produto sem servidor")), EConexaoPerdida);
  EXPECT_EQ(DialogosMostrados(), QStringList{});
  EXPECT_TRUE(EstadoSessao.CriarLotePendente);
  rele_->Recusar(false);
  SalvarDescricao(QStringLiteral("Produto de volta"));
  EXPECT_EQ(ConsultarLinhas(QStringLiteral("select c.COMPONENTE, count(l.LOTE) from COMPONEN c left join ESTLOTE l "
                                           "on l.CODIGO = c.CODIGO where c.CODIGO = '%1' group by c.COMPONENTE")
                                .arg(novo)),
            QStringList{QStringLiteral("Produto de volta|1")});
  EXPECT_FALSE(EstadoSessao.CriarLotePendente);
}

// A new product the server has not received yet holds its code: the next one started takes the
// code after it (the server's greatest alone would give the same one twice, the second product
// then being refused and re-assigned on its write), and each keeps its own owed lot.
TEST_F(RespostaPerdida, ANewProductStartedWhileTheLastIsPendingTakesTheNextCode) {
  rele_->CortarAoEnviar("insert into COMPONEN");
  rele_->Recusar(true);
  EXPECT_THROW(C().Append(), EConexaoPerdida);
  Processar();
  const QString primeiro = Campo("CODIGO").AsString();
  C().Edit();
  Campo("COMPONENTE").SetString(QStringLiteral("Primeiro pendente"));
  EXPECT_THROW(C().Post(), EConexaoPerdida);
  Processar();
  rele_->Recusar(false);
  C().Append();
  Processar();
  EXPECT_EQ(Campo("CODIGO").AsString(), TRegrasComponentes::NovoCodigo(primeiro.left(2), primeiro.mid(2).toInt()));
  SalvarDescricao(QStringLiteral("Segundo produto"));
  ASSERT_TRUE(C().Locate(QStringLiteral("COMPONENTE"), QStringLiteral("Primeiro pendente")));
  C().Edit();
  Campo("ESTOQUEMAXIMO").SetFloat(7);
  C().Post();
  Processar();
  EXPECT_EQ(ConsultarLinhas(QStringLiteral("select c.COMPONENTE, count(l.LOTE) from COMPONEN c left join ESTLOTE l on "
                                           "l.CODIGO = c.CODIGO where c.CODIGO >= '%1' group by c.COMPONENTE order by 1")
                                .arg(primeiro)),
            (QStringList{QStringLiteral("Primeiro pendente|1"), QStringLiteral("Segundo produto|1")}));
  EXPECT_EQ(DialogosMostrados(), QStringList{});
  EXPECT_FALSE(EstadoSessao.CriarLotePendente);
}

// Starting another product forgets no owed lot: each new product gets its own at its own save,
// whichever is saved first, and a product deleted before it gets none.
TEST_F(RespostaPerdida, EveryNewProductKeepsItsOwedLotUntilItsOwnSave) {
  QStringList novos;
  for (int i = 0; i < 3; ++i) {
    C().Append();
    Processar();
    novos << Campo("CODIGO").AsString();
  }
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), novos[2]));
  C().Delete();
  Processar();
  for (int i : {1, 0}) {
    ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), novos[i]));
    SalvarDescricao(QStringLiteral("Produto novo %1").arg(i));
  }
  EXPECT_EQ(ConsultarLinhas(QStringLiteral("select c.CODIGO, count(l.LOTE) from COMPONEN c left join ESTLOTE l on l.CODIGO = "
                                           "c.CODIGO where c.CODIGO in ('%1', '%2', '%3') group by c.CODIGO order by c.CODIGO")
                                .arg(novos[0], novos[1], novos[2])),
            (QStringList{novos[0] + QStringLiteral("|1"), novos[1] + QStringLiteral("|1")}));
  EXPECT_FALSE(EstadoSessao.CriarLotePendente);
}

// The automatic post of a cursor move whose write fails even on a new connection reaches the move,
// with the pending change named; the next operation finds it on the server.
TEST_F(RespostaPerdida, AnAutomaticPostWhoseWriteFailsReachesTheMove) {
  ExecutarSql(QStringLiteral("update COMPONEN set QDEESTOQUE = 999 where CODIGO = '000002'"));
  C().Refresh();
  rele_->CortarNoCommitApos("update COMPONEN");
  rele_->Recusar(true);  // the open connection goes on; the new attempt finds no server
  try {
    C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002"));
    ADD_FAILURE() << "the failed write of the move was swallowed";
  } catch (const EConexaoPerdida& falha) {
    EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("continuam pendentes neste computador"))) << falha.what();
    EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("alteração de CODIGO = '000002'"))) << falha.what();
  }
  rele_->Recusar(false);
  EXPECT_EQ(C().ChangeCount(), 1);
  C().GravarPendentesEReler();
  EXPECT_EQ(C().ChangeCount(), 0);
  EXPECT_EQ(DialogosMostrados(), QStringList{});
  EXPECT_EQ(Consultar(QStringLiteral("select QDEESTOQUE from COMPONEN where CODIGO = '000002'")), QStringLiteral("0"));
}

// A new connection to a server that accepts it and never answers is watched as every other wait:
// the user is asked, may give it up, and is told in Portuguese which changes stay pending.
TEST_F(RespostaPerdida, AReconnectionToASilentServerIsWatchedAndCanBeGivenUp) {
  std::atomic<int> perguntas{0};
  DM->SQLConnection1.Vigia().PerguntarSeDesiste = [&perguntas](const std::function<bool()>&) {
    ++perguntas;
    return true;
  };
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
  C().Edit();
  Campo("ESTOQUEMAXIMO").SetFloat(77);
  rele_->Emudecer();
  try {
    C().Post();
    ADD_FAILURE() << "the save went through a server that never answers";
  } catch (const EConexaoPerdida& falha) {
    EXPECT_TRUE(falha.mensagem().startsWith(QStringLiteral("A operação foi cancelada porque o servidor de banco de dados não respondeu."))) << falha.what();
    EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("Alterações pendentes de Componentes: alteração de CODIGO = '000002'."))) << falha.what();
  }
  EXPECT_EQ(perguntas, 1);
  rele_->Falar();
  C().GravarPendentesEReler();
  EXPECT_EQ(Consultar(QStringLiteral("select ESTOQUEMAXIMO from COMPONEN where CODIGO = '000002'")), QStringLiteral("77"));
}

// The initial lot's answer is lost: the clerk is told that the product itself is on the server,
// and the lot is made once, whether the lost commit made it or not.
TEST_F(RespostaPerdida, AnInitialLotWhoseAnswerWasLostTellsTheProductIsKeptAndIsMadeOnce) {
  C().Append();
  Processar();
  const QString novo = Campo("CODIGO").AsString();
  rele_->CortarNoCommitApos("INSERT INTO ESTLOTE");
  rele_->Recusar(true);
  try {
    SalvarDescricao(QStringLiteral("Produto com lote"));
    ADD_FAILURE() << "the lost lot was not told";
  } catch (const EConexaoPerdida& falha) {
    EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("O produto %1 já está gravado no servidor").arg(novo))) << falha.what();
    EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("alteração de CODIGO = '%1'").arg(novo))) << falha.what();
  }
  rele_->Recusar(false);
  C().GravarPendentesEReler();
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), novo));
  C().Edit();
  Campo("ESTOQUEMAXIMO").SetFloat(9);
  C().Post();
  EXPECT_EQ(DialogosMostrados(), QStringList{});
  EXPECT_EQ(ConsultarLinhas(QStringLiteral("select c.COMPONENTE, c.ESTOQUEMAXIMO, count(l.LOTE) from COMPONEN c left join ESTLOTE l "
                                           "on l.CODIGO = c.CODIGO where c.CODIGO = '%1' group by c.COMPONENTE, c.ESTOQUEMAXIMO")
                                .arg(novo)),
            QStringList{QStringLiteral("Produto com lote|9|1")});
}

// The client library's English lines about a lost or refused connection come with their meaning in
// Portuguese, and no stray full stop. A connection closed under the client fails its next read or,
// when the client was still sending, its write: either line is explained.
TEST_F(RespostaPerdida, NetworkFailuresAreExplainedInPortuguese) {
  struct Explicacao {
    const char* ingles;
    const char* portugues;
  };
  const Explicacao leitura{"Error reading data from the connection.",
                           "(erro ao ler dados da conexão: o servidor a fechou ou deixou de responder)"};
  const Explicacao escrita{"Error writing data to the connection.",
                           "(erro ao enviar dados pela conexão: o servidor a fechou ou deixou de responder)"};
  const struct {
    const char* caso;
    std::function<void()> falhar;
    std::vector<Explicacao> aceitas;
  } casos[] = {
      {"connection lost and new ones closed at once",
       [this] {
         rele_->Recusar(true);
         rele_->Emudecer();
       },
       {leitura, escrita}},
      {"nothing listens on the port any more", [this] { rele_.reset(); },
       {{"Unable to complete network request to host", "(não foi possível completar o pedido de rede ao servidor"}}},
  };
  ASSERT_TRUE(C().Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    caso.falhar();
    C().Edit();
    Campo("ESTOQUEMAXIMO").SetFloat(40);
    try {
      C().Post();
      ADD_FAILURE() << "the save went through";
    } catch (const EConexaoPerdida& falha) {
      const QString texto = falha.mensagem();
      const auto explicada = std::find_if(caso.aceitas.begin(), caso.aceitas.end(), [&](const Explicacao& e) {
        const qsizetype ingles = texto.indexOf(QLatin1String(e.ingles));
        return ingles >= 0 && texto.indexOf(QString::fromUtf8(e.portugues)) > ingles;
      });
      EXPECT_NE(explicada, caso.aceitas.end()) << falha.what();
      EXPECT_FALSE(texto.contains(QStringLiteral(" . "))) << falha.what();
      EXPECT_TRUE(texto.contains(QStringLiteral("continuam pendentes neste computador"))) << falha.what();
    }
  }
}

// After a server restart the first whole reading and the first refresh are made on a new connection.
TEST_F(RespostaPerdida, ReadingsAfterAServerRestartAreMadeOnANewConnection) {
  servidor_->Parar();
  servidor_->Iniciar();
  EXPECT_NO_THROW(C().Refresh());
  servidor_->Parar();
  servidor_->Iniciar();
  C().Close();
  EXPECT_NO_THROW(C().Open());
  EXPECT_GT(C().RecordCount(), 0);
  EXPECT_EQ(DialogosMostrados(), QStringList{});
}

// A refresh whose connection is lost while it reads the rows another workstation changed keeps every
// row it had, searchable; the next refresh still brings the change. A data module of its own, with
// no screen that would refresh again at the first move.
TEST_F(RespostaPerdida, ARefreshCutWhileReadingChangedRowsKeepsTheRowsItHad) {
  TDM outro;
  TClientDataSet& c = outro.Componentes;
  c.Open();
  auto linhas = [&] {
    QStringList todas;
    for (c.First(); !c.Eof(); c.Next()) todas << c.FieldByName("CODIGO").AsString() + ' ' + c.FieldByName("COMPONENTE").AsString();
    return todas.join(QLatin1Char('\n')).toStdString();
  };
  const std::string antes = linhas();
  ExecutarSql(QStringLiteral("update COMPONEN set COMPONENTE = 'Mudada em outra estacao' where CODIGO = '000002'"));
  rele_->CortarAoEnviar("where RDB$DB_KEY = ?");
  EXPECT_THROW(c.Refresh(), EConexaoPerdida);
  EXPECT_EQ(linhas(), antes);
  EXPECT_TRUE(c.FindKey(QStringLiteral("Agulha descartavel 30x8")));
  EXPECT_EQ(c.FieldByName("CODIGO").AsString(), QStringLiteral("000002"));
  c.Refresh();
  ASSERT_TRUE(c.FindKey(QStringLiteral("Mudada em outra estacao")));
  EXPECT_EQ(c.FieldByName("CODIGO").AsString(), QStringLiteral("000002"));
  EXPECT_FALSE(c.FindKey(QStringLiteral("Agulha descartavel 30x8")));
}

}  // namespace
