// A private Firebird server on 127.0.0.1 for the tests, serving one database under the suite's
// path "C:\quilmora\dados\quilmora.bd", with SYSDBA's password of the suite.
#pragma once

#include <QString>

class ServidorFirebirdTeste {
 public:
  ServidorFirebirdTeste(const QString& pasta, const QString& banco);
  ~ServidorFirebirdTeste();

  void Iniciar();
  // Started with the wire unencrypted, so that a relay between it and the program can read the
  // client's operations.
  void IniciarSemCriptografia();
  // Started as that system user (the server's folder becomes the user's), with SYSDBA's password
  // `senhaSysdba` instead of the suite's, as a freshly installed server has.
  void IniciarComo(const QString& usuarioDoSistema, const QString& senhaSysdba);
  void Parar();
  // The server process killed outright (SIGKILL), stopped without a word (SIGSTOP), or let go on.
  void Matar();
  void Suspender();
  void Retomar();
  int porta() const { return porta_; }
  // The address as the site configuration gives it: host and port.
  QString endereco() const { return QStringLiteral("127.0.0.1/%1").arg(porta_); }

 private:
  void Sinalizar(int sinal);
  QString pasta_;
  QString banco_;
  int porta_;
  bool semCriptografia_ = false;
};
