// Driving the real program through the X server: every key and click goes through xdotool's XTEST
// input, as a keyboard and a mouse would, and the window manager moves the focus between windows.
#include "tela_real.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryFile>

#include "report/log_file.h"
#include <QThread>
#include <signal.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace {

// The caption is a regular expression for xdotool's --name, anchored only at its start so that the
// main window matches whatever follows the product name; the dialog caption below is anchored at
// both ends.
const QString kTituloPrincipal = QStringLiteral("^Cadastro de Produtos e Suprimentos de Uso Interno");
const QString kTituloDialogo = QStringLiteral("^MORVANE - Cadastro de Produtos de Revenda$");

// Runs a command and returns its standard output. A run longer than `limiteMs` is killed and still
// waited for. Standard error is not read. `codigo`, when given, is the exit code, or -1 when the
// process did not exit normally, which includes one killed here.
QString Rodar(const QString& programa, const QStringList& argumentos, const QProcessEnvironment& ambiente,
              int limiteMs, int* codigo = nullptr) {
  QProcess processo;
  processo.setProcessEnvironment(ambiente);
  processo.start(programa, argumentos);
  if (!processo.waitForFinished(limiteMs)) {
    processo.kill();
    processo.waitForFinished();
  }
  if (codigo) *codigo = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
  // Only the line end goes: a window's caption may begin with blanks.
  QString saida = QString::fromUtf8(processo.readAllStandardOutput());
  while (saida.endsWith(QLatin1Char('\n'))) saida.chop(1);
  return saida;
}

// The parent of a process, 0 when it cannot be read.
qint64 ProcessoPai(qint64 pid) {
  // /proc/<pid>/stat reads "pid (comm) state ppid ...". The cut after the last ')' plus two
  // characters skips ") ", so a name with blanks or parentheses cannot shift the fields. For "45
  // (a b) S 12 ...", the fields start at "S" and campos[1] is "12".
  QFile arquivo(QStringLiteral("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !arquivo.open(QIODevice::ReadOnly)) return 0;
  const QByteArray linha = arquivo.readAll();
  const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
  return campos.size() > 1 ? campos[1].toLongLong() : 0;
}

// User and system time the process has used, in clock ticks.
qint64 TempoDeCpu(qint64 pid) {
  // After the same cut, index 0 is the state (field 3 of stat), so utime (field 14) is campos[11]
  // and stime (field 15) is campos[12]. The result is -1 when the file cannot be read or is too
  // short.
  QFile arquivo(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!arquivo.open(QIODevice::ReadOnly)) return -1;
  const QByteArray linha = arquivo.readAll();
  const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
  return campos.size() > 12 ? campos[11].toLongLong() + campos[12].toLongLong() : -1;
}

}  // namespace

// The script prints the display name on standard output. A non-zero exit clears it, so an empty
// Tela() is the failure signal.
AreaDeTrabalho::AreaDeTrabalho(const QString& pasta) : pasta_(pasta) {
  int codigo = -1;
  tela_ = Rodar(QStringLiteral("bash"),
                {QStringLiteral(TESSALY_RAIZ "/scripts/area-de-trabalho-teste.sh"), QStringLiteral("iniciar"), pasta_},
                QProcessEnvironment::systemEnvironment(), 30000, &codigo);
  if (codigo != 0) tela_.clear();
}

// Stops the desktop that `iniciar` started for the same folder.
AreaDeTrabalho::~AreaDeTrabalho() {
  Rodar(QStringLiteral("bash"),
        {QStringLiteral(TESSALY_RAIZ "/scripts/area-de-trabalho-teste.sh"), QStringLiteral("parar"), pasta_},
        QProcessEnvironment::systemEnvironment(), 30000);
}

ProgramaNaTela::ProgramaNaTela(const QString& tela, const QString& pasta, const QString& pastaQuilmora)
    : tela_(tela), pasta_(pasta), pastaQuilmora_(pastaQuilmora) {
  // QFile::copy does not overwrite, so each old copy is removed first; otherwise a stale
  // executable would survive and the copy would fail.
  QDir().mkpath(pasta_);
  // The program and the helper it starts from beside itself.
  for (const auto& [origem, nome] : {std::pair{TESSALY_EXECUTAVEL, "tessaly"}, std::pair{TESSALY_AVISO, "tessaly-aviso"}}) {
    const QString destino = pasta_ + QLatin1Char('/') + QLatin1String(nome);
    QFile::remove(destino);
    EXPECT_TRUE(QFile::copy(QString::fromUtf8(origem), destino));
  }
}

ProgramaNaTela::~ProgramaNaTela() { Encerrar(); }

QStringList ProgramaNaTela::RelatoriosDeFalha() const {
  return TLogFile(pasta_ + QStringLiteral("/dados-usuario/VigrunLog/tessaly/tessaly.log")).Reports();
}

// Every xdotool call is aimed at this desktop's display, not at the one the test runner inherited.
QString ProgramaNaTela::Xdotool(const QStringList& argumentos, int limiteMs) {
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("DISPLAY"), tela_);
  return Rodar(QStringLiteral("xdotool"), argumentos, ambiente, limiteMs);
}

