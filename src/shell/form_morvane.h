// The main window: its creation, first activation and closing, which ends the program.
#pragma once

#include <QWidget>

#include <memory>

#include "data/regras/regras_componentes.h"
#include "manual/ajuda_contexto.h"
#include "painel_login.h"
#include "screen/painel_componentes.h"
#include "screen/painel_senha.h"

class QKeyEvent;
class QTimer;

class TFormMorvane : public QWidget {
  Q_OBJECT
 public:
  // Creates the window and runs FormCreate; a failure of FormCreate is reported and the window
  // exists all the same.
  explicit TFormMorvane(QWidget* pai = nullptr);

  TPainelComponentes* PainelComponentes;
  TPainelLogin* PainelLogin;
  TPainelSenha* PainelSenha;
  // The screen's context menu and the help subject of each control.
  TAjudaDeContexto* AjudaDeContexto;

  // The product record rules, hung on the product dataset at the first activation.
  std::unique_ptr<TRegrasComponentes> RegrasComponentes;

  // The button that Esc presses (the cancel role); none when null.
  QPushButton* BotaoCancelar = nullptr;

  // The program's command-line arguments (without the program's name), as activation applies them.
  QStringList ArgumentosLinhaDeComando;

  void FormCreate();
  void FormActivate();
  void FormClose();

  // Ends the program as closing the window does, without questions: SIGTERM or SIGINT arrived.
  void EncerrarPorSinal();

  // Checks the typed name and password against the user table and unlocks the screen.
  void EfetuarLogin();

  // Binds the signed-in user to the row of the workstation table; returns the workstation's
  // database name, empty when the user has no workstation (the user was told why).
  QString IdentificarEstacao(const QString& usuario);
  static QString LegendaComEstacao(const QString& usuario, const QString& estacao);

  // The activity stamp, every minute from the window's creation.
  QTimer* Timer2;
  void Timer2Timer();

  // Whether the first activation ran to its end.
  bool AtivacaoConcluida() const { return ativacaoConcluida_; }

 signals:
  // The first activation has ended, whether it completed or failed.
  void AtivacaoTerminada();

 protected:
  void showEvent(QShowEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void AtivarPrimeiraVez();
  void AplicarLinhaDeComando();
  void CriarProdutoComCodigo(const QString& codigo);
  void PreencherUnidades();
  void TravarTelaAposFalha();
  void BotCancSenhaClick();
  // Products saved here whose changes the server never received: they are written now if the
  // server answers, and otherwise the user decides whether to leave them.
  bool PodeFecharComPendentes();
  bool TratarTecla(QKeyEvent* evento);

  bool ativada_ = false;
  bool fecharSemPerguntar_ = false;
  bool ativacaoConcluida_ = false;
};

extern TFormMorvane* FormMorvane;
