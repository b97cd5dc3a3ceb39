// A signal handler may only write to a descriptor: the byte it writes wakes the event loop, which
// closes the window between two events.
#include "sinais_de_termino.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "form_morvane.h"

namespace {

int descritores[2] = {-1, -1};

void AoReceberSinal(int) {
  const char sinal = 1;
  [[maybe_unused]] const ssize_t escritos = write(descritores[0], &sinal, 1);
}

}  // namespace

void EncerrarAoReceberSinais(TFormMorvane* janela) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, descritores) != 0) return;
  fcntl(descritores[0], F_SETFL, O_NONBLOCK);
  auto* aviso = new QSocketNotifier(descritores[1], QSocketNotifier::Read, janela);
  QObject::connect(aviso, &QSocketNotifier::activated, janela, [janela] {
    char lido[16];
    [[maybe_unused]] const ssize_t n = read(descritores[1], lido, sizeof lido);
    janela->EncerrarPorSinal();
  });
  struct sigaction acao {};
  acao.sa_handler = AoReceberSinal;
  sigemptyset(&acao.sa_mask);
  acao.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &acao, nullptr);
  sigaction(SIGINT, &acao, nullptr);
}
