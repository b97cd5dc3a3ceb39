// The login panel shown over the locked screen: user name, password, OK and Cancela.
#pragma once

#include "comum/direitos_acesso.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TPainelLogin : public QFrame {
  Q_OBJECT
 public:
  explicit TPainelLogin(QWidget* pai);

  QLabel* Panel48;
  QFrame* Bevel10;
  QLabel* Label216;
  QLabel* Label217;
  QLineEdit* EditNome;
  QLineEdit* EditSenhaU;
  QPushButton* BotOkSenha;
  QPushButton* BotCancSenha;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void EditNomeExit();
};
