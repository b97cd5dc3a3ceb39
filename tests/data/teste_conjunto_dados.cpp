// The dataset chain on the embedded engine with the suite's schema: the event order of every
// operation, updates of changed columns found by key, refused rows, and the main module's datasets.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "data/dm.h"
#include "data/conexao_sql.h"
#include "data/erro_banco.h"
#include "data/firebird/anexo_firebird.h"
#include "comum/erros.h"
#include "support/arquivos.h"
#include "support/principal.h"

namespace {

// What the data layer tells the user, kept as text: no widget takes part.
struct InterlocutorGravado : Interlocutor {
  QStringList mensagens;
  // Keeps every message as text and ignores its type, so tests can check the wording with no
  // window shown.
  void Mostrar(const QString& texto, TipoMensagem) override { mensagens << texto; }
  // Every yes/no question is answered no.
  bool PerguntarSimNao(const QString&) override { return false; }
};

// Each test gets a fresh demo database in its own temporary folder. It also gets a main module
// that reports through interlocutor_, and a second connection to the same file that stands in for
// another workstation.
class ConjuntoDados : public ::testing::Test {
 protected:
  void SetUp() override {
    banco_ = pasta_.filePath(QStringLiteral("q.fdb"));
    CriarBase(QStringLiteral("quilmora"), banco_, {QStringLiteral("--demo")});
    // Both variables are set before the module is built, so its main connection targets this
    // test's file.
    qputenv("QUILMORA_DB", banco_.toUtf8());
    qputenv("QUILMORA_ROOT", pasta_.path().toUtf8());
    dm_ = std::make_unique<TDM>();
    dm_->FalarCom(interlocutor_);
    outra_ = std::make_unique<ConexaoSQL>(QStringLiteral("Outra"), banco_, QStringLiteral("WIN1252"));
    DialogosMostrados();
  }
  void TearDown() override {
    // The connections close here, before the variables are unset. They also close before pasta_,
    // the last member destroyed, removes the folder with the database.
    outra_.reset();
    dm_.reset();
    qunsetenv("QUILMORA_DB");
    qunsetenv("QUILMORA_ROOT");
  }

  // Records every event of the dataset by name.
  void Registrar(TClientDataSet& ds) {
    // The outer lambda takes an event name and returns a handler that appends that name. The names
    // are string literals, so the stored pointers stay valid. Each assignment replaces whatever
    // handler the module had for that event.
    auto evento = [this](const char* nome) { return [this, nome](TClientDataSet&) { eventos_ << QLatin1String(nome); }; };
    ds.BeforeInsert = evento("BeforeInsert");
    ds.AfterInsert = evento("AfterInsert");
    ds.BeforeEdit = evento("BeforeEdit");
    ds.BeforePost = evento("BeforePost");
    ds.AfterPost = evento("AfterPost");
    ds.AfterCancel = evento("AfterCancel");
    ds.BeforeDelete = evento("BeforeDelete");
    ds.AfterDelete = evento("AfterDelete");
    ds.AfterScroll = evento("AfterScroll");
  }

  // Returns the events since the last call and clears them, so each check sees only what its own
  // step fired.
  QStringList Eventos() {
    QStringList e = eventos_;
    eventos_.clear();
    return e;
  }

  // A second connection to the same database, as another workstation.
  // The first column of the first row, read by another workstation.
  QString Consultar(const QString& sql) {
    // Reads through a transaction of its own on the other connection. It returns an empty string
    // when the statement gives no row.
    TransacaoFirebird transacao(outra_->Anexo());
    ComandoFirebird comando(outra_->Anexo(), transacao, sql);
    comando.Abrir();
    return comando.Proximo() ? ValorComoTexto(comando.Linha()[0]) : QString();
  }
  // The tests rely on each statement run here being visible to the module's connection right
  // afterwards.
  void Executar(const QString& sql) {
    TSQLQuery comando(*outra_);
    comando.SQL = sql;
    comando.ExecSQL();
  }

