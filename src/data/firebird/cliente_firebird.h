// Firebird's client library loaded at run time, and its failures turned into EDatabaseError.
#pragma once

#include <firebird/Interface.h>

#include <QString>
#include <vector>

class ClienteFirebird {
 public:
  // The client library at that path, loaded once per path and kept for the whole run; the empty
  // path lets the system's library search find libfbclient.so.2. Raises EDatabaseError when the
  // library cannot be loaded.
  static ClienteFirebird& Biblioteca(const QString& caminho);

  Firebird::IMaster* master() const { return master_; }
  Firebird::IUtil* util() const { return util_; }
  Firebird::IProvider* provedor() const { return provedor_; }
  const QString& caminho() const { return caminho_; }

  // The server's or client's message of a failure, as one EDatabaseError.
  [[noreturn]] void LancarErro(const Firebird::FbException& falha) const;

  ClienteFirebird(const ClienteFirebird&) = delete;
  ClienteFirebird& operator=(const ClienteFirebird&) = delete;

 private:
  ClienteFirebird(const QString& caminho, Firebird::IMaster* master);

  QString caminho_;
  Firebird::IMaster* master_;
  Firebird::IUtil* util_;
  Firebird::IProvider* provedor_;
};

// The server's codes in a failure's status, in order.
std::vector<long> CodigosDaFalha(const Firebird::FbException& falha);
// Whether the codes say that an established connection is gone.
bool EhPerdaDeConexao(const std::vector<long>& codigos);
// Whether the codes say that no connection could be made: no answer, a refusal, no route.
bool EhServidorInalcancavel(const std::vector<long>& codigos);
// The client library's English lines about the network, each followed by its Portuguese meaning.
QString TraduzirLinhasDaRede(const QString& texto);

// A status wrapper that throws Firebird::FbException, as the object interface expects.
class StatusFirebird {
 public:
  explicit StatusFirebird(const ClienteFirebird& cliente)
      : status_(cliente.master()->getStatus()), wrapper_(status_) {}
  ~StatusFirebird() { status_->dispose(); }
  Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }  // NOLINT: reads as &status

 private:
  Firebird::IStatus* status_;
  Firebird::ThrowStatusWrapper wrapper_;
};