// Fails if the process does not start, the window never appears, or the program has exited by the
// time it is idle.
bool ProgramaNaTela::Iniciar(const QStringList& argumentos, const QProcessEnvironment& ambiente) {
  return Lancar(argumentos, ambiente) && EsperarJanela();
}

// The three variables are dropped from the inherited environment, so they reach the program only
// through `extra`. `extra` is inserted last, so it also overrides DISPLAY, LC_ALL and the folders
// set here.
bool ProgramaNaTela::Lancar(const QStringList& argumentos, const QProcessEnvironment& extra) {
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.remove(QStringLiteral("QUILMORA_DB"));
  ambiente.remove(QStringLiteral("TESSALY_DIALOGOS_AUTOMATICOS"));
  ambiente.remove(QStringLiteral("TESSALY_CAPTURA_TELA"));
  ambiente.insert(QStringLiteral("DISPLAY"), tela_);
  ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  ambiente.insert(QStringLiteral("QUILMORA_ROOT"), pastaQuilmora_);
  ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // "1,000" and "4.20" whatever the machine
  ambiente.insert(QStringLiteral("XDG_DATA_HOME"), pasta_ + QStringLiteral("/dados-usuario"));
  ambiente.insert(extra);
  // State of the previous run is reset: the read lines, the partial line, the window id, and the
  // log file. RelatoriosDeFalha then sees only this run's reports.
  linhas_.clear();
  lidas_ = 0;
  QFile::remove(pasta_ + QStringLiteral("/dados-usuario/VigrunLog/tessaly/tessaly.log"));
  restante_.clear();
  janela_.clear();
  processo_.setProcessEnvironment(ambiente);
  processo_.setWorkingDirectory(pasta_);
  processo_.start(pasta_ + QStringLiteral("/tessaly"), argumentos);
  return processo_.waitForStarted(10000);
}

// Polls every 50 ms, for up to 30 s and only while the process runs, for a visible window of this
// pid with the main caption. Only the first id found is kept.
bool ProgramaNaTela::EsperarJanela() {
  QElapsedTimer relogio;
  relogio.start();
  while (janela_.isEmpty() && relogio.elapsed() < 30000 && Rodando()) {
    // This run's window: the window of the previous run may not be gone from the server yet.
    janela_ = Xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                       QString::number(processo_.processId()), QStringLiteral("--name"), kTituloPrincipal})
                  .section(QLatin1Char('\n'), 0, 0);
    if (janela_.isEmpty()) QThread::msleep(50);
  }
  // The origin must be read before any Captura, which translates client coordinates through it.
  if (janela_.isEmpty()) return false;
  LerOrigem();
  Aguardar();
  return Rodando();
}

// xwininfo prints lines such as "Absolute upper-left X:  100". A line that does not match gives an
// empty capture and so 0.
void ProgramaNaTela::LerOrigem() {
  QProcessEnvironment x = QProcessEnvironment::systemEnvironment();
  x.insert(QStringLiteral("DISPLAY"), tela_);
  const QString info = Rodar(QStringLiteral("xwininfo"), {QStringLiteral("-id"), janela_}, x, 10000);
  const auto coordenada = [&info](const char* rotulo) {
    return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(rotulo))).match(info).captured(1).toInt();
  };
  origem_ = QPoint(coordenada("Absolute upper-left X"), coordenada("Absolute upper-left Y"));
}

// The origin is read again because Captura depends on where the window now is.
void ProgramaNaTela::Mover(QPoint ponto) {
  Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), janela_, QString::number(ponto.x()),
           QString::number(ponto.y())});
  LerOrigem();
  Aguardar();
}

void ProgramaNaTela::Ativar() {
  Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), janela_});
  Aguardar();
}