  QTemporaryDir pasta_;
  QString banco_;
  // interlocutor_ is declared before dm_, so on destruction the module goes first and never
  // outlives the interlocutor it was lent.
  InterlocutorGravado interlocutor_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<ConexaoSQL> outra_;
  QStringList eventos_;
};

TEST_F(ConjuntoDados, EveryOperationFiresItsEventsInOrder) {
  TClientDataSet& c = dm_->Componentes;
  // Some cases show less obvious behaviour. A second Edit fires nothing, and Delete during an
  // insert only cancels it. Next posts a changed edit but cancels an unchanged one, and Refresh
  // fires no AfterScroll.
  const struct {
    const char* nome;
    std::function<void()> preparar;
    std::function<void()> operacao;
    QStringList eventos;
    EstadoDataSet estado;
  } casos[] = {
      {"open", [] {}, [&] { c.Open(); }, {"AfterScroll"}, EstadoDataSet::Navegacao},
      {"append", [] {}, [&] { c.Append(); }, {"BeforeInsert", "AfterInsert", "AfterScroll"}, EstadoDataSet::Insercao},
      {"edit", [] {}, [&] { c.Edit(); }, {"BeforeEdit"}, EstadoDataSet::Edicao},
      {"edit while editing", [&] { c.Edit(); }, [&] { c.Edit(); }, {}, EstadoDataSet::Edicao},
      {"post", [&] { c.Edit(); c.FieldByName("LOTE").SetString("L1"); }, [&] { c.Post(); },
       {"BeforePost", "AfterPost"}, EstadoDataSet::Navegacao},
      {"cancel an edit", [&] { c.Edit(); }, [&] { c.Cancel(); }, {"AfterCancel"}, EstadoDataSet::Navegacao},
      {"cancel an insert", [&] { c.Append(); }, [&] { c.Cancel(); }, {"AfterCancel", "AfterScroll"},
       EstadoDataSet::Navegacao},
      {"delete", [] {}, [&] { c.Delete(); }, {"BeforeDelete", "AfterDelete", "AfterScroll"}, EstadoDataSet::Navegacao},
      {"delete while inserting", [&] { c.Append(); }, [&] { c.Delete(); }, {"AfterCancel", "AfterScroll"},
       EstadoDataSet::Navegacao},
      {"next ends a changed edit by posting", [&] { c.Edit(); c.FieldByName("LOTE").SetString("L2"); },
       [&] { c.Next(); }, {"BeforePost", "AfterPost", "AfterScroll"}, EstadoDataSet::Navegacao},
      {"next ends an unchanged edit by cancelling", [&] { c.Edit(); }, [&] { c.Next(); },
       {"AfterCancel", "AfterScroll"}, EstadoDataSet::Navegacao},
      {"first", [] {}, [&] { c.First(); }, {"AfterScroll"}, EstadoDataSet::Navegacao},
      {"locate", [] {}, [&] { c.Locate("CODIGO", QStringLiteral("000013")); }, {"AfterScroll"}, EstadoDataSet::Navegacao},
      {"refresh", [] {}, [&] { c.Refresh(); }, {}, EstadoDataSet::Navegacao},
      {"refresh ends an unchanged edit by cancelling", [&] { c.Edit(); }, [&] { c.Refresh(); }, {"AfterCancel"},
       EstadoDataSet::Navegacao},
  };
  Registrar(c);
  // Between cases, an open dataset has any edit cancelled and every pending change sent, then it
  // is reopened. Each case so starts on the first record in browse state; the first case finds the
  // dataset closed.
  for (const auto& caso : casos) {
    if (c.Active()) {
      c.Cancel();
      c.ApplyUpdates(-1);
      c.Close();
      c.Open();
    }
    caso.preparar();
    // Drops the events fired by preparar, so only the operation's own events are compared.
    Eventos();
    caso.operacao();
    EXPECT_EQ(Eventos(), caso.eventos) << caso.nome;
    EXPECT_EQ(c.State(), caso.estado) << caso.nome;
  }
}

TEST_F(ConjuntoDados, EditOnAnEmptyDatasetInsertsAndRefreshFollowsTheRecordByItsKey) {
  TClientDataSet& c = dm_->Componentes;
  Registrar(c);
  // The command asks for a product code that matches nothing, so the dataset opens empty.
  dm_->SQLDS_Componen.CommandText = ComandoProdutoUnico(QStringLiteral("nenhum"));
  c.Open();
  EXPECT_TRUE(c.IsEmpty());
  // Opening an empty dataset fires no AfterScroll, unlike the "open" case with rows.
  EXPECT_EQ(Eventos(), QStringList());
  // With no record to edit, Edit starts an insertion and fires the insert events.
  c.Edit();
  EXPECT_EQ(Eventos(), (QStringList{"BeforeInsert", "AfterInsert", "AfterScroll"}));
  EXPECT_EQ(c.State(), EstadoDataSet::Insercao);
  c.Cancel();
  c.Close();

  // The full product command is restored before reopening.
  dm_->SQLDS_Componen.CommandText = kComandoProdutos;
  c.Open();
  c.Locate("CODIGO", QStringLiteral("000005"));
  const int posicao = c.RecNo();
  // Another workstation removes a product listed before the current one: the record stays current.
  Executar(QStringLiteral("delete from COMPONEN where CODIGO = '000001'"));
  Eventos();
  c.Refresh();
  EXPECT_EQ(Eventos(), QStringList());
  EXPECT_EQ(c.FieldByName("CODIGO").AsString(), QStringLiteral("000005"));
  // One row before the current one is gone, so the same product now sits one place earlier.
  EXPECT_EQ(c.RecNo(), posicao - 1);
  // The current record itself is removed: the ordinal position is kept.
  Executar(QStringLiteral("delete from COMPONEN where CODIGO = '000005'"));
  c.Refresh();
  // The ordinal left by the earlier refresh is kept, and position posicao - 1 now holds another
  // product.
  EXPECT_EQ(c.RecNo(), posicao - 1);
  // 48 is the 50 demo products less the two deleted by the other workstation.
  EXPECT_EQ(c.RecordCount(), 48);
  EXPECT_NE(c.FieldByName("CODIGO").AsString(), QStringLiteral("000005"));
}

TEST_F(ConjuntoDados, AScrollThatPostsAndAPostThatAppliesAndRefreshesRunInsideTheMove) {
  TClientDataSet& c = dm_->Componentes;
  Registrar(c);
  // These two handlers replace the recorders that Registrar set for AfterScroll and AfterPost, so
  // they record their own names.
  c.AfterScroll = [this](TClientDataSet& ds) {
    eventos_ << QStringLiteral("AfterScroll");
    ds.Edit();
    ds.FieldByName("QDEESTOQUE").SetFloat(ds.RecNo() * 10.0);
    ds.Post();
  };
  c.AfterPost = [this](TClientDataSet& ds) {
    eventos_ << QStringLiteral("AfterPost");
    ds.ApplyUpdates(-1);
    // This Refresh fires no AfterScroll of its own, so the scroll handler is not entered again.
    // Each expected list below holds one AfterScroll.
    ds.Refresh();
  };
  c.Open();
  // Open already runs the whole chain on the first record: scroll, edit, post, apply and refresh.
  EXPECT_EQ(Eventos(), (QStringList{"AfterScroll", "BeforeEdit", "BeforePost", "AfterPost"}));
  c.Next();
  EXPECT_EQ(Eventos(), (QStringList{"AfterScroll", "BeforeEdit", "BeforePost", "AfterPost"}));
  // The refresh inside AfterPost leaves the cursor on the record Next moved to.
  EXPECT_EQ(c.RecNo(), 2);
  // Nothing is left pending because AfterPost applied the change.
  EXPECT_EQ(c.ChangeCount(), 0);
  const QString codigo = c.FieldByName("CODIGO").AsString();
  // Record 2 gets 2 * 10.0 = 20, and the other connection reads that value from the server.
  EXPECT_EQ(Consultar(QStringLiteral("select QDEESTOQUE from COMPONEN where CODIGO = '%1'").arg(codigo)), QStringLiteral("20"));
}

TEST_F(ConjuntoDados, AnUpdateSetsOnlyTheChangedColumnsOfTheRowFoundByItsKey) {
  TClientDataSet& c = dm_->Componentes;
  c.Open();
  ASSERT_TRUE(c.Locate("codigo", QStringLiteral("000001")));
  // The other workstation changes two columns after the dataset read the row.
  Executar(QStringLiteral("update COMPONEN set FABRICANTE = 'Outra estacao', COMPONENTE = 'Agulha 25x7' where CODIGO = '000001'"));
  c.Edit();
  c.FieldByName("ESTOQUECRITICO").SetString(QStringLiteral("250"));
  c.Post();
  // No row is refused: the row is still found even though two of its columns changed since the
  // reading.
  EXPECT_EQ(c.ApplyUpdates(-1), 0);
  EXPECT_EQ(Consultar(QStringLiteral("select ESTOQUECRITICO from COMPONEN where CODIGO = '000001'")), QStringLiteral("250"));
  // The other workstation's values survive, so the statement wrote only ESTOQUECRITICO.
  EXPECT_EQ(Consultar(QStringLiteral("select FABRICANTE from COMPONEN where CODIGO = '000001'")), QStringLiteral("Outra estacao"));
  EXPECT_EQ(Consultar(QStringLiteral("select COMPONENTE from COMPONEN where CODIGO = '000001'")), QStringLiteral("Agulha 25x7"));
}

TEST_F(ConjuntoDados, StockLotsAreFoundByDescriptionLotAndSupplier) {
  TClientDataSet& lotes = dm_->ESTLOTE;
  // The command gives the two lots of product 000003 in lot order, so the first record is AL2410.
  dm_->SQLDS_EstLote.CommandText = kComandoEstLote + QStringLiteral(" where CODIGO = '000003' order by LOTE");
  lotes.Open();
  ASSERT_EQ(lotes.RecordCount(), 2);
  // Another program moves the lot to another product code meanwhile: the lot is still found.
  Executar(QStringLiteral("update ESTLOTE set CODIGO = '999' where LOTE = 'AL2410'"));
  lotes.Edit();
  lotes.FieldByName("SALDOCORRENTE").SetString(QStringLiteral("17.5"));
  lotes.Post();
  // The edited row is found and written with no refusal, although its CODIGO changed on the
  // server.
  EXPECT_EQ(lotes.ApplyUpdates(0), 0);
  // The server returns the balance with eight decimal places.
  EXPECT_EQ(Consultar(QStringLiteral("select SALDOCORRENTE from ESTLOTE where LOTE = 'AL2410'")), QStringLiteral("17.50000000"));
  EXPECT_EQ(Consultar(QStringLiteral("select SALDOCORRENTE from ESTLOTE where LOTE = 'AL2502'")), QStringLiteral("24.00000000"));
  // CODIGO keeps the other program's value, so the update did not send the unchanged column back.
  EXPECT_EQ(Consultar(QStringLiteral("select CODIGO from ESTLOTE where LOTE = 'AL2410'")), QStringLiteral("999"));
}

TEST_F(ConjuntoDados, OtherGroupsAreNeverReadAndFieldNamesIgnoreCase) {
  // Both datasets read the 50 demo products and cannot locate MP0001.
  for (TClientDataSet* ds : {&dm_->Componentes, &dm_->CompNome}) {
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 50);
    EXPECT_FALSE(ds->Locate("CODIGO", QStringLiteral("MP0001")));
    // The addresses are compared: every spelling of the name returns the same field object.
    EXPECT_EQ(&ds->FieldByName("Codigo"), &ds->FieldByName("CODIGO"));
    EXPECT_EQ(&ds->FieldByName("codigo"), &ds->FieldByName("CODIGO"));
  }
  // The field's definition carries the column width, here 4.
  EXPECT_EQ(dm_->CompNome.FieldByName("UNID").Definicao().tamanho, 4);
  // An unknown name throws instead of returning some field.
  EXPECT_THROW(dm_->Componentes.FieldByName("NAO_EXISTE"), EDatabaseError);
}

