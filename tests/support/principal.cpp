// Test main: a headless application object of the reporting library, with message boxes answered.
#include <gtest/gtest.h>

#include "shell/aplicacao_tessaly.h"
#include "support/principal.h"

namespace {
RespondedorDeDialogos* respondedor = nullptr;
}

QStringList DialogosMostrados() { return respondedor->Recolher(); }

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TAplicacaoTessaly aplicacao(argc, argv);
  respondedor = RespondedorDeDialogos::Instalar(aplicacao);
  return RUN_ALL_TESTS();
}
