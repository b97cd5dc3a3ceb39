// One cursor move of the product dataset (next record) with the record rules hung on it: the stock
// sum, the automatic post and its apply, the refresh and the lots reload, on a database with the
// tables' change counters and on one without them; beside the bare fetch of the product statement,
// the listing of every row's version, the question that replaced it in a refresh, and the counter's
// question that replaces both when nothing was written, on 1,000, 10,000 and 100,000 supply products
// with the embedded engine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>

#include "bases_bench.h"
#include "data/dm.h"
#include "data/regras/regras_componentes.h"
#include "screen/painel_componentes.h"
#include "comum/estado_sessao.h"

namespace {

void BM_BuscaDosProdutos(benchmark::State& estado) {
  ConexaoSQL conexao(QStringLiteral("Bench"), BaseDeProdutos(static_cast<int>(estado.range(0))), QStringLiteral("WIN1252"));
  for (auto _ : estado) {
    TransacaoFirebird transacao(conexao.Anexo());
    ComandoFirebird comando(conexao.Anexo(), transacao, kComandoProdutos);
    comando.Abrir();
    while (comando.ProximoBruto()) {
    }
  }
}

// The list of keys and versions that a refresh reads in place of the rows.
void BM_VersoesDosProdutos(benchmark::State& estado) {
  ConexaoSQL conexao(QStringLiteral("Bench"), BaseDeProdutos(static_cast<int>(estado.range(0))), QStringLiteral("WIN1252"));
  TSQLDataSet sql(conexao, kComandoProdutos);
  for (auto _ : estado) benchmark::DoNotOptimize(sql.LerVersoes());
}

// What a refresh asks the server when nothing was written since the reading: the rows counted and
// the keys of the rows written since listed, on the server, without any row travelling.
void BM_MudancasDosProdutos(benchmark::State& estado) {
  ConexaoSQL conexao(QStringLiteral("Bench"), BaseDeProdutos(static_cast<int>(estado.range(0))), QStringLiteral("WIN1252"));
  TSQLDataSet sql(conexao, kComandoProdutos);
  std::int64_t limite = -1;
  sql.LerVersoes(&limite);
  for (auto _ : estado) benchmark::DoNotOptimize(sql.LerMudancas(limite));
}

// The counter's question, asked at every refresh of a database that keeps it.
void BM_ContadorDosProdutos(benchmark::State& estado) {
  ConexaoSQL conexao(QStringLiteral("Bench"), BaseDeProdutos(static_cast<int>(estado.range(0)), true), QStringLiteral("WIN1252"));
  TSQLDataSet sql(conexao, kComandoProdutos);
  const QString contador = sql.ProcurarContador();
  if (contador.isEmpty()) {
    estado.SkipWithError("the database has no change counter");
    return;
  }
  for (auto _ : estado) benchmark::DoNotOptimize(sql.LerSequencia(contador));
}

// range(1): 1 on a database with the change counters, 0 on one without.
void BM_MovimentoDoCursor(benchmark::State& estado) {
  qputenv("QUILMORA_DB", BaseDeProdutos(static_cast<int>(estado.range(0)), estado.range(1) != 0).toUtf8());
  EstadoSessao = TEstadoSessao{};
  EstadoSessao.ColunasLoteInicial = QStringLiteral("DESCRICAO, LOTE, FORNECEDOR");
  // The generated descriptions are not in the normal form: the once-per-run question is taken as asked.
  EstadoSessao.PerguntaSubstituicaoFeita = true;
  TDM dm;
  TPainelComponentes painel(nullptr);
  painel.VincularCampos(dm.DS_Componentes, dm.DS_CompNome);
  TRegrasComponentes regras(dm, painel, 0);
  regras.Instalar();
  dm.Componentes.Open();
  for (auto _ : estado) {
    dm.Componentes.Next();
    if (dm.Componentes.Eof()) {
      estado.PauseTiming();
      dm.Componentes.First();
      estado.ResumeTiming();
    }
  }
  estado.counters["produtos"] = dm.Componentes.RecordCount();
}

}  // namespace

BENCHMARK(BM_BuscaDosProdutos)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VersoesDosProdutos)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MudancasDosProdutos)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContadorDosProdutos)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovimentoDoCursor)
    ->ArgNames({"produtos", "contador"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
