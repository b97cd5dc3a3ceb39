// While the window's own thread waits on the server it cannot draw or answer: the wait cursor is set
// and sent to the display before the wait, and the question is asked by a small program of its own
// (tessaly-aviso, beside the executable), started from the watch's thread.
#include "espera_do_servidor.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <thread>

#include "data/conexao_sql.h"
#include "comum/mensagens.h"
#include "vigrunlog/VigrunLog.h"

extern char** environ;

namespace {

// The wait cursor lasts from the first call of an action until the window's loop runs again.
class CursorDeEspera : public QObject {
 public:
  using QObject::QObject;
  void Mostrar() {
    if (mostrado_ || !qGuiApp) return;
    mostrado_ = true;
    // The window is silent while it waits, and the user is asked after a while: no freeze.
    VigrunLog_MainThreadWaitsOnPurpose(true);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The window's loop will not run before the server answers: the cursor goes out now.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && QGuiApplication::platformName() == QLatin1String("xcb") && x11->connection()) xcb_flush(x11->connection());
    QTimer::singleShot(0, this, [this] {
      QGuiApplication::restoreOverrideCursor();
      VigrunLog_MainThreadWaitsOnPurpose(false);
      mostrado_ = false;
    });
  }

 private:
  bool mostrado_ = false;
};

// How long a wait goes on, after the question would have been asked, when the question's program is missing.
constexpr int kSegundosSemAviso = 30;

// Runs tessaly-aviso and waits for its answer while the call waits; true when the user gives up.
bool PerguntarAoUsuario(const QString& programa, const std::function<bool()>& aindaEsperando) {
  const QByteArray caminho = programa.toLocal8Bit();
  char* argumentos[] = {const_cast<char*>(caminho.constData()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, caminho.constData(), nullptr, nullptr, argumentos, environ) != 0) {
    // Without the question the clerk could not stop the wait: it ends by itself, and the program
    // then tells that the operation was cancelled.
    RegistrarNoErroPadrao(QStringLiteral("O servidor de banco de dados não responde; %1 não pôde ser iniciado: a operação "
                                         "será cancelada se o servidor não responder em %2 segundos.")
                              .arg(programa)
                              .arg(kSegundosSemAviso));
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(kSegundosSemAviso);
    while (std::chrono::steady_clock::now() < limite) {
      if (!aindaEsperando()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  for (;;) {
    int situacao = 0;
    if (waitpid(pid, &situacao, WNOHANG) == pid) return WIFEXITED(situacao) && WEXITSTATUS(situacao) == 1;
    if (!aindaEsperando()) {
      kill(pid, SIGTERM);
      waitpid(pid, &situacao, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

void InstalarEsperaDoServidor(ConexaoSQL& conexao) {
  auto* cursor = new CursorDeEspera(QCoreApplication::instance());
  conexao.Vigia().AoComecarEspera = [cursor = QPointer<CursorDeEspera>(cursor)] {
    if (cursor) cursor->Mostrar();
  };
  const QString aviso = QCoreApplication::applicationDirPath() + QStringLiteral("/tessaly-aviso");
  conexao.Vigia().PerguntarSeDesiste = [aviso](const std::function<bool()>& aindaEsperando) {
    return PerguntarAoUsuario(aviso, aindaEsperando);
  };
}
