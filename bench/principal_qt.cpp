// Main of the benchmarks that drive the screen: an offscreen application object, message boxes
// answered, then the benchmarks.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "comum/respondedor_dialogos.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication aplicacao(argc, argv);
  RespondedorDeDialogos::Instalar(aplicacao);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
