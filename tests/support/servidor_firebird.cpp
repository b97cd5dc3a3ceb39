// Starting and stopping the private server through the project's script.
#include "servidor_firebird.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <signal.h>

namespace {

// A port the kernel reports free right now.
int PortaLivre() {
  // Binding to port 0 on loopback lets the kernel pick a port. The socket is closed at once, so
  // another process could take the port before the server binds it.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
  socklen_t tamanho = sizeof endereco;
  getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
  close(s);
  return ntohs(endereco.sin_port);
}

// `SENHA_SYSDBA` and `FIO_SEM_CRIPTOGRAFIA` are added only when asked for. Output is merged, and a
// non-zero exit prints it in the failure. A run longer than 60 seconds fails the wait.
void RodarScript(const QStringList& argumentos, const QString& senhaSysdba = {}, bool semCriptografia = false) {
  QProcess processo;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  if (!senhaSysdba.isEmpty()) ambiente.insert(QStringLiteral("SENHA_SYSDBA"), senhaSysdba);
  if (semCriptografia) ambiente.insert(QStringLiteral("FIO_SEM_CRIPTOGRAFIA"), QStringLiteral("1"));
  processo.setProcessEnvironment(ambiente);
  processo.setProcessChannelMode(QProcess::MergedChannels);
  processo.start(QStringLiteral("bash"), QStringList{QStringLiteral(TESSALY_RAIZ "/scripts/servidor-firebird-teste.sh")} + argumentos);
  ASSERT_TRUE(processo.waitForFinished(60000));
  ASSERT_EQ(processo.exitCode(), 0) << processo.readAll().toStdString();
}

}  // namespace

// The port is picked at construction, so `porta()` and `endereco()` are known before `Iniciar`.
ServidorFirebirdTeste::ServidorFirebirdTeste(const QString& pasta, const QString& banco)
    : pasta_(pasta), banco_(banco), porta_(PortaLivre()) {}

// The stop script runs even when the server was never started.
ServidorFirebirdTeste::~ServidorFirebirdTeste() { Parar(); }

void ServidorFirebirdTeste::Iniciar() {
  RodarScript({QStringLiteral("iniciar"), pasta_, QString::number(porta_), banco_}, {}, semCriptografia_);
}

// The flag stays set, so later `Iniciar` calls also start unencrypted.
void ServidorFirebirdTeste::IniciarSemCriptografia() {
  semCriptografia_ = true;
  Iniciar();
}

// No encryption flag is passed here, so this start is encrypted even after
// `IniciarSemCriptografia`.
void ServidorFirebirdTeste::IniciarComo(const QString& usuarioDoSistema, const QString& senhaSysdba) {
  RodarScript({QStringLiteral("iniciar"), pasta_, QString::number(porta_), banco_, usuarioDoSistema}, senhaSysdba);
}

void ServidorFirebirdTeste::Parar() { RodarScript({QStringLiteral("parar"), pasta_}); }

void ServidorFirebirdTeste::Sinalizar(int sinal) {
  QFile arquivo(pasta_ + QStringLiteral("/servidor.pid"));
  // The process id is read from servidor.pid in the server's folder. Empty or non-numeric content
  // gives 0 and fails the next check.
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  const pid_t pid = arquivo.readAll().trimmed().toInt();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, sinal), 0);
  // Only SIGKILL is waited on. That wait polls up to 500 times at 10 ms, about five seconds.
  if (sinal != SIGKILL) return;
  // Gone once it is no longer running: an orphan may stay a zombie until someone reaps it.
  for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) {
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    // In /proc stat the state follows the command name in parentheses. "Z" marks a zombie, which
    // `kill(pid, 0)` still finds, so it also ends the wait.
    if (estado.open(QIODevice::ReadOnly) && estado.readAll().contains(") Z ")) break;
    usleep(10000);
  }
}

void ServidorFirebirdTeste::Matar() { Sinalizar(SIGKILL); }
void ServidorFirebirdTeste::Suspender() { Sinalizar(SIGSTOP); }
void ServidorFirebirdTeste::Retomar() { Sinalizar(SIGCONT); }
