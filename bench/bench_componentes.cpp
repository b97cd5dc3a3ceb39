// Opening and refreshing the product dataset on 10,000 and 100,000 supply products, beside the bare
// Firebird fetch of the same statement into memory (the floor), with the memory a cached row takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QDir>
#include <QProcess>
#include <cstring>
#include <map>

#include "bases_bench.h"
#include "data/comandos_armazenados.h"
#include "data/conexao_sql.h"
#include "data/conjuntos/client_dataset.h"

namespace {

// Keeps one connection per product count for the whole process, made on the first request, so
// every benchmark and iteration on the same size reuses one attachment and the database file is
// built at most once per run.
ConexaoSQL& Conexao(int produtos) {
  static std::map<int, std::unique_ptr<ConexaoSQL>> conexoes;
  auto& c = conexoes[produtos];
  if (!c) c = std::make_unique<ConexaoSQL>(QStringLiteral("Bench"), BaseDeProdutos(produtos), QStringLiteral("WIN1252"));
  return *c;
}

// Heap in use, large blocks the allocator maps on their own included.
std::size_t HeapEmUso() {
  // Adds the bytes the allocator has handed out to those of blocks it mapped on their own; the
  // benchmarks read this before and after a step and take the difference.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The bytes of a row's values: each text's own length, 8 for numbers and dates with times.
std::size_t BytesDosDados(ComandoFirebird& comando) {
  std::size_t total = 0;
  const auto& colunas = comando.Colunas();
  for (unsigned i = 0; i < colunas.size(); ++i) {
    // Null columns add nothing to the total.
    if (comando.Nulo(i)) continue;
    switch (colunas[i].tipo) {
      // A VARCHAR value begins with its length in two bytes, read with memcpy, which needs no
      // alignment; a value "ABC" adds 3.
      case SQL_VARYING: {
        std::uint16_t n;
        std::memcpy(&n, comando.Dado(i), 2);
        total += n;
        break;
      }
      case SQL_TEXT: total += colunas[i].comprimento; break;
      // 32-bit integers and dates add 4, and every other type adds 8: a row with the VARCHAR
      // "ABC", a CHAR(6), an integer and a double gives 3 + 6 + 4 + 8 = 21.
      case SQL_LONG:
      case SQL_TYPE_DATE: total += 4; break;
      default: total += 8; break;
    }
  }
  return total;
}

// The floor: every output message copied as it is into memory.
void BM_BuscaBruta(benchmark::State& estado) {
  ConexaoSQL& conexao = Conexao(static_cast<int>(estado.range(0)));
  std::size_t linhas = 0, dados = 0, memoria = 0;
  for (auto _ : estado) {
    // Read while the copies, the transaction and the command are all alive, so the difference from
    // the last iteration holds all three, vector overhead included.
    const std::size_t antes = HeapEmUso();
    std::vector<std::vector<unsigned char>> copia;
    TransacaoFirebird transacao(conexao.Anexo());
    ComandoFirebird comando(conexao.Anexo(), transacao, kComandoProdutos);
    comando.Abrir();
    while (comando.ProximoBruto()) copia.push_back(comando.MensagemDaLinha());
    linhas = copia.size();
    memoria = HeapEmUso() - antes;
    benchmark::DoNotOptimize(copia);
  }
  {
    // The data bytes are counted in a second pass outside the timed loop, so walking the columns
    // does not enter the timing.
    TransacaoFirebird transacao(conexao.Anexo());
    ComandoFirebird comando(conexao.Anexo(), transacao, kComandoProdutos);
    comando.Abrir();
    while (comando.ProximoBruto()) dados += BytesDosDados(comando);
  }
  estado.counters["linhas"] = static_cast<double>(linhas);
  // Both per-row counters divide by the row count of the last timed pass.
  estado.counters["dados_por_linha"] = static_cast<double>(dados) / linhas;
  estado.counters["memoria_por_linha"] = static_cast<double>(memoria) / linhas;
  // An iteration-invariant rate, inverted, gives seconds per row: 10,000 rows in 50 ms per
  // iteration is 200,000 rows per second, which inverts to 5e-6 s, that is 5 µs.
  estado.counters["us_por_linha"] = benchmark::Counter(static_cast<double>(linhas), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The fetch alone, every row read and dropped: what the engine and the client cost.
void BM_BuscaSemGuardar(benchmark::State& estado) {
  ConexaoSQL& conexao = Conexao(static_cast<int>(estado.range(0)));
  std::size_t linhas = 0;
  for (auto _ : estado) {
    TransacaoFirebird transacao(conexao.Anexo());
    ComandoFirebird comando(conexao.Anexo(), transacao, kComandoProdutos);
    comando.Abrir();
    // Reset on each pass so the counter holds one pass's rows, not a sum over the iterations.
    linhas = 0;
    while (comando.ProximoBruto()) ++linhas;
  }
  estado.counters["linhas"] = static_cast<double>(linhas);
  estado.counters["us_por_linha"] = benchmark::Counter(static_cast<double>(linhas), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AbrirComponentes(benchmark::State& estado) {
  ConexaoSQL& conexao = Conexao(static_cast<int>(estado.range(0)));
  TSQLDataSet sql(conexao, kComandoProdutos);
  TDataSetProvider provider(sql, ModoAtualizacao::SoChave);
  TClientDataSet componentes(QStringLiteral("Componentes"), provider);
  std::size_t memoria = 0;
  for (auto _ : estado) {
    // Closing first makes every Open read all the rows again; on the first iteration the dataset
    // is not yet open.
    componentes.Close();
    const std::size_t antes = HeapEmUso();
    componentes.Open();
    memoria = HeapEmUso() - antes;
  }
  // The last iteration leaves the dataset open, so the count is that of the rows it read.
  const double linhas = componentes.RecordCount();
  estado.counters["linhas"] = linhas;
  estado.counters["memoria_por_linha"] = static_cast<double>(memoria) / linhas;
  estado.counters["us_por_linha"] = benchmark::Counter(linhas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RefreshComponentes(benchmark::State& estado) {
  ConexaoSQL& conexao = Conexao(static_cast<int>(estado.range(0)));
  TSQLDataSet sql(conexao, kComandoProdutos);
  TDataSetProvider provider(sql, ModoAtualizacao::SoChave);
  TClientDataSet componentes(QStringLiteral("Componentes"), provider);
  // Opened once outside the loop and placed on the record whose CODIGO is 000777 when one exists,
  // so each timed Refresh starts from an open dataset with a current record.
  componentes.Open();
  componentes.Locate(QStringLiteral("CODIGO"), QStringLiteral("000777"));
  for (auto _ : estado) componentes.Refresh();
  const double linhas = componentes.RecordCount();
  estado.counters["linhas"] = linhas;
  estado.counters["us_por_linha"] = benchmark::Counter(linhas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// Each size runs on its own database, which the helper builds only when the file is missing.
BENCHMARK(BM_BuscaBruta)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaSemGuardar)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirComponentes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshComponentes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