TEST_F(ConjuntoDados, ARequiredNullColumnFailsThePostThroughThePostErrorEvent) {
  TClientDataSet& c = dm_->Componentes;
  QStringList falhas;
  AcaoErro resposta = AcaoErro::Falhar;
  // resposta is captured by reference, so changing it later changes the action that each following
  // failure is given.
  c.OnPostError = [&](TClientDataSet&, const std::exception& falha, AcaoErro& acao) {
    falhas << QString::fromUtf8(falha.what());
    acao = resposta;
  };
  c.Open();
  c.Append();
  // The missing CODIGO reaches the handler. With Falhar the post throws and the insertion stays
  // open.
  EXPECT_THROW(c.Post(), EDatabaseError);
  ASSERT_EQ(falhas.size(), 1);
  EXPECT_EQ(falhas.first(), QStringLiteral("O campo 'CODIGO' precisa de um valor"));
  EXPECT_EQ(c.State(), EstadoDataSet::Insercao);
  resposta = AcaoErro::Abortar;
  // Abortar turns the same failure into EAbort. The record is still being inserted and nothing is
  // queued for the server.
  EXPECT_THROW(c.Post(), EAbort);
  EXPECT_EQ(c.State(), EstadoDataSet::Insercao);
  EXPECT_EQ(c.ChangeCount(), 0);
}

