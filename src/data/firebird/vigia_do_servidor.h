// Watches the calls that wait on the server: the screen is told when a wait begins (to show that it
// is busy), and a call the server has not answered for a while is offered to the user to give up;
// giving up closes the connection under the call, which then fails as a lost connection.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Firebird {
class IAttachment;
class IMaster;
}  // namespace Firebird

class VigiaDoServidor {
 public:
  // How long a call may wait before the user is asked.
  static constexpr std::chrono::seconds kPaciencia{5};

  VigiaDoServidor() = default;
  ~VigiaDoServidor();
  VigiaDoServidor(const VigiaDoServidor&) = delete;
  VigiaDoServidor& operator=(const VigiaDoServidor&) = delete;

  // Run on the calling thread when a call begins while none runs.
  std::function<void()> AoComecarEspera;
  // Run on the watch's own thread once a call has waited kPaciencia: true gives the call up.
  // `aindaEsperando` turns false as soon as the call ends, and the question must then go away.
  std::function<bool(const std::function<bool()>& aindaEsperando)> PerguntarSeDesiste;

  // A call on the attachment begins or ends (nested calls count once).
  void Comecar(Firebird::IMaster* master, Firebird::IAttachment* anexo);
  void Terminar();
  // The running call was given up by the user; cleared when the next call begins.
  bool Desistiu() const;

 private:
  void Vigiar();

  mutable std::mutex trava_;
  std::condition_variable mudou_;
  std::thread fio_;
  bool encerrar_ = false;
  int profundidade_ = 0;
  unsigned long chamada_ = 0;  // which call runs, so that an answer never gives up the next one
  Firebird::IMaster* master_ = nullptr;
  Firebird::IAttachment* anexo_ = nullptr;
  bool desistiu_ = false;
};

// One call that waits on the server, for the time of its scope.
class EsperaNoServidor {
 public:
  EsperaNoServidor(VigiaDoServidor* vigia, Firebird::IMaster* master, Firebird::IAttachment* anexo);
  ~EsperaNoServidor();
  EsperaNoServidor(const EsperaNoServidor&) = delete;
  EsperaNoServidor& operator=(const EsperaNoServidor&) = delete;

 private:
  VigiaDoServidor* vigia_;
};
