// Tessaly's entry point: the reporting library's application object, then the start-up sequence.
#include "automacao.h"
#include "inicio.h"
#include "vigrunlog/TVigrunApplication.h"

int main(int argc, char** argv) {
  TVigrunApplication aplicacao(argc, argv);
  InstalarDialogosAutomaticos(aplicacao);
  return ExecutarPrograma(aplicacao);
}
