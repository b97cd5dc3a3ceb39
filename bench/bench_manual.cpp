// Opening the manual on a subject of 20 pages, from the help command to the first page painted,
// beside the bare fetch of the same pages on an open attachment; and the opening that must attach
// to the manual database first.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <memory>

#include "data/conjuntos/sql_query.h"
#include "data/dm.h"
#include "data/regras/regras_componentes.h"
#include "manual/caixa_pagina.h"
#include "manual/form2.h"
#include "screen/painel_componentes.h"
#include "comum/estado_sessao.h"

namespace {

const QString kAssunto = QStringLiteral("DCB - Prod. Revenda");
constexpr int kPaginas = 20;

// The suite folder of the benchmark with its manual database of 20 long pages, made once.
QString PastaDoManual() {
  const QString pasta = QDir::currentPath() + QStringLiteral("/bench-dados/manual");
  const QString banco = pasta + QStringLiteral("/Tutorial.bd");
  if (QFile::exists(banco)) return pasta;
  QDir().mkpath(pasta);
  QProcess::execute(QStringLiteral("bash"),
                    {QStringLiteral(TESSALY_RAIZ "/scripts/criar-base.sh"), QStringLiteral("tutorial"), banco});
  ConexaoSQL conexao(QStringLiteral("Bench"), banco, QString());
  TSQLQuery comando(conexao);
  comando.SQL = QStringLiteral("insert into TUTORIAL (ASSUNTO, PAGINA, TEXTO) values (?, ?, ?)");
  for (int pagina = 1; pagina <= kPaginas; ++pagina)
    comando.ExecSQL({ValorCampo(kAssunto), ValorCampo(static_cast<std::int64_t>(pagina)),
                     ValorCampo(QStringLiteral("Página %1 do manual. ").arg(pagina).repeated(40).left(990))});
  return pasta;
}

// The program's data module, the product panel and the rules that write the manual's pages.
struct Programa {
  Programa() {
    qputenv("QUILMORA_ROOT", PastaDoManual().toUtf8());
    EstadoSessao = TEstadoSessao{};
    EstadoSessao.AssuntoAjuda = kAssunto;
    dm = std::make_unique<TDM>();
    DM = dm.get();
    janela = std::make_unique<QWidget>();
    painel = new TPainelComponentes(janela.get());
    regras = std::make_unique<TRegrasComponentes>(*dm, *painel, 0);
    regras->Instalar();
    janela->show();
  }
  ~Programa() { DM = nullptr; }

  // The help command up to the first page on screen; the closing is not counted.
  void AbrirEFechar(benchmark::State& estado) {
    auto manual = std::make_unique<TForm2>(janela.get());
    manual->AtivarEMostrar();
    QCoreApplication::processEvents();
    estado.PauseTiming();
    if (manual->DBRichEdit1->toPlainText().isEmpty()) estado.SkipWithError("the first page was not shown");
    manual->close();
    manual.reset();
    estado.ResumeTiming();
  }

  std::unique_ptr<TDM> dm;
  std::unique_ptr<QWidget> janela;
  TPainelComponentes* painel;
  std::unique_ptr<TRegrasComponentes> regras;
};

void BM_LeituraCruaDasPaginas(benchmark::State& estado) {
  ConexaoSQL conexao(QStringLiteral("Bench"), PastaDoManual() + QStringLiteral("/Tutorial.bd"), QString());
  for (auto _ : estado) {
    TransacaoFirebird transacao(conexao.Anexo());
    ComandoFirebird comando(conexao.Anexo(), transacao,
                            QStringLiteral("Select Assunto, Pagina, Texto from TUTORIAL where Assunto = ? order by ASSUNTO, PAGINA"));
    comando.DefinirParametro(0, ValorCampo(kAssunto));
    comando.Abrir();
    while (comando.ProximoBruto()) {
    }
  }
}

void BM_AbrirManual(benchmark::State& estado) {
  Programa programa;
  programa.dm->SQLConTutorial.Open();
  for (auto _ : estado) programa.AbrirEFechar(estado);
}

// The first opening of a run attaches to the manual database: the attachment is dropped before each.
void BM_AbrirManualAnexandoOBanco(benchmark::State& estado) {
  Programa programa;
  for (auto _ : estado) {
    estado.PauseTiming();
    programa.dm->SQLConTutorial.Close();
    estado.ResumeTiming();
    programa.AbrirEFechar(estado);
  }
}

}  // namespace

BENCHMARK(BM_LeituraCruaDasPaginas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirManual)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirManualAnexandoOBanco)->Unit(benchmark::kMillisecond);