void ProgramaNaTela::Sinal(int sinal) { ::kill(static_cast<pid_t>(processo_.processId()), sinal); }

// Checking Rodando first keeps a finished process reported as ended; standard error is drained
// either way.
bool ProgramaNaTela::EsperarFim(int limiteMs) {
  // waitForFinished says false for a process that has already ended.
  const bool terminou = !Rodando() || processo_.waitForFinished(limiteMs);
  LerSaida();
  return terminou;
}

// Standard error is read after the kill, so Linhas() also holds the last lines the program wrote.
void ProgramaNaTela::Encerrar() {
  if (processo_.state() == QProcess::NotRunning) return;
  processo_.kill();
  processo_.waitForFinished(10000);
  LerSaida();
}

bool ProgramaNaTela::Rodando() const { return processo_.state() == QProcess::Running; }

// Only complete lines go to linhas_; a trailing partial line waits in restante_ for the next call.
// For example, "a\nb" adds "a" and leaves "b".
void ProgramaNaTela::LerSaida() {
  restante_ += QString::fromUtf8(processo_.readAllStandardError());
  qsizetype fim;
  while ((fim = restante_.indexOf(QLatin1Char('\n'))) >= 0) {
    linhas_ << restante_.left(fim);
    restante_.remove(0, fim + 1);
  }
}

// Idle: no processor time used over a short stretch, after the X server has had time to deliver.
void ProgramaNaTela::Aguardar() {
  QThread::msleep(60);
  QElapsedTimer relogio;
  relogio.start();
  qint64 antes = TempoDeCpu(processo_.processId());
  while (Rodando() && relogio.elapsed() < 20000) {
    processo_.waitForReadyRead(150);
    LerSaida();
    const qint64 agora = TempoDeCpu(processo_.processId());
    if (agora == antes) break;
    antes = agora;
  }
  LerSaida();
}

// With --window, the coordinates are relative to the window, which matches the client-relative
// positions callers use. Button 1 is the left button.
void ProgramaNaTela::Clicar(QPoint ponto) {
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela_, QString::number(ponto.x()),
           QString::number(ponto.y()), QStringLiteral("click"), QStringLiteral("1")});
  Aguardar();
}

void ProgramaNaTela::ClicarComDireito(QPoint ponto) {
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela_, QString::number(ponto.x()),
           QString::number(ponto.y()), QStringLiteral("click"), QStringLiteral("3")});
  Aguardar();
}

void ProgramaNaTela::Apontar(QPoint ponto) {
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela_, QString::number(ponto.x()),
           QString::number(ponto.y())});
  Aguardar();
}

// --clearmodifiers releases modifiers that are held down, so they do not combine with the keys
// sent.
void ProgramaNaTela::Tecla(const QString& teclas) {
  Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), teclas});
  Aguardar();
}

// The 60 s limit leaves room for long texts: 1000 characters at 30 ms is already 30 s of typing.
void ProgramaNaTela::Digitar(const QString& texto, int intervaloMs) {
  Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(intervaloMs), QStringLiteral("--"), texto},
          60000);
  Aguardar();
}

// One xdotool run chains the move, the click and the typing, so keys start arriving before the
// program has handled the click.
void ProgramaNaTela::ClicarEDigitar(QPoint ponto, const QString& texto, int intervaloMs) {
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela_, QString::number(ponto.x()),
           QString::number(ponto.y()), QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("type"),
           QStringLiteral("--delay"), QString::number(intervaloMs), QStringLiteral("--"), texto},
          60000);
  Aguardar();
}

