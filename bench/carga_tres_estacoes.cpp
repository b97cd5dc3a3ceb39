// A load run: three workstations (three processes, each the real main window with its product
// rules) insert, change and delete products on a private server behind a relay, while the server is
// killed, stopped, restarted, made to lose the answers of commits and to fall silent; at the end the
// rows are read back against what each clerk was told she saved.
//   carga_tres_estacoes [OPERATIONS]      the coordinator (OPERATIONS shared by the three)
//   carga_tres_estacoes estacao N OPS SEED FOLDER   one workstation, started by the coordinator
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "carga_estacao.h"
#include "comum/caminhos_locais.h"
#include "data/conexao_sql.h"
#include "support/arquivos.h"
#include "support/consulta.h"
#include "support/rele_tcp.h"
#include "support/servidor_firebird.h"

namespace {

// Appended to the relay's address for the workstations and to the server's own address for the
// final read, so both reach the same database file.
const QString kCaminhoDaSuite = QStringLiteral(":C:\\quilmora\\dados\\quilmora.bd");
// Also the number of fechando-N files the coordinator waits for.
constexpr int kEstacoes = 3;

// One counter per kind of fault injected, printed at the end; Total is their sum.
struct Falhas {
  int respostasPerdidas = 0, mortes = 0, ausencias = 0, paradas = 0, silencios = 0;
  int Total() const { return respostasPerdidas + mortes + ausencias + paradas + silencios; }
};

// The server and the relay in front of it, failed on demand; the server is always back on return.
class Sabotador {
 public:
  Sabotador(ServidorFirebirdTeste& servidor, ReleTcp& rele) : servidor_(servidor), rele_(rele) {}

  // Draws one of five faults with sorte() % 5; every branch either leaves the server running or
  // starts it again before returning.
  void Uma(std::mt19937& sorte) {
    // Beginnings of statements, given to the relay's CortarNoCommitApos; the cut is counted at
    // once, while the relay's own count (Cortes) is printed beside it.
    static const char* const trechos[] = {"insert into COMPONEN", "update COMPONEN", "delete from COMPONEN",
                                          "INSERT INTO ESTLOTE"};
    switch (sorte() % 5) {
      case 0:
        // The choice of statement comes from the same generator, so a seed gives the same sequence
        // of choices.
        rele_.CortarNoCommitApos(trechos[sorte() % 4]);
        ++falhas.respostasPerdidas;
        break;
      case 1:
        servidor_.Matar();
        servidor_.Iniciar();
        ++falhas.mortes;
        break;
      case 2:  // down for a while: the workstations meet no server at all
        servidor_.Matar();
        // Down for 1,500 to 3,999 ms (1500 + a value below 2500).
        QThread::msleep(1500 + sorte() % 2500);
        servidor_.Iniciar();
        ++falhas.ausencias;
        break;
      case 3:
        servidor_.Parar();
        servidor_.Iniciar();
        ++falhas.paradas;
        break;
      default:  // connections accepted and never answered, past the wait's question
        rele_.Emudecer();
        // Six seconds of silence before the relay answers again.
        QThread::msleep(6000);
        rele_.Falar();
        ++falhas.silencios;
        break;
    }
  }

  // Public, so main can print the counts after the run.
  Falhas falhas;

