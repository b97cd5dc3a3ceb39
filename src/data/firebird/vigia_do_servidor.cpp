// The watch thread sleeps until a call runs longer than the patience allows; it never touches the
// program's data, only the attachment's cancel, which the client library allows from any thread.
#include "vigia_do_servidor.h"

#include <firebird/Interface.h>

VigiaDoServidor::~VigiaDoServidor() {
  {
    std::lock_guard<std::mutex> trava(trava_);
    encerrar_ = true;
  }
  mudou_.notify_all();
  if (fio_.joinable()) fio_.join();
}

void VigiaDoServidor::Comecar(Firebird::IMaster* master, Firebird::IAttachment* anexo) {
  bool primeira = false;
  {
    std::lock_guard<std::mutex> trava(trava_);
    if (profundidade_++ == 0) {
      primeira = true;
      ++chamada_;
      master_ = master;
      anexo_ = anexo;
      desistiu_ = false;
      if (!fio_.joinable()) fio_ = std::thread(&VigiaDoServidor::Vigiar, this);
    }
  }
  if (!primeira) return;
  mudou_.notify_all();
  if (AoComecarEspera) AoComecarEspera();
}

void VigiaDoServidor::Terminar() {
  {
    std::lock_guard<std::mutex> trava(trava_);
    if (profundidade_ > 0 && --profundidade_ == 0) anexo_ = nullptr;
  }
  mudou_.notify_all();
}

bool VigiaDoServidor::Desistiu() const {
  std::lock_guard<std::mutex> trava(trava_);
  return desistiu_;
}

void VigiaDoServidor::Vigiar() {
  std::unique_lock<std::mutex> trava(trava_);
  for (;;) {
    mudou_.wait(trava, [this] { return encerrar_ || profundidade_ > 0; });
    if (encerrar_) return;
    const unsigned long vigiada = chamada_;
    const auto limite = std::chrono::steady_clock::now() + kPaciencia;
    const auto terminou = [this, vigiada] { return encerrar_ || profundidade_ == 0 || chamada_ != vigiada; };
    if (mudou_.wait_until(trava, limite, terminou)) continue;
    if (!PerguntarSeDesiste) {
      mudou_.wait(trava, terminou);
      continue;
    }
    // The question runs without the lock: the call may end meanwhile, and then it goes away.
    trava.unlock();
    const bool desiste = PerguntarSeDesiste([this, terminou] {
      std::lock_guard<std::mutex> guarda(trava_);
      return !terminou();
    });
    trava.lock();
    if (!desiste) continue;
    if (terminou()) continue;
    desistiu_ = true;
    // A connection being made has no attachment yet: its caller sees the flag and stops waiting.
    if (!anexo_) continue;
    Firebird::IStatus* status = master_->getStatus();
    Firebird::CheckStatusWrapper verificado(status);
    anexo_->cancelOperation(&verificado, fb_cancel_abort);
    status->dispose();
  }
}

EsperaNoServidor::EsperaNoServidor(VigiaDoServidor* vigia, Firebird::IMaster* master, Firebird::IAttachment* anexo)
    : vigia_(vigia) {
  if (vigia_) vigia_->Comecar(master, anexo);
}

EsperaNoServidor::~EsperaNoServidor() {
  if (vigia_) vigia_->Terminar();
}