// xdotool's "type" takes every argument after it as text, so each stretch is a run of its own,
// started by one shell right after the one before: the pause is at least the one asked for. A line
// break is the Return key (typed as text it would be a key the program does not know).
void ProgramaNaTela::ClicarEDigitar(QPoint ponto, const QList<Trecho>& trechos) {
  // The script runs as `bash -c script trechos window x y texts...`, where $0 is "trechos", $1 to
  // $3 are the window and the point, and each text line is a later positional argument. The text
  // is never spliced into the script itself.
  QString roteiro = QStringLiteral("xdotool mousemove --window \"$1\" \"$2\" \"$3\" click 1");
  QStringList argumentos = {QStringLiteral("-c"), QString(), QStringLiteral("trechos"), janela_, QString::number(ponto.x()),
                            QString::number(ponto.y())};
  for (const Trecho& trecho : trechos) {
    // Milliseconds become seconds with three decimals: 250 becomes "sleep 0.250".
    if (trecho.pausaAntesMs > 0) roteiro += QStringLiteral("; sleep %1").arg(trecho.pausaAntesMs / 1000.0, 0, 'f', 3);
    const QStringList linhas = trecho.texto.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < linhas.size(); ++i) {
      // A Return goes between lines even when the line is empty. "a\n\nb" types a, Return, Return,
      // b.
      if (i > 0) roteiro += QStringLiteral("; xdotool key Return");
      if (linhas[i].isEmpty()) continue;
      argumentos << linhas[i];
      // The argument index counts from $0 at list position 2. With the first text the list holds 7
      // entries, 7 - 3 = 4, and the script refers to it as ${4}.
      roteiro += QStringLiteral("; xdotool type --delay %1 -- \"${%2}\"").arg(trecho.intervaloMs).arg(argumentos.size() - 3);
    }
  }
  // The script is finished only after the loop, so it fills the slot kept empty at position 1.
  argumentos[1] = roteiro;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("DISPLAY"), tela_);
  Rodar(QStringLiteral("bash"), argumentos, ambiente, 60000);
  Aguardar();
}

// Both clicks are in one xdotool run, at the same client coordinates in each window. Each program
// is then waited on until it is idle.
void ProgramaNaTela::ClicarJuntoCom(ProgramaNaTela& outro, QPoint ponto) {
  const QString x = QString::number(ponto.x()), y = QString::number(ponto.y());
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela_, x, y, QStringLiteral("click"), QStringLiteral("1"),
           QStringLiteral("mousemove"), QStringLiteral("--window"), outro.janela_, x, y, QStringLiteral("click"),
           QStringLiteral("1")});
  Aguardar();
  outro.Aguardar();
}

// The temporary file is removed when this function returns. Rodar returns once the foreground
// xclip exits, after it has read the file.
void ProgramaNaTela::Colar(const QString& texto) {
  QTemporaryFile arquivo;
  ASSERT_TRUE(arquivo.open());
  arquivo.write(texto.toUtf8());
  arquivo.flush();
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("DISPLAY"), tela_);
  // xclip stays in the background and serves the clipboard until another program takes it.
  Rodar(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"), arquivo.fileName()},
        ambiente, 10000);
  Tecla(QStringLiteral("ctrl+v"));
}

// Only sets the selection; ClicarComMeio pastes it with button 2.
void ProgramaNaTela::SelecionarParaColar(const QString& texto) {
  QTemporaryFile arquivo;
  ASSERT_TRUE(arquivo.open());
  arquivo.write(texto.toUtf8());
  arquivo.flush();
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("DISPLAY"), tela_);
  Rodar(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i"), arquivo.fileName()},
        ambiente, 10000);
}

void ProgramaNaTela::ClicarComMeio(QPoint ponto) {
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela_, QString::number(ponto.x()),
           QString::number(ponto.y()), QStringLiteral("click"), QStringLiteral("2")});
  Aguardar();
}

// The layout applies to the whole display. It is set through this program's desktop, and the wait
// happens only if the program is running, since it may be called before Lancar.
void ProgramaNaTela::DefinirTeclado(const QStringList& argumentos) {
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("DISPLAY"), tela_);
  int codigo = -1;
  Rodar(QStringLiteral("setxkbmap"), argumentos, ambiente, 10000, &codigo);
  EXPECT_EQ(codigo, 0) << "setxkbmap " << argumentos.join(QLatin1Char(' ')).toStdString();
  if (Rodando()) Aguardar();
}

// Name, Return, password, Return, each followed by a wait for the program to go idle.
void ProgramaNaTela::Entrar(const QString& nome, const QString& senha) {
  Digitar(nome);
  Tecla(QStringLiteral("Return"));
  Digitar(senha);
  Tecla(QStringLiteral("Return"));
}

// The search covers every visible window with the exact dialog caption, without --pid. A window
// counts when its owner is this process or a process whose parent is this one.
QString ProgramaNaTela::JanelaDoDialogo() {
  const QStringList janelas =
      Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), kTituloDialogo})
          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const qint64 meu = processo_.processId();
  for (const QString& janela : janelas) {
    // When getwindowpid prints nothing, the owner reads as 0.
    const qint64 dono = Xdotool({QStringLiteral("getwindowpid"), janela}).toLongLong();
    if (dono == meu || ProcessoPai(dono) == meu) return janela;
  }
  return {};
}

