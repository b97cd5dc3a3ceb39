// Tessaly's entry point: the reporting library's application object, then the start-up sequence.
#include "automacao.h"
#include "inicio.h"
#include "mensagens.h"
#include "vigrunlog/TVigrunApplication.h"

int main(int argc, char** argv) {
  TVigrunApplication aplicacao(argc, argv);
  PrepararCaixasDeMensagem(aplicacao);
  InstalarDialogosAutomaticos(aplicacao);
  return ExecutarPrograma(aplicacao);
}
