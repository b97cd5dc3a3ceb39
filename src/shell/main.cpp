// Tessaly's entry point: the reporting library's application object, then the start-up sequence.
#include "aplicacao_tessaly.h"
#include "automacao.h"
#include "comum/mensagens.h"
#include "inicio.h"

int main(int argc, char** argv) {
  TAplicacaoTessaly aplicacao(argc, argv);
  PrepararCaixasDeMensagem(aplicacao);
  InstalarDialogosAutomaticos(aplicacao);
  return ExecutarPrograma(aplicacao);
}