bool ProgramaNaTela::EsperarJanelaChamada(const QString& titulo, bool mostrada) {
  QElapsedTimer relogio;
  relogio.start();
  // The title is escaped, so it matches literally inside xdotool's regular expression.
  const auto procurar = [&] {
    return Xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(processo_.processId()), QStringLiteral("--name"), QRegularExpression::escape(titulo)})
        .section(QLatin1Char('\n'), 0, 0);
  };
  QString janela;
  while ((janela = procurar()).isEmpty() == mostrada && relogio.elapsed() < 10000 && Rodando()) QThread::msleep(50);
  if (janela.isEmpty() == mostrada) return false;
  // A window that is shown is also waited for until it is active. This wait shares the same 10 s
  // clock as the search.
  if (mostrada)
    while (Xdotool({QStringLiteral("getactivewindow")}) != janela && relogio.elapsed() < 10000) QThread::msleep(30);
  Aguardar();
  return true;
}

bool ProgramaNaTela::HaDialogo() { return !JanelaDoDialogo().isEmpty(); }

// The three phases share one clock: the dialog appears (up to 10 s), becomes active (up to 10 s
// total), then goes (up to 15 s total). True is returned even if it is still shown at 15 s.
bool ProgramaNaTela::ResponderDialogo(const QString& tecla) {
  QElapsedTimer relogio;
  relogio.start();
  QString dialogo;
  while ((dialogo = JanelaDoDialogo()).isEmpty() && relogio.elapsed() < 10000 && Rodando()) QThread::msleep(50);
  if (dialogo.isEmpty()) return false;
  // The key must reach the dialog, which the window manager activates once it is mapped.
  while (Xdotool({QStringLiteral("getactivewindow")}) != dialogo && relogio.elapsed() < 10000) QThread::msleep(30);
  Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), tecla});
  while (JanelaDoDialogo() == dialogo && relogio.elapsed() < 15000) QThread::msleep(30);
  Aguardar();
  return true;
}

// lidas_ marks how far linhas_ was handed out, so each line is returned once.
QStringList ProgramaNaTela::LinhasNovas() {
  LerSaida();
  const QStringList novas = linhas_.mid(lidas_);
  lidas_ = static_cast<int>(linhas_.size());
  return novas;
}

// The box's text is left selected and the clipboard is replaced. An empty box gives whatever xclip
// prints for the clipboard.
QString ProgramaNaTela::TextoDaCaixaComFoco() {
  Tecla(QStringLiteral("ctrl+a"));
  Tecla(QStringLiteral("ctrl+c"));
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("DISPLAY"), tela_);
  return Rodar(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")},
               ambiente, 10000);
}

QString ProgramaNaTela::TituloDaJanela() { return Xdotool({QStringLiteral("getwindowname"), janela_}); }

// `regiao` is in client coordinates, translated by the origin read from xwininfo. The grab comes
// from the test process's own primary screen, which must be this desktop's display. RGB32 makes
// pixel comparisons independent of the screen format.
QImage ProgramaNaTela::Captura(const QRect& regiao) {
  const QRect absoluta = regiao.translated(origem_);
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, absoluta.x(), absoluta.y(), absoluta.width(), absoluta.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// A separate xcb connection to the test display. XFixes requires QueryVersion before its other
// requests, so its reply is fetched and freed.
QImage ProgramaNaTela::Cursor() {
  xcb_connection_t* conexao = xcb_connect(tela_.toLocal8Bit().constData(), nullptr);
  QImage imagem;
  if (!xcb_connection_has_error(conexao)) {
    free(xcb_xfixes_query_version_reply(conexao, xcb_xfixes_query_version(conexao, 4, 0), nullptr));
    if (auto* cursor = xcb_xfixes_get_cursor_image_reply(conexao, xcb_xfixes_get_cursor_image(conexao), nullptr)) {
      // The reply's pixels are row-major, `width` per row. On any failure a null QImage is
      // returned.
      imagem = QImage(cursor->width, cursor->height, QImage::Format_ARGB32);
      const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor);
      for (int y = 0; y < cursor->height; ++y)
        for (int x = 0; x < cursor->width; ++x) imagem.setPixel(x, y, pixels[y * cursor->width + x]);
      free(cursor);
    }
  }
  xcb_disconnect(conexao);
  return imagem;
}

// A 1x1 capture at a client-relative point.
QColor ProgramaNaTela::CorEm(QPoint ponto) { return Captura(QRect(ponto, QSize(1, 1))).pixelColor(0, 0); }
