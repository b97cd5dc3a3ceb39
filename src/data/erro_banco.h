// The failure of the database layer: a connection, statement or row the server or client refused.
#pragma once

#include "shell/erros.h"

class EDatabaseError : public ErroAplicacao {
 public:
  explicit EDatabaseError(const QString& mensagem, int codigoSql = 0, long codigoFirebird = 0)
      : ErroAplicacao(mensagem), codigoSql_(codigoSql), codigoFirebird_(codigoFirebird) {}
  int codigoSql() const { return codigoSql_; }
  long codigoFirebird() const { return codigoFirebird_; }

 private:
  int codigoSql_;
  long codigoFirebird_;
};
