// Start-up order: the main window reads the site configuration before the data modules exist.
#include "inicio.h"

#include <QApplication>
#include <cstdlib>

#include "automacao.h"
#include "data/dm.h"
#include "data/dm2.h"
#include "espera_do_servidor.h"
#include "form_morvane.h"
#include "comum/mensagens.h"
#include "sinais_de_termino.h"
#include "manual/form2.h"

namespace {

// The start-up check failed: the user can do nothing without the server, so the program ends with
// a failure status that a launching program can see.
constexpr int kSaidaSemServidor = 1;

// The program owns its windows and data modules, as the suite's other programs do: they are
// released, in the reverse order of their making, when the run ends.
void LiberarJanelasEModulos() {
  delete Form2;
  Form2 = nullptr;
  delete DM2;
  DM2 = nullptr;
  delete DM;
  DM = nullptr;
  delete FormMorvane;
  FormMorvane = nullptr;
}

}  // namespace

int ExecutarPrograma(QApplication& aplicacao) {
  // The application's title names the program and titles its message boxes. It is set as the
  // application's name: Qt appends a display name to every window caption on X11, and the main
  // window's caption is its own.
  QApplication::setApplicationName(QString::fromUtf8(kTituloDaAplicacao));
  // The boxes the data modules tell the user through; they outlive the modules.
  InterlocutorDeCaixas caixas;
  FormMorvane = new TFormMorvane;
  DM = new TDM;
  DM->FalarCom(caixas);
  InstalarEsperaDoServidor(DM->SQLConnection1);
  DM2 = new TDM2;
  if (!DM2->FalhaDaConexao.isEmpty()) {
    caixas.Mostrar(DM2->FalhaDaConexao, TipoMensagem::Erro);
    std::exit(kSaidaSemServidor);
  }
  Form2 = new TForm2;
  PrepararCapturaDaTela(FormMorvane);
  EncerrarAoReceberSinais(FormMorvane);
  FormMorvane->show();
  const int codigo = aplicacao.exec();
  LiberarJanelasEModulos();
  return codigo;
}
