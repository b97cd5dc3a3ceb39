// The journal of pending product changes: written with owner-only rights, replaced atomically.
#include "diario_de_pendentes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <thread>

#include "comum/caminhos_locais.h"
#include "data/conjuntos/client_dataset.h"
#include "data/firebird/vigia_do_servidor.h"
#include "comum/mensagens.h"

namespace {

// How long, after the usual question would have been asked, a closing program waits on a silent server.
constexpr int kSegundosDeEsperaAoEncerrar = 5;

// Writes caminho + ".novo" and renames it over caminho, so a reader finds either the previous file
// or the whole new one, never a partial one. On any failure to open, write, sync or rename, the
// temporary is unlinked and false is returned.
bool EscreverSoParaODono(const QString& caminho, const QByteArray& conteudo) {
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  const QByteArray temporario = QFile::encodeName(caminho + QStringLiteral(".novo"));
  const int fd = ::open(temporario.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode given to open applies only when the file is created and is reduced by the umask; a
  // ".novo" left by an earlier run keeps its old mode, so it is set to 0600 again here.
  fchmod(fd, 0600);
  qsizetype escritos = 0;
  while (escritos < conteudo.size()) {
    const ssize_t n = ::write(fd, conteudo.constData() + escritos, static_cast<size_t>(conteudo.size() - escritos));
    // A short write goes on from where it stopped; a zero or failed write ends the loop, and the
    // short count then fails the check below.
    if (n <= 0) break;
    escritos += n;
  }
  // The data is synced before the rename, so the name never points at contents that are not yet on
  // disk.
  const bool completo = escritos == conteudo.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (completo && ::rename(temporario.constData(), QFile::encodeName(caminho).constData()) == 0) return true;
  ::unlink(temporario.constData());
  return false;
}

}  // namespace

QString ArquivoDoDiarioDePendentes() { return PastaQuilmora() + QStringLiteral("/tessaly-alteracoes-pendentes.dat"); }

// A closed dataset or one without changes returns 0 at once, and any journal file is left as it
// is.
int GuardarPendentesAoEncerrar(TClientDataSet& dataset, VigiaDoServidor& vigia) {
  if (!dataset.Active() || dataset.ChangeCount() == 0) return 0;
  // No one answers questions now: a silent server is given up after a bounded wait, and refused
  // rows are told on standard error and kept with the others.
  const auto pergunta = vigia.PerguntarSeDesiste;
  // Both hooks are kept here and put back after ApplyUpdates, so the window's question and refusal
  // handling are back for anything that runs after this.
  const auto recusa = dataset.AoRecusarLinhas;
  // Polls every 50 ms for at most kSegundosDeEsperaAoEncerrar seconds: false once the server has
  // answered, true (give up) when the 5 seconds have passed.
  vigia.PerguntarSeDesiste = [](const std::function<bool()>& aindaEsperando) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(kSegundosDeEsperaAoEncerrar);
    while (std::chrono::steady_clock::now() < limite) {
      if (!aindaEsperando()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  };
  // Refused rows are only logged; they remain in the change count and so go into the journal with
  // the rest.
  dataset.AoRecusarLinhas = [](TClientDataSet&, const std::vector<LinhaRecusada>& recusadas) {
    for (const LinhaRecusada& r : recusadas)
      RegistrarNoErroPadrao(QStringLiteral("O servidor recusou a alteração de %1: %2").arg(r.registro, r.motivo));
  };
  QString motivo;
  try {
    dataset.ApplyUpdates(-1);
  } catch (const std::exception& falha) {
    // Only the first line of the message is kept for the log's parenthesis; "timeout\r\ndetail"
    // gives "timeout".
    motivo = QString::fromUtf8(falha.what()).section(QStringLiteral("\r\n"), 0, 0);
  }
  vigia.PerguntarSeDesiste = pergunta;
  dataset.AoRecusarLinhas = recusa;
  // Counted after the attempt, so what the server took is no longer pending; at zero, an older
  // journal is removed because nothing is left to resume.
  const int pendentes = dataset.ChangeCount();
  const QString arquivo = ArquivoDoDiarioDePendentes();
  if (pendentes == 0) {
    QFile::remove(arquivo);
    return 0;
  }
  if (EscreverSoParaODono(arquivo, dataset.AlteracoesPendentes()))
    RegistrarNoErroPadrao(QStringLiteral("O programa foi encerrado com %1 alteração(ões) de produtos que o servidor não "
                                         "recebeu%2; elas foram guardadas em %3 e serão gravadas quando o programa for "
                                         "iniciado de novo neste computador.")
                              .arg(pendentes)
                              .arg(motivo.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(motivo))
                              .arg(arquivo));
  else
    RegistrarNoErroPadrao(QStringLiteral("O programa foi encerrado com %1 alteração(ões) de produtos que o servidor não "
                                         "recebeu, e elas não puderam ser guardadas em %2: foram perdidas.")
                              .arg(pendentes)
                              .arg(arquivo));
  // The count is returned even when the journal could not be written and the changes were lost.
  return pendentes;
}

// A missing file means nothing to resume. A file that cannot be read or put back is reported and
// left in place for the next start.
void RetomarDiarioDePendentes(TClientDataSet& dataset, bool datasetDeTodosOsProdutos) {
  const QString arquivo = ArquivoDoDiarioDePendentes();
  QFile entrada(arquivo);
  if (!entrada.exists()) return;
  if (!entrada.open(QIODevice::ReadOnly)) {
    RegistrarNoErroPadrao(QStringLiteral("As alterações pendentes guardadas em %1 não puderam ser lidas: %2")
                              .arg(arquivo, entrada.errorString()));
    return;
  }
  const QByteArray registro = entrada.readAll();
  entrada.close();
  try {
    dataset.RetomarAlteracoes(registro);
  } catch (const std::exception& falha) {
    RegistrarNoErroPadrao(QStringLiteral("As alterações pendentes guardadas em %1 não foram aplicadas: %2")
                              .arg(arquivo, QString::fromUtf8(falha.what())));
    return;
  }
  RegistrarNoErroPadrao(QStringLiteral("%1 alteração(ões) de produtos guardada(s) em %2 ao encerrar o programa "
                                       "foi(ram) retomada(s).")
                            .arg(dataset.ChangeCount())
                            .arg(arquivo));
  // A failed write is only logged. The file is then removed if every change reached the server, or
  // if this dataset holds every product, whose log keeps the changes; otherwise it stays for the
  // next start.
  try {
    dataset.ApplyUpdates(-1);
  } catch (const std::exception& falha) {
    RegistrarNoErroPadrao(QString::fromUtf8(falha.what()));
  }
  // Once in the log of a dataset of every product, the changes are kept like any other pending one.
  if (dataset.ChangeCount() == 0 || datasetDeTodosOsProdutos) QFile::remove(arquivo);
}