 private:
  ServidorFirebirdTeste& servidor_;
  ReleTcp& rele_;
};

// True only once each workstation has written its fechando-N file; one missing is enough for
// false.
bool TodasFechando(const QString& pasta) {
  for (int i = 1; i <= kEstacoes; ++i)
    if (!QFile::exists(pasta + QStringLiteral("/fechando-%1").arg(i))) return false;
  return true;
}

// One row read back from the server: its code, maximum, stock, and the count and balance sum of
// its lots.
struct Produto {
  QString codigo;
  int maximo = 0;
  double estoque = 0, somaLotes = 0;
  int lotes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // The workstation mode is chosen before any application object exists, because RodarEstacao
  // makes its own.
  if (argc == 6 && QByteArray(argv[1]) == "estacao")
    return RodarEstacao(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]), static_cast<unsigned>(std::atol(argv[4])),
                        QString::fromLocal8Bit(argv[5]));
  QCoreApplication aplicacao(argc, argv);
  // Split evenly between the three: 300 gives 100 each; 301 also gives 100 each, and 300 is what
  // gets printed.
  const int operacoes = argc > 1 ? std::atoi(argv[1]) : 300;
  QTemporaryDir pasta;
  // CARGA_MANTER=1 keeps the run's folder: each workstation's diary, dialogs and report.
  if (qEnvironmentVariableIsSet("CARGA_MANTER")) {
    pasta.setAutoRemove(false);
    std::printf("folder %s\n", qPrintable(pasta.path()));
  }
  const QString banco = pasta.filePath(QStringLiteral("quilmora.fdb"));
  CriarBase(QStringLiteral("quilmora"), banco, {QStringLiteral("--demo")});
  ServidorFirebirdTeste servidor(pasta.filePath(QStringLiteral("servidor")), banco);
  servidor.IniciarSemCriptografia();
  // The workstations reach the server only through the relay, which is what lets it cut commit
  // answers or fall silent.
  ReleTcp rele(servidor.porta());
  EscreverArquivo(PastaDoExecutavel() + QStringLiteral("QUILMORA.INI"),
                  LinhaIni(QStringLiteral("COR DE FUNDO DAS TELAS"), QStringLiteral("12632256")));

  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("QUILMORA_ROOT"), pasta.path());
  // QUILMORA_DB points at the relay, not at the server.
  ambiente.insert(QStringLiteral("QUILMORA_DB"), rele.endereco() + kCaminhoDaSuite);
  ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  std::vector<std::unique_ptr<QProcess>> estacoes;
  for (int i = 1; i <= kEstacoes; ++i) {
    auto estacao = std::make_unique<QProcess>();
    estacao->setProcessEnvironment(ambiente);
    estacao->setStandardOutputFile(pasta.filePath(QStringLiteral("saida-%1.txt").arg(i)));
    // A workstation's diary goes to its standard error, so it ends up in erros-N.txt.
    estacao->setStandardErrorFile(pasta.filePath(QStringLiteral("erros-%1.txt").arg(i)));
    // The same executable, started in workstation mode; seed 20261213 + i gives each workstation
    // its own reproducible draws.
    estacao->start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("estacao"), QString::number(i), QString::number(operacoes / kEstacoes),
                    QString::number(20261213 + i), pasta.path()});
    estacoes.push_back(std::move(estacao));
  }

  std::mt19937 sorte(20261213);
  Sabotador sabotador(servidor, rele);
  QThread::msleep(4000);  // the windows sign in first
  while (!TodasFechando(pasta.path())) {
    bool viva = false;
    for (auto& e : estacoes) viva |= e->state() != QProcess::NotRunning;
    // Stops injecting faults when no workstation is still running, so that workstations which died
    // cannot keep the loop going forever.
    if (!viva) break;
    sabotador.Uma(sorte);
    QThread::msleep(3000 + sorte() % 3000);  // the clerks work between faults too
  }
  rele.CortarNoCommitApos({});
  // The workstations wait up to 600 × 100 ms for this file before their closing writes, so these
  // meet a server with no more faults.
  QFile(pasta.filePath(QStringLiteral("servidor-estavel"))).open(QIODevice::WriteOnly);
  int caidas = 0;
  for (auto& e : estacoes) {
    e->waitForFinished(10 * 60 * 1000);
    // Counts a workstation that crashed or returned anything but 0.
    caidas += e->exitStatus() != QProcess::NormalExit || e->exitCode() != 0;
  }

  // Reads straight from the server, past the relay.
  ConexaoSQL leitura(QStringLiteral("Leitura"), servidor.endereco() + kCaminhoDaSuite, QStringLiteral("WIN1252"));
  std::multimap<QString, Produto> noServidor;
  // Takes the products named after a workstation, plus rows with no description or an empty one,
  // such as a row left blank by an insert that failed.
  for (const QString& linha : LinhasDaConsulta(
           leitura, QStringLiteral("select c.COMPONENTE, c.CODIGO, c.ESTOQUEMAXIMO, c.QDEESTOQUE, "
                                   "(select count(*) from ESTLOTE l where l.CODIGO = c.CODIGO), "
                                   "(select coalesce(sum(l.SALDOCORRENTE), 0) from ESTLOTE l where l.CODIGO = c.CODIGO) "
                                   "from COMPONEN c where c.COMPONENTE starting with 'Estacao' or c.COMPONENTE is null "
                                   "or c.COMPONENTE = ''"))) {
    const QStringList c = linha.split(QLatin1Char('|'));
    // The multimap keeps every row of a description, so duplicates can be counted; c[5] comes
    // before c[4] to follow Produto's field order.
    noServidor.emplace(c[0], Produto{c[1], c[2].toInt(), c[3].toDouble(), c[5].toDouble(), c[4].toInt()});
  }
  int esperadas = 0, pendentes = 0, perdidas = 0, erradas = 0, duplicadas = 0, sobrando = 0, semUmLote = 0, estoqueErrado = 0;
  QStringList contas, avisos;
  std::map<QString, int> todas;
  for (int i = 1; i <= kEstacoes; ++i) {
    const QStringList linhas = QString::fromUtf8(LerArquivo(pasta.filePath(QStringLiteral("estacao-%1.txt").arg(i))))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A workstation with no report file yields "(no report)" and no products.
    const QString contagem = linhas.value(0, QStringLiteral("(no report)"));
    contas << QStringLiteral("  workstation %1: %2").arg(i).arg(contagem);
    const QStringList palavras = contagem.split(QLatin1Char(' '));
    // Adds the number after each word: "pendentes 2 lotes-devidos 1" adds 3. If the word is
    // missing, indexOf returns -1, value(0) reads "#operacoes", and toInt gives 0.
    for (const char* chave : {"pendentes", "lotes-devidos"}) pendentes += palavras.value(palavras.indexOf(QLatin1String(chave)) + 1).toInt();
    for (const QString& linha : linhas.mid(1)) {
      const QString descricao = linha.section(QLatin1Char('|'), 0, 0);
      const int maximo = linha.section(QLatin1Char('|'), 1).toInt();
      ++esperadas;
      todas[descricao] = maximo;
      const auto [inicio, fim] = noServidor.equal_range(descricao);
      const auto quantas = std::distance(inicio, fim);
      if (quantas == 0) {
        ++perdidas;
        avisos << QStringLiteral("lost: ") + descricao;
        continue;
      }
      if (quantas > 1) {
        ++duplicadas;
        avisos << QStringLiteral("stored %1 times: %2").arg(quantas).arg(descricao);
      }
      // With duplicates, only the first row's maximum is compared.
      if (inicio->second.maximo != maximo) {
        ++erradas;
        avisos << QStringLiteral("%1 (%2): maximum %3, told %4").arg(descricao, inicio->second.codigo).arg(inicio->second.maximo).arg(maximo);
      }
    }
  }
  // Every row the server holds is checked here, duplicates included; rows no clerk was told of,
  // blank ones among them, are counted as left over.
  for (const auto& [descricao, p] : noServidor) {
    if (todas.count(descricao) == 0) {
      ++sobrando;
      avisos << QStringLiteral("left over: %1 '%2'").arg(p.codigo, descricao);
      continue;
    }
    if (p.lotes != 1) {
      ++semUmLote;
      avisos << QStringLiteral("%1 (%2): %3 lots").arg(descricao, p.codigo).arg(p.lotes);
    }
    // An exact comparison of the two doubles.
    if (p.estoque != p.somaLotes) {
      ++estoqueErrado;
      avisos << QStringLiteral("%1 (%2): stock %3, lots %4").arg(descricao, p.codigo).arg(p.estoque).arg(p.somaLotes);
    }
  }
  const Falhas& f = sabotador.falhas;
  std::printf("operations %d (%d workstation processes with the product rules), workstations that ended badly %d\n",
              operacoes / kEstacoes * kEstacoes, kEstacoes, caidas);
  std::printf("%s\n", qPrintable(contas.join(QLatin1Char('\n'))));
  std::printf("faults injected %d: lost commit answers %d (cut %d), server kills %d, server down for seconds %d, "
              "server stops %d, silent server %d\n",
              f.Total(), f.respostasPerdidas, rele.Cortes(), f.mortes, f.ausencias, f.paradas, f.silencios);
  std::printf("rows checked %zu (expected %d): lost %d, wrong value %d, duplicated %d, left over %d, "
              "without exactly one lot %d, stock not the sum of its lots %d, changes or lots still pending %d\n",
              noServidor.size(), esperadas, perdidas, erradas, duplicadas, sobrando, semUmLote, estoqueErrado, pendentes);
  for (const QString& aviso : avisos) std::printf("  %s\n", qPrintable(aviso));
  // The exit code is 0 only when every count of trouble is zero.
  return caidas + pendentes + perdidas + erradas + duplicadas + sobrando + semUmLote + estoqueErrado == 0 ? 0 : 1;
}