TEST_F(ConjuntoDados, FieldWritesNeedTheEditOrInsertState) {
  TClientDataSet& c = dm_->Componentes;
  c.Open();
  try {
    // The dataset is open but browsing, so the write is refused.
    c.FieldByName("CODIGO").SetString(QStringLiteral("X"));
    // Reached only if the write did not throw.
    FAIL();
  } catch (const EDatabaseError& falha) {
    EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("não está em edição nem em inclusão")));
  }
}

TEST_F(ConjuntoDados, DecimalsSurviveARoundTripThroughTheDataset) {
  TClientDataSet& c = dm_->Componentes;
  c.Open();
  // One value is the smallest step of eight decimal places; the other has fifteen significant
  // digits.
  for (const char* valor : {"0.00000001", "1234567.12345678"}) {
    c.Locate("CODIGO", QStringLiteral("000001"));
    c.Edit();
    c.FieldByName("CUSTOUNITR").SetString(QString::fromUtf8(valor));
    c.Post();
    // The check is fatal, since a refused write would make the read-back below meaningless.
    ASSERT_EQ(c.ApplyUpdates(-1), 0);
    c.Refresh();
    // The record is located again after the refresh, before it is read back.
    c.Locate("CODIGO", QStringLiteral("000001"));
    // ParaTexto must give back the same text that went in, with no rounding and no added zeros.
    EXPECT_EQ(c.FieldByName("CUSTOUNITR").AsDecimal().ParaTexto(), QString::fromUtf8(valor));
  }
}

TEST_F(ConjuntoDados, ARefusedRowIsReportedWithTheServerReasonAndStaysPending) {
  TClientDataSet& c = dm_->Componentes;
  c.Open();
  // The code 000051 now exists on the server before the local insert is applied.
  Executar(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('000051', 'Outra estacao', 'SUP')"));
  c.Append();
  c.FieldByName("CODIGO").SetString(QStringLiteral("000051"));
  c.FieldByName("COMPONENTE").SetString(QStringLiteral("Minha inclusao"));
  c.FieldByName("GRUPO").SetString(QStringLiteral("SUP"));
  c.Post();
  // One row is refused, as the returned count shows.
  EXPECT_EQ(c.ApplyUpdates(-1), 1);
  // Told through what the data module was lent, and no box of its own.
  EXPECT_TRUE(DialogosMostrados().isEmpty());
  const QStringList dialogos = interlocutor_.mensagens;
  ASSERT_EQ(dialogos.size(), 1);
  // The report names the row by its key and keeps the server's own reason.
  EXPECT_TRUE(dialogos.first().contains(QStringLiteral("CODIGO = '000051'"))) << dialogos.first().toStdString();
  EXPECT_TRUE(dialogos.first().contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY"))) << dialogos.first().toStdString();
  // The refused insert stays queued instead of being dropped.
  EXPECT_EQ(c.ChangeCount(), 1);
  try {
    // A refresh with changes still pending throws instead of discarding them.
    c.Refresh();
    FAIL() << "refresh dropped a pending change";
  } catch (const EDatabaseError& falha) {
    EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("alteração(ões) não gravada(s)")));
  }
  // The change is still there: corrected, it reaches the server.
  c.Edit();
  // The pending insert can be edited again. Once it has a free code, the next apply sends it.
  c.FieldByName("CODIGO").SetString(QStringLiteral("000052"));
  c.Post();
  EXPECT_EQ(c.ApplyUpdates(-1), 0);
  EXPECT_EQ(c.ChangeCount(), 0);
  EXPECT_EQ(Consultar(QStringLiteral("select COMPONENTE from COMPONEN where CODIGO = '000052'")), QStringLiteral("Minha inclusao"));
  // The other workstation's row is untouched.
  EXPECT_EQ(Consultar(QStringLiteral("select COMPONENTE from COMPONEN where CODIGO = '000051'")), QStringLiteral("Outra estacao"));
}

