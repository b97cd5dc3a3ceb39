// The real tessaly on a real X desktop (Xvfb with openbox), driven by xdotool as a clerk drives it:
// clicks, keys and pastes reach it through the X server, its message boxes are answered with keys,
// what it showed is read from standard error and from screenshots.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <ostream>

// Texts in test failures.
inline void PrintTo(const QString& texto, std::ostream* saida) { *saida << '"' << texto.toStdString() << '"'; }

// Xvfb and openbox, started once for a test program by the project's script.
class AreaDeTrabalho {
 public:
  explicit AreaDeTrabalho(const QString& pasta);
  ~AreaDeTrabalho();
  // The display (":N"); empty when the desktop could not be started.
  const QString& Tela() const { return tela_; }

 private:
  QString pasta_;
  QString tela_;
};

// The display of the test program's desktop (set up by its main).
const QString& TelaDosTestes();

// One run of the program. Positions are relative to the main window's client area, which the
// product panel fills.
class ProgramaNaTela {
 public:
  // The executables are copied into `pasta`, beside the QUILMORA.INI the test writes there.
  ProgramaNaTela(const QString& tela, const QString& pasta, const QString& pastaQuilmora);
  ~ProgramaNaTela();

  // Starts the program and waits for its main window and the end of its activation. `ambiente`
  // adds to or replaces the program's environment (LC_ALL is C.UTF-8 unless given).
  bool Iniciar(const QStringList& argumentos = {}, const QProcessEnvironment& ambiente = {});
  // The two halves of Iniciar, for programs started side by side.
  bool Lancar(const QStringList& argumentos = {}, const QProcessEnvironment& ambiente = {});
  bool EsperarJanela();
  // Moves the window so that its top left corner is at that point of the screen.
  void Mover(QPoint ponto);
  // Makes the window the active one, as a click on its title bar does, so that keys reach it.
  void Ativar();
  // Sends a signal to the program; EsperarFim waits for it to end.
  void Sinal(int sinal);
  bool EsperarFim(int limiteMs);
  // Closes the program if it still runs.
  void Encerrar();
  bool Rodando() const;
  int CodigoSaida() const { return processo_.exitCode(); }

  // Waits until the program has handled what it was sent and sits idle.
  void Aguardar();

  void Clicar(QPoint ponto);
  // A click of the right button, which opens a context menu.
  void ClicarComDireito(QPoint ponto);
  // Moves the mouse over the point without clicking.
  void Apontar(QPoint ponto);
  // xdotool key names, such as "Tab", "Escape", "alt+s", "Down".
  void Tecla(const QString& teclas);
  // Types the text with `intervaloMs` between keys.
  void Digitar(const QString& texto, int intervaloMs = 30);
  // Clicks the same point of this window and of the other's within a few milliseconds.
  void ClicarJuntoCom(ProgramaNaTela& outro, QPoint ponto);
  // Clicks and types at once, without waiting for the click to be handled.
  void ClicarEDigitar(QPoint ponto, const QString& texto, int intervaloMs);
  // One stretch of typing: its text, the time between its keys, and the pause before it begins.
  struct Trecho {
    QString texto;
    int intervaloMs;
    int pausaAntesMs;
  };
  // Clicks and types the stretches one right after the other, without waiting for the program.
  void ClicarEDigitar(QPoint ponto, const QList<Trecho>& trechos);
  // Puts the text on the clipboard and presses Ctrl+V.
  void Colar(const QString& texto);
  // Puts the text into the X primary selection, which the middle button pastes.
  void SelecionarParaColar(const QString& texto);
  void ClicarComMeio(QPoint ponto);
  // Sets the X server's keyboard layout (setxkbmap's arguments), for every program on the desktop.
  void DefinirTeclado(const QStringList& argumentos);
  // Signs in through the login panel with the keyboard.
  void Entrar(const QString& nome, const QString& senha);

  // Waits until a window of the program with that caption is shown and active (or, with `mostrada`
  // false, until none is shown); false when that did not happen within a few seconds.
  bool EsperarJanelaChamada(const QString& titulo, bool mostrada = true);

  // Whether a message box or question of the program is on screen.
  bool HaDialogo();
  // Waits for a message box or question, presses the key in it and waits for it to close; false
  // when none appeared.
  bool ResponderDialogo(const QString& tecla = QStringLiteral("Return"));

  // Lines the program wrote to standard error since the last call.
  QStringList LinhasNovas();
  // Every line written so far.
  const QStringList& Linhas() const { return linhas_; }
  // The bug reports the program wrote into its per-user log (the user's data folder is the test's).
  QStringList RelatoriosDeFalha() const;

  // The text of the box that has the focus, copied through the clipboard as a user would.
  QString TextoDaCaixaComFoco();
  QString TituloDaJanela();

  QImage Captura(const QRect& regiao);
  // The mouse cursor's image as the X server shows it now.
  QImage Cursor();
  QColor CorEm(QPoint ponto);

 private:
  QString Xdotool(const QStringList& argumentos, int limiteMs = 15000);
  void LerSaida();
  void LerOrigem();
  // A dialog of this program or of a program it started.
  QString JanelaDoDialogo();

  QString tela_;
  QString pasta_;
  QString pastaQuilmora_;
  QProcess processo_;
  QString janela_;
  QPoint origem_;
  QString restante_;
  QStringList linhas_;
  int lidas_ = 0;
};
