// The failure of the database layer: a connection, statement or row the server or client refused.
#pragma once

#include <vector>

#include "comum/erros.h"

class EDatabaseError : public ErroAplicacao {
 public:
  explicit EDatabaseError(const QString& mensagem, int codigoSql = 0, std::vector<long> codigosFirebird = {})
      : ErroAplicacao(mensagem), codigoSql_(codigoSql), codigosFirebird_(std::move(codigosFirebird)) {}
  int codigoSql() const { return codigoSql_; }
  // The first code of the server's status, 0 when the failure is the program's own.
  long codigoFirebird() const { return codigosFirebird_.empty() ? 0 : codigosFirebird_.front(); }
  const std::vector<long>& codigosFirebird() const { return codigosFirebird_; }
  // Whether the server's status names that code anywhere.
  bool Tem(long codigo) const;
  // The server refused a row whose key (primary or unique) another row holds already.
  bool ChaveDuplicada() const;

 private:
  int codigoSql_;
  std::vector<long> codigosFirebird_;
};

// The connection to the server is gone (the server stopped, the network failed, or the wait for it
// was given up): nothing of the running operation reached the server. The connection is opened
// again by its next use.
class EConexaoPerdida : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};
