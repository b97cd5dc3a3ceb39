// The search and the table view on 10,000 and 100,000 supply products (embedded engine), beside the
// bare fetch of the same statements: a description search that hits, opening the nearest matches (a
// fresh read of the name list), opening the table view, one step of its typed search (a letter that
// does not yet match, and the letter that completes a description, with the rules of the move), and
// the memory the open table view takes per product.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QKeyEvent>
#include <memory>

#include "bases_bench.h"
#include "data/dm.h"
#include "data/regras/regras_componentes.h"
#include "screen/grade_dados.h"
#include "screen/painel_componentes.h"
#include "screen/tabela_produtos.h"
#include "comum/estado_sessao.h"

namespace {

std::size_t HeapEmUso() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void BuscaCrua(benchmark::State& estado, const QString& comandoSql) {
  ConexaoSQL conexao(QStringLiteral("Bench"), BaseDeProdutos(static_cast<int>(estado.range(0))), QStringLiteral("WIN1252"));
  for (auto _ : estado) {
    TransacaoFirebird transacao(conexao.Anexo());
    ComandoFirebird comando(conexao.Anexo(), transacao, comandoSql);
    comando.Abrir();
    while (comando.ProximoBruto()) {
    }
  }
}

void BM_BuscaDosProdutos(benchmark::State& estado) { BuscaCrua(estado, kComandoProdutos); }
void BM_BuscaDosNomes(benchmark::State& estado) { BuscaCrua(estado, kComandoCompNome); }

// The screen over a generated database: data module, product panel and rules, signed in.
struct Tela {
  explicit Tela(int produtos) {
    qputenv("QUILMORA_DB", BaseDeProdutos(produtos).toUtf8());
    EstadoSessao = TEstadoSessao{};
    EstadoSessao.ColunasLoteInicial = QStringLiteral("DESCRICAO, LOTE, FORNECEDOR");
    EstadoSessao.PerguntaSubstituicaoFeita = true;
    dm = std::make_unique<TDM>();
    painel = std::make_unique<TPainelComponentes>(nullptr);
    painel->VincularCampos(dm->DS_Componentes, dm->DS_CompNome);
    regras = std::make_unique<TRegrasComponentes>(*dm, *painel, 0);
    regras->Instalar();
    dm->Componentes.Open();
    DM = dm.get();
  }
  ~Tela() { DM = nullptr; }
  // Typed search reaches only descriptions of letters and spaces: two of them, put in once.
  static void DescricoesDeLetras(int produtos) {
    ConexaoSQL conexao(QStringLiteral("Bench"), BaseDeProdutos(produtos), QStringLiteral("WIN1252"));
    for (const char* nome : {"Frasco ambar Vidrolar", "Seringa descartavel Cremer"}) {
      TSQLQuery comando(conexao);
      comando.SQL = QStringLiteral("update or insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, DCB) values (?, ?, 'SUP', ?) "
                                   "matching (CODIGO)");
      const QString codigo = QStringLiteral("L") + QString::fromUtf8(nome).left(5);
      comando.ExecSQL({ValorCampo(codigo), ValorCampo(QString::fromUtf8(nome)), ValorCampo(codigo)});
    }
  }
  // A description of the database, the n-th of the dataset's order.
  QString Descricao(int linha) {
    return ValorComoTexto(dm->Componentes.ValorNaLinha(linha, dm->Componentes.FieldByName(QStringLiteral("COMPONENTE")).Indice()));
  }
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TPainelComponentes> painel;
  std::unique_ptr<TRegrasComponentes> regras;
};

// The lookup of the search by description, a hit, without the rules of the move.
void BM_PesquisaPorDescricao(benchmark::State& estado) {
  Tela tela(static_cast<int>(estado.range(0)));
  tela.dm->Componentes.AfterScroll = nullptr;
  const QString nomes[2] = {tela.Descricao(tela.dm->Componentes.RecordCount() / 3),
                            tela.Descricao(2 * tela.dm->Componentes.RecordCount() / 3)};
  int i = 0;
  for (auto _ : estado) benchmark::DoNotOptimize(tela.dm->Componentes.Locate(QStringLiteral("COMPONENTE"), nomes[i++ % 2]));
}

// Opening the nearest matches: a fresh read of the name list, positioned on the nearest entry, shown
// in its grid.
void BM_OpcoesProximas(benchmark::State& estado) {
  Tela tela(static_cast<int>(estado.range(0)));
  const QString texto = tela.Descricao(tela.dm->Componentes.RecordCount() / 2).left(12);
  for (auto _ : estado) {
    tela.dm->CompNome.Close();
    tela.dm->CompNome.Open();
    tela.dm->CompNome.FindNearest(texto);
  }
  estado.counters["linhas"] = tela.dm->CompNome.RecordCount();
}

// The open table view: a grid over the open product dataset, shown and drawn once; its memory is
// what the grid and its model take beside the dataset.
void BM_AbrirTabela(benchmark::State& estado) {
  Tela tela(static_cast<int>(estado.range(0)));
  std::size_t bytes = 0;
  for (auto _ : estado) {
    const std::size_t antes = HeapEmUso();
    auto grade = std::make_unique<TDBGrid>(nullptr);
    grade->resize(738, 450);
    grade->DefinirFonte(tela.dm->DS_Componentes, {{QStringLiteral("COMPONENTE"), QStringLiteral("Produto"), 285},
                                                  {QStringLiteral("CODIGO"), QStringLiteral("Código"), 0},
                                                  {QStringLiteral("CUSTOUNITR"), QStringLiteral("Custo R$"), 70},
                                                  {QStringLiteral("UNID"), QStringLiteral("Unid"), 39},
                                                  {QStringLiteral("ESTOQUECRITICO"), QStringLiteral("Estoq. Mínimo "), 90},
                                                  {QStringLiteral("ESTOQUEMAXIMO"), QStringLiteral("Estoq. Máximo "), 64}});
    grade->show();
    benchmark::DoNotOptimize(grade->grab());
    bytes = HeapEmUso() - antes;
    estado.PauseTiming();
    grade.reset();
    estado.ResumeTiming();
  }
  estado.counters["bytes_por_produto"] = static_cast<double>(bytes) / tela.dm->Componentes.RecordCount();
}

// One letter typed into the table view: extending a text no description equals, or completing one,
// which moves the cursor with the rules of a move (the automatic post refused by the table's marker).
void PassoDaBusca(benchmark::State& estado, bool completa) {
  Tela::DescricoesDeLetras(static_cast<int>(estado.range(0)));
  Tela tela(static_cast<int>(estado.range(0)));
  TTabelaProdutos* tabela = tela.painel->pnlTabProdutos;
  tabela->botgradecompClick();
  const QString nomes[2] = {QStringLiteral("Frasco ambar Vidrolar"), QStringLiteral("Seringa descartavel Cremer")};
  int i = 0;
  for (auto _ : estado) {
    estado.PauseTiming();
    const QString nome = nomes[i++ % 2];
    tabela->Label39->setText(completa ? nome.chopped(1) : QStringLiteral("Xyz"));
    const QString letra = completa ? nome.right(1) : QStringLiteral("w");
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letra);
    estado.ResumeTiming();
    QCoreApplication::sendEvent(tabela->GradeComponentes, &tecla);
  }
}

void BM_PassoDaBuscaSemAchar(benchmark::State& estado) { PassoDaBusca(estado, false); }
void BM_PassoDaBuscaQueAcha(benchmark::State& estado) { PassoDaBusca(estado, true); }

}  // namespace

BENCHMARK(BM_BuscaDosProdutos)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PesquisaPorDescricao)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuscaDosNomes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpcoesProximas)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirTabela)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassoDaBuscaSemAchar)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassoDaBuscaQueAcha)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
