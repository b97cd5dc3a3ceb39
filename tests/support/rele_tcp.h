// A loopback TCP relay between the program and the private Firebird server that can lose the
// server's answer to a commit, cut a connection at a statement, refuse connections, or accept them
// and never answer.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

class ReleTcp {
 public:
  // Relays 127.0.0.1:porta() to 127.0.0.1:portaDestino. The server must speak without wire
  // encryption, so that the client's operation codes can be read.
  explicit ReleTcp(int portaDestino);
  ~ReleTcp();
  ReleTcp(const ReleTcp&) = delete;
  ReleTcp& operator=(const ReleTcp&) = delete;

  int porta() const { return porta_; }
  QString endereco() const { return QStringLiteral("127.0.0.1/%1").arg(porta_); }

  // On the first connection that sends a statement holding `trecho`, the commit that follows is
  // forwarded, the server's answer to it is read and thrown away, and both sides are closed.
  void CortarNoCommitApos(const QByteArray& trecho);
  // On the first connection that sends a statement holding `trecho`, the statement is not
  // forwarded and both sides are closed: the connection is lost in the middle of a reading.
  void CortarAoEnviar(const QByteArray& trecho);
  // How many answers to a commit were lost so far.
  int Cortes() const { return cortes_; }
  // New connections are closed at once.
  void Recusar(bool recusar) { recusar_ = recusar; }
  // Every open connection is closed, and new ones are accepted and never answered.
  void Emudecer();
  // Accepted connections are relayed again.
  void Falar() { mudo_ = false; }

 private:
  void Rodar();

  int porta_ = 0;
  int portaDestino_;
  int escuta_ = -1;
  int acordar_[2] = {-1, -1};  // a pipe that wakes the loop for commands and for the end
  std::atomic<bool> fim_{false};
  std::atomic<bool> recusar_{false};
  std::atomic<bool> mudo_{false};
  std::atomic<bool> fecharTodas_{false};
  std::atomic<int> cortes_{0};
  std::mutex trava_;
  QByteArray trecho_;
  QByteArray trechoDoCorte_;
  std::thread fio_;
};