TEST_F(ConjuntoDados, ApplyStopsAtTheFirstRefusedRowWithLimitZero) {
  TClientDataSet& u = dm_->Unidades;
  u.Open();
  // Two units are renamed locally, and each is queued as a pending change.
  for (const char* unidade : {"cx", "fr"}) {
    u.Locate("UNIDADE", QString::fromUtf8(unidade));
    u.Edit();
    u.FieldByName("UNIDADE").SetString(QString::fromUtf8(unidade) + QStringLiteral("2"));
    u.Post();
  }
  // Both rows were changed by another program: mode "all" no longer finds them.
  Executar(QStringLiteral("update UNIDADES set UNIDADE = 'CX' where UNIDADE = 'cx'"));
  Executar(QStringLiteral("update UNIDADES set UNIDADE = 'FR' where UNIDADE = 'fr'"));
  // With limit 0 the apply stops at the first refusal and returns 1. Only one message is shown and
  // the second row is never tried.
  EXPECT_EQ(u.ApplyUpdates(0), 1);
  const QStringList dialogos = interlocutor_.mensagens;
  ASSERT_EQ(dialogos.size(), 1);
  EXPECT_TRUE(dialogos.first().contains(QStringLiteral("Registro não encontrado ou alterado por outro usuário")));
  // Both changes stay pending: the refused one and the one never sent.
  EXPECT_EQ(u.ChangeCount(), 2);
}

TEST_F(ConjuntoDados, DeletesInsertsAndServerKeysOfTheOtherDatasets) {
  TClientDataSet& e = dm_->Estacoes;
  e.Open();
  // The row is found by a column other than the station code that the later query uses.
  ASSERT_TRUE(e.Locate("USUARIO", QStringLiteral("JOAO")));
  e.Edit();
  e.FieldByName("EMUSO").SetString(QStringLiteral("S"));
  e.Post();
  EXPECT_EQ(e.ApplyUpdates(-1), 0);
  // The change reaches ESTACAO '02', the station row whose USUARIO is JOAO in the demo data.
  EXPECT_EQ(Consultar(QStringLiteral("select EMUSO from ESTACOES where ESTACAO = '02'")), QStringLiteral("S"));

  TClientDataSet& c = dm_->Componentes;
  c.Open();
  c.Locate("CODIGO", QStringLiteral("000050"));
  c.Delete();
  // A delete applied with limit 0 meets no refusal.
  EXPECT_EQ(c.ApplyUpdates(0), 0);
  EXPECT_EQ(Consultar(QStringLiteral("select count(*) from COMPONEN where CODIGO = '000050'")), QStringLiteral("0"));
}

TEST_F(ConjuntoDados, NearestAndExactSearchFollowTheDatasetOrder) {
  TClientDataSet& n = dm_->CompNome;
  n.Open();
  // The search lands on the first name not below "Luva" in the dataset's order.
  n.FindNearest(QStringLiteral("Luva"));
  EXPECT_EQ(n.FieldByName("COMPONENTE").AsString(), QStringLiteral("Luva de procedimento tamanho m"));
  n.FindNearest(QStringLiteral("zzz"));
  // A text past every name leaves the cursor on the last of the 50 records.
  EXPECT_EQ(n.RecNo(), 50);
  EXPECT_TRUE(n.FindKey(QStringLiteral("Touca descartavel")));
  // "Touca" is only a prefix, so the exact search fails.
  EXPECT_FALSE(n.FindKey(QStringLiteral("Touca")));
  // The failed search left the cursor where the successful one had put it.
  EXPECT_EQ(n.FieldByName("COMPONENTE").AsString(), QStringLiteral("Touca descartavel"));
}

// A row renamed here keeps its place until the next reading, out of the order the exact search
// halves: it is still found by its new name, and it hides no other row, pending or written.
TEST_F(ConjuntoDados, AnExactSearchFindsARowRenamedHereAndEveryOtherRow) {
  TClientDataSet& c = dm_->Componentes;
  c.Open();
  QStringList nomes;
  // Collects all names in dataset order before any change is made.
  for (c.First(); !c.Eof(); c.Next()) nomes << c.FieldByName("COMPONENTE").AsString();
  ASSERT_GT(nomes.size(), 10);
  c.First();
  c.Edit();
  c.FieldByName("COMPONENTE").SetString(QStringLiteral("Zzz renomeado nesta estacao"));
  c.Post();
  // The list now holds the new name in the first slot, matching the renamed row.
  nomes[0] = QStringLiteral("Zzz renomeado nesta estacao");
  // Every name is looked up twice: first with the rename still pending, then after it has been
  // written.
  for (const char* momento : {"pending", "written"}) {
    for (const QString& nome : nomes) {
      ASSERT_TRUE(c.Locate(QStringLiteral("COMPONENTE"), nome)) << momento << ": " << nome.toStdString();
      EXPECT_EQ(c.FieldByName("COMPONENTE").AsString(), nome);
    }
    // "Zzz" alone matches no whole name, so the search is exact and not by prefix.
    EXPECT_FALSE(c.Locate(QStringLiteral("COMPONENTE"), QStringLiteral("Zzz")));
    // After the first pass this sends the rename. In the second pass nothing is left, and it still
    // refuses none.
    ASSERT_EQ(c.ApplyUpdates(-1), 0);
  }
}

