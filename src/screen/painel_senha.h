// The guarded deletion: Apagar Registro opens PainelSenha, and only the day's deletion code typed
// into Edit1 deletes the current product with its stock lots.
#pragma once

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <functional>

class TPainelComponentes;

class TPainelSenha : public QFrame {
 public:
  // A panel of the window itself, over the product panel.
  TPainelSenha(QWidget* janela, TPainelComponentes& painel);

  QLabel* Label51;
  QLineEdit* Edit1;

  // The code that deletes on a day: its "ddmm" read as a number, plus the screen's offset.
  static constexpr int kDeslocamentoDoCodigo = 4817;
  static int CodigoExclusao(const QDate& dia);
  // The day the code is computed for; the workstation's date unless a test sets another clock.
  std::function<QDate()> Hoje = [] { return QDate::currentDate(); };

  void BotApagarCompClick();
  void ConferirCodigo();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  TPainelComponentes& painel_;
};
