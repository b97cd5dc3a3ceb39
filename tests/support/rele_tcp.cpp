// One thread polls every socket; the client's bytes are scanned only for the armed statement text
// and for a commit at the end of a write (the client waits for the answer of each commit, so its
// packet is the last of what it sends).
#include "rele_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kOpCommit = 30;

int Ouvir(int& porta) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const int sim = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
  listen(s, 16);
  socklen_t tamanho = sizeof endereco;
  getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
  porta = ntohs(endereco.sin_port);
  return s;
}

int Conectar(int porta) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endereco.sin_port = htons(static_cast<uint16_t>(porta));
  if (connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
    close(s);
    return -1;
  }
  return s;
}

bool EnviarTudo(int s, const char* dados, ssize_t n) {
  while (n > 0) {
    const ssize_t enviados = send(s, dados, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (enviados <= 0) return false;
    dados += enviados;
    n -= enviados;
  }
  return true;
}

// The last packet of a write is a commit: its operation code and the transaction's handle.
bool TerminaEmCommit(const QByteArray& dados) {
  if (dados.size() < 8) return false;
  const char* p = dados.constData() + dados.size() - 8;
  return p[0] == 0 && p[1] == 0 && p[2] == 0 && static_cast<unsigned char>(p[3]) == kOpCommit;
}

struct Par {
  int cliente;
  int servidor;  // -1 for a connection accepted and never answered
  bool armado = false;        // the armed statement went through: its commit is to be cut
  bool esperaResposta = false;  // the commit went through: the server's answer is thrown away
};

}  // namespace

ReleTcp::ReleTcp(int portaDestino) : portaDestino_(portaDestino) {
  escuta_ = Ouvir(porta_);
  if (pipe(acordar_) != 0) acordar_[0] = acordar_[1] = -1;
  fio_ = std::thread(&ReleTcp::Rodar, this);
}

ReleTcp::~ReleTcp() {
  fim_ = true;
  if (acordar_[1] >= 0) (void)!write(acordar_[1], "x", 1);
  fio_.join();
  close(escuta_);
  close(acordar_[0]);
  close(acordar_[1]);
}

void ReleTcp::CortarNoCommitApos(const QByteArray& trecho) {
  std::lock_guard<std::mutex> guarda(trava_);
  trecho_ = trecho;
}

void ReleTcp::CortarAoEnviar(const QByteArray& trecho) {
  std::lock_guard<std::mutex> guarda(trava_);
  trechoDoCorte_ = trecho;
}

void ReleTcp::Emudecer() {
  mudo_ = true;
  fecharTodas_ = true;
  (void)!write(acordar_[1], "x", 1);
}

void ReleTcp::Rodar() {
  std::vector<Par> pares;
  auto fechar = [](Par& par) {
    close(par.cliente);
    if (par.servidor >= 0) close(par.servidor);
    par.cliente = -1;
  };
  std::vector<char> buffer(1 << 16);
  while (!fim_) {
    if (fecharTodas_.exchange(false))
      for (Par& par : pares) fechar(par);
    std::erase_if(pares, [](const Par& p) { return p.cliente < 0; });
    std::vector<pollfd> fds{{escuta_, POLLIN, 0}, {acordar_[0], POLLIN, 0}};
    for (const Par& par : pares) {
      fds.push_back({par.cliente, POLLIN, 0});
      fds.push_back({par.servidor, POLLIN, 0});  // a negative descriptor is ignored by poll
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[1].revents) {
      char lixo[16];
      (void)!read(acordar_[0], lixo, sizeof lixo);
    }
    const size_t consultados = pares.size();  // a connection accepted now is polled from the next turn
    if (fds[0].revents & POLLIN) {
      const int cliente = accept(escuta_, nullptr, nullptr);
      if (cliente >= 0) {
        if (recusar_) {
          close(cliente);
        } else if (mudo_) {
          pares.push_back({cliente, -1});
        } else {
          const int servidor = Conectar(portaDestino_);
          if (servidor < 0)
            close(cliente);
          else
            pares.push_back({cliente, servidor});
        }
      }
    }
    for (size_t i = 0; i < consultados; ++i) {
      Par& par = pares[i];
      const pollfd& deCliente = fds[2 + 2 * i];
      const pollfd& deServidor = fds[3 + 2 * i];
      if (par.cliente < 0) continue;
      if (deCliente.revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = recv(par.cliente, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
          fechar(par);
          continue;
        }
        if (par.servidor < 0) continue;  // a mute server swallows everything
        const QByteArray dados(buffer.data(), static_cast<qsizetype>(n));
        bool cortar = false;
        {
          std::lock_guard<std::mutex> guarda(trava_);
          if (!trecho_.isEmpty() && dados.contains(trecho_)) {
            par.armado = true;
            trecho_.clear();
          }
          if (!trechoDoCorte_.isEmpty() && dados.contains(trechoDoCorte_)) {
            cortar = true;
            trechoDoCorte_.clear();
          }
        }
        if (cortar) {
          fechar(par);
          continue;
        }
        if (par.armado && TerminaEmCommit(dados)) {
          par.armado = false;
          par.esperaResposta = true;
        }
        if (!EnviarTudo(par.servidor, dados.constData(), n)) {
          fechar(par);
          continue;
        }
      }
      if (par.servidor >= 0 && (deServidor.revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = recv(par.servidor, buffer.data(), buffer.size(), 0);
        if (n <= 0 || par.esperaResposta) {
          if (par.esperaResposta) ++cortes_;
          fechar(par);
          continue;
        }
        if (!EnviarTudo(par.cliente, buffer.data(), n)) fechar(par);
      }
    }
  }
  for (Par& par : pares) fechar(par);
}