TEST_F(ConjuntoDados, DisplayFormatsUseTheWorkstationSeparators) {
  // Brazilian Portuguese uses a comma for decimals and a dot for thousands.
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  TClientDataSet& c = dm_->Componentes;
  c.Open();
  c.Locate("CODIGO", QStringLiteral("000013"));
  // 0.0125 is shown with two decimals, and in full while editing.
  EXPECT_EQ(c.FieldByName("CUSTOUNITR").DisplayText(), QStringLiteral("0,01"));
  EXPECT_EQ(c.FieldByName("CUSTOUNITR").EditText(), QStringLiteral("0,0125"));
  // With the dot as the thousands separator, this is forty thousand shown without decimals.
  EXPECT_EQ(c.FieldByName("ESTOQUEMAXIMO").DisplayText(), QStringLiteral("40.000"));
  EXPECT_EQ(c.FieldByName("FATORCORRECAO").DisplayText(), QStringLiteral("1,0000"));
  EXPECT_EQ(c.FieldByName("CONTROLADA").AsString(), QStringLiteral("Não"));
  // The default locale is set back so later tests do not inherit Brazilian separators.
  QLocale::setDefault(QLocale::c());
}

}  // namespace

namespace {

// The rows of a dataset as codes and descriptions, in its order.
QStringList Conteudo(TClientDataSet& ds) {
  QStringList linhas;
  for (int i = 0; i < ds.RecordCount(); ++i)
    linhas << ValorComoTexto(ds.ValorNaLinha(i, 0)) + QLatin1Char('|') + ValorComoTexto(ds.ValorNaLinha(i, 1));
  return linhas;
}

TEST_F(ConjuntoDados, ARefreshSeesOtherProgramsChangesInTheSameOrderAsAWholeReading) {
  TClientDataSet& c = dm_->Componentes;
  c.Open();
  Executar(QStringLiteral("update COMPONEN set COMPONENTE = 'Zzz ultimo' where CODIGO = '000001'"));
  Executar(QStringLiteral("update COMPONEN set ESTOQUEMAXIMO = 5 where CODIGO = '000002'"));
  Executar(QStringLiteral("delete from COMPONEN where CODIGO = '000003'"));
  Executar(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('N1', 'Bisnaga nova', 'SUP')"));
  Executar(QStringLiteral("insert into COMPONEN (CODIGO, GRUPO) values ('N2', 'SUP')"));
  // N3 goes into group MP, outside the dataset, and must not appear.
  Executar(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('N3', 'Outro grupo', 'MP')"));
  c.Refresh();
  const QStringList incremental = Conteudo(c);
  c.Locate(QStringLiteral("CODIGO"), QStringLiteral("000002"));
  EXPECT_EQ(c.FieldByName(QStringLiteral("ESTOQUEMAXIMO")).AsFloat(), 5.0);
  c.Close();
  c.Open();
  EXPECT_EQ(incremental, Conteudo(c));
  // 51 is the 50 demo rows, less 000003, plus N1 and N2 of group SUP.
  EXPECT_EQ(incremental.size(), 51);
  EXPECT_EQ(incremental.last(), QStringLiteral("N2|"));  // no description yet: after every other one
  // Index 49 sits just before N2: "Zzz ultimo" sorts after every other described name.
  EXPECT_EQ(incremental.at(49), QStringLiteral("000001|Zzz ultimo"));
}

// A refresh learns what changed from the rows written since the reading, and from the count of rows
// for what went away: each kind of change by another workstation, alone, ends as a whole reading does.
TEST_F(ConjuntoDados, ARefreshLearnsEveryKindOfChangeFromTheRowsWrittenSinceAndTheCount) {
  const struct {
    const char* nome;
    const char* sql;
  } casos[] = {
      {"nothing", nullptr},
      {"an update", "update COMPONEN set COMPONENTE = 'Zzz ultimo' where CODIGO = '000001'"},
      {"an insert", "insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('N1', 'Bisnaga nova', 'SUP')"},
      {"a delete", "delete from COMPONEN where CODIGO = '000003'"},
      {"a row leaving the group", "update COMPONEN set GRUPO = 'MP' where CODIGO = '000004'"},
      {"a row entering the group", "update COMPONEN set GRUPO = 'SUP' where CODIGO = 'N3'"},
  };
  // N3 starts in group MP so that the last case can move it into the dataset's group.
  Executar(QStringLiteral("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('N3', 'Outro grupo', 'MP')"));
  TClientDataSet& c = dm_->Componentes;
  // The cases run in this order on one database, so each one starts from the changes of the ones
  // before it.
  for (const auto& caso : casos) {
    c.Open();
    // Cached rows are refreshed more than once: the second asks from the limit the first left.
    c.Refresh();
    if (caso.sql) Executar(QString::fromUtf8(caso.sql));
    c.Refresh();
    const QStringList incremental = Conteudo(c);
    c.Close();
    c.Open();
    // The incremental result must equal a full reading, in rows and in order.
    EXPECT_EQ(incremental, Conteudo(c)) << caso.nome;
    c.Close();
  }
}

// A row written by a transaction that was open when the rows were read, and committed only after,
// has an older transaction number than rows read then: the next refresh still brings it.
TEST_F(ConjuntoDados, ARefreshBringsARowWrittenBeforeTheReadingAndCommittedAfterIt) {
  TransacaoFirebird transacao(outra_->Anexo());
  ComandoFirebird comando(outra_->Anexo(), transacao,
                          QStringLiteral("update COMPONEN set ESTOQUEMAXIMO = 77 where CODIGO = '000002'"));
  // The update is not committed yet: this transaction stays open while the dataset reads.
  comando.Executar();
  TClientDataSet& c = dm_->Componentes;
  c.Open();
  Executar(QStringLiteral("update COMPONEN set ESTOQUEMAXIMO = 5 where CODIGO = '000001'"));
  // This refresh runs while the first transaction is still open, and it sees the later, committed
  // change to 000001.
  c.Refresh();
  // Committing now makes the older transaction's row visible to later readings.
  transacao.Confirmar();
  // This refresh must bring 77, although that row's transaction number is older than what the
  // earlier refresh saw.
  c.Refresh();
  ASSERT_TRUE(c.Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
  EXPECT_EQ(c.FieldByName(QStringLiteral("ESTOQUEMAXIMO")).AsFloat(), 77.0);
  ASSERT_TRUE(c.Locate(QStringLiteral("CODIGO"), QStringLiteral("000001")));
  EXPECT_EQ(c.FieldByName(QStringLiteral("ESTOQUEMAXIMO")).AsFloat(), 5.0);
}

// Rows of COMPONEN read so far by the attachment with this number, as the server's monitoring
// counts them, asked through another attachment.
std::int64_t LinhasLidasDoComponen(ConexaoSQL& outra, std::int64_t anexo) {
  // Each call uses a new transaction, since Firebird's monitoring tables keep one snapshot for the
  // life of a transaction.
  TransacaoFirebird transacao(outra.Anexo());
  ComandoFirebird comando(outra.Anexo(), transacao,
                          QStringLiteral("select coalesce(sum(r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS), 0) "
                                         "from MON$ATTACHMENTS a join MON$TABLE_STATS t on t.MON$STAT_ID = a.MON$STAT_ID "
                                         "join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
                                         "where a.MON$ATTACHMENT_ID = ? and t.MON$TABLE_NAME = 'COMPONEN'"));
  // The single parameter is the attachment number.
  comando.DefinirParametro(0, ValorCampo(anexo));
  comando.Abrir();
  // coalesce gives 0 when the attachment has read nothing. -1 comes back only if the query returns
  // no row.
  return comando.Proximo() ? ValorComoTexto(comando.Linha()[0]).toLongLong() : -1;
}

// A refresh asks the table's change counter first: with nothing written since the rows were found
// to be the server's, no row of the table is read. A write by another workstation, made by plain
// SQL as any program of the suite makes it, moves the counter and is seen at the next refresh. On a
// database made without the counter every refresh compares the rows, and sees the same.
TEST_F(ConjuntoDados, ARefreshAsksTheChangeCounterAndADatabaseWithoutItComparesTheRows) {
  const QString semContador = pasta_.filePath(QStringLiteral("sem-contador.fdb"));
  // --sem-contador makes the same demo database without the change counter.
  CriarBase(QStringLiteral("quilmora"), semContador, {QStringLiteral("--demo"), QStringLiteral("--sem-contador")});
  // The first pass uses the fixture's database, which has the counter; the second uses the one
  // without it.
  for (const bool comContador : {true, false}) {
    SCOPED_TRACE(comContador ? "with the counter" : "without the counter");
    const QString base = comContador ? banco_ : semContador;
    // The module built next opens whichever file this variable names.
    qputenv("QUILMORA_DB", base.toUtf8());
    TDM dm;
    dm.FalarCom(interlocutor_);
    ConexaoSQL outra(QStringLiteral("Outra estacao"), base, QStringLiteral("WIN1252"));
    dm.SQLQuery1.SQL = QStringLiteral("select current_connection as ANEXO from RDB$DATABASE");
    dm.SQLQuery1.Open();
    // This is the server's number for the main module's attachment, so the monitoring query counts
    // only its reads.
    const std::int64_t anexo = ValorComoTexto(dm.SQLQuery1.Coluna(QStringLiteral("ANEXO"))).toLongLong();
    dm.SQLQuery1.Close();
    // The other workstation's own program, on its own attachment.
    TDM estacao;
    estacao.FalarCom(interlocutor_);
    estacao.Componentes.Open();
    // Each call returns a closure that runs one statement on the other connection. The closure
    // captures outra by reference and is used only within this iteration.
    const auto sql = [&outra](const char* texto) {
      return [&outra, texto] {
        TSQLQuery escrita(outra);
        escrita.SQL = QString::fromUtf8(texto);
        escrita.ExecSQL();
      };
    };
    const struct {
      const char* nome;
      std::function<void()> escrever;
    } mudancas[] = {
        {"an update by plain SQL", sql("update COMPONEN set COMPONENTE = 'Zzz ultimo' where CODIGO = '000001'")},
        {"an insert by plain SQL", sql("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('N1', 'Bisnaga nova', 'SUP')")},
        {"a delete by plain SQL", sql("delete from COMPONEN where CODIGO = '000003'")},
        {"an edit applied by the other workstation's dataset",
         [&estacao] {
           TClientDataSet& e = estacao.Componentes;
           ASSERT_TRUE(e.Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
           e.Edit();
           e.FieldByName(QStringLiteral("ESTOQUEMAXIMO")).SetFloat(321);
           e.Post();
           e.ApplyUpdates(-1);
         }},
    };
    TClientDataSet& c = dm.Componentes;
    c.Open();
    // A first refresh runs after opening, so the measured refresh below starts with nothing
    // written since.
    c.Refresh();
    for (const auto& mudanca : mudancas) {
      SCOPED_TRACE(mudanca.nome);
      const std::int64_t antes = LinhasLidasDoComponen(outra, anexo);
      c.Refresh();
      // Counts only the reads the main attachment made during that refresh.
      const std::int64_t lidas = LinhasLidasDoComponen(outra, anexo) - antes;
      if (comContador)
        EXPECT_EQ(lidas, 0);
      else
        EXPECT_GE(lidas, c.RecordCount());
      mudanca.escrever();
      c.Refresh();
      const QStringList incremental = Conteudo(c);
      c.Close();
      c.Open();
      EXPECT_EQ(incremental, Conteudo(c));
      // A refresh follows the reopen again, so the next change's measured refresh starts with
      // nothing new.
      c.Refresh();
    }
    // 50 is the 50 demo rows plus N1, less 000003.
    EXPECT_EQ(c.RecordCount(), 50);
    ASSERT_TRUE(c.Locate(QStringLiteral("CODIGO"), QStringLiteral("000002")));
    EXPECT_EQ(c.FieldByName(QStringLiteral("ESTOQUEMAXIMO")).AsFloat(), 321.0);
  }
  // The loop left the variable on the counter-less file, so the fixture's own database is named
  // again.
  qputenv("QUILMORA_DB", banco_.toUtf8());
}

// Only the rows written since the reading travel: the server counts the others.
TEST_F(ConjuntoDados, TheChangesSinceAReadingListOnlyTheRowsWrittenSince) {
  TSQLDataSet& sql = dm_->SQLDS_Componen;
  // A full reading returns the rows, each row's version by key, and the version limit.
  const ResultadoLeitura leitura = sql.LerTudo();
  ASSERT_GE(leitura.limiteVersoes, 0);
  Executar(QStringLiteral("update COMPONEN set ESTOQUEMAXIMO = 5 where CODIGO = '000002'"));
  // Asks only for rows written after the reading's limit.
  const MudancasDesde mudancas = sql.LerMudancas(leitura.limiteVersoes);
  ASSERT_TRUE(mudancas.lidas);
  // The total is the server's count of rows, not the number of rows sent, and an update leaves
  // that count unchanged.
  EXPECT_EQ(mudancas.total, static_cast<std::int64_t>(leitura.linhas.size()));
  ASSERT_EQ(mudancas.escritas.size(), 1u);
  const auto mesma = std::find_if(leitura.versoes.begin(), leitura.versoes.end(),
                                  [&](const VersaoDaLinha& v) { return v.chave == mudancas.escritas[0].chave; });
  ASSERT_NE(mesma, leitura.versoes.end());
  // The written row's version went up past the one seen at the reading.
  EXPECT_GT(mudancas.escritas[0].versao, mesma->versao);
  EXPECT_GE(mudancas.limiteVersoes, leitura.limiteVersoes);
  // From the new limit, nothing is left to report.
  EXPECT_TRUE(sql.LerMudancas(mudancas.limiteVersoes).escritas.empty());
}

}  // namespace

namespace {

// What the server refuses here is said in Portuguese first, its own words kept after it.
TEST_F(ConjuntoDados, TheServersRefusalsAreExplainedInPortugueseBesideItsOwnText) {
  const struct {
    const char* sql;
    const char* portugues;
    const char* servidor;
  } casos[] = {
      {"insert into COMPONEN (CODIGO, GRUPO) values ('000001', 'SUP')", "Já existe um registro com este código",
       "violation of PRIMARY or UNIQUE KEY"},
      {"update ESTLOTE set CODIGO = '12345678901234567890' where LOTE = 'AL2410'", "Um texto é maior do que o campo",
       "string right truncation"},
      {"insert into UNIDADES (UNIDADE) values (null)", "Um campo obrigatório ficou sem valor", "validation error"},
  };
  // ADD_FAILURE does not stop the loop, so all three refusals are tried.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.sql);
    TSQLQuery comando(*outra_);
    comando.SQL = QString::fromUtf8(caso.sql);
    try {
      comando.ExecSQL();
      ADD_FAILURE() << "the server took it";
    } catch (const EDatabaseError& falha) {
      // The Portuguese explanation must come first, and the server's text must follow it.
      EXPECT_TRUE(falha.mensagem().startsWith(QString::fromUtf8(caso.portugues))) << falha.what();
      EXPECT_TRUE(falha.mensagem().contains(QString::fromUtf8(caso.servidor))) << falha.what();
    }
  }
}

// Two workstations changing one product at the same moment: the one that meets the other's
// change is told so in Portuguese, before the server's "update conflicts".
TEST_F(ConjuntoDados, AChangeThatMeetsAnotherWorkstationsIsExplainedInPortuguese) {
  const QString sql = QStringLiteral("update COMPONEN set ESTOQUEMAXIMO = %1 where CODIGO = '000001'");
  TransacaoFirebird primeira(outra_->Anexo());
  // This first transaction updates 000001 and stays open, holding the row.
  ComandoFirebird(outra_->Anexo(), primeira, sql.arg(1)).Executar();
  ConexaoSQL segunda(QStringLiteral("Segunda"), banco_, QStringLiteral("WIN1252"));
  // The test expects Executar below to throw at once while the first transaction stays
  // uncommitted. This transaction is made with false as its second argument.
  TransacaoFirebird semEsperar(segunda.Anexo(), false);
  ComandoFirebird comando(segunda.Anexo(), semEsperar, sql.arg(2));
  try {
    comando.Executar();
    ADD_FAILURE() << "the server took it";
  } catch (const EDatabaseError& falha) {
    EXPECT_TRUE(falha.mensagem().startsWith(QStringLiteral("Outro terminal alterava este registro ao mesmo tempo")))
        << falha.what();
    EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("update conflicts with concurrent update"))) << falha.what();
  }
}

}  // namespace
