// Answers every message box shown in the application with its default button, and remembers its text.
#pragma once

#include <QObject>
#include <QStringList>

class QApplication;

class RespondedorDeDialogos : public QObject {
 public:
  // Installs one responder on the application and returns it.
  static RespondedorDeDialogos* Instalar(QApplication& aplicacao);

  // Texts of the boxes answered since the last call.
  QStringList Recolher();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  using QObject::QObject;
  QStringList textos_;
};
