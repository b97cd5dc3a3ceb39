// The real main window on a fresh demo database (embedded engine), activated and ready to drive.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "comum/mensagens.h"
#include "shell/form_morvane.h"

class JanelaDemo : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates, shows and activates the window; waits for the end of its first activation.
  void Ativar(const QStringList& argumentos = {});
  // Activates the window and signs in; fails the test when the login panel stays.
  void AtivarEEntrar(const QString& nome, const QString& senha);
  // Types the name and password into the login panel and presses Enter in the password box.
  void Entrar(const QString& nome, const QString& senha);
  // Runs pending events (deferred focus moves, answered message boxes) and gives the window back
  // its activation, as the window system does when a message box closes.
  void Processar();
  // Types the text into the widget key by key, accented letters included.
  static void Digitar(QWidget* alvo, const QString& texto);
  // Runs a statement on the demo database through a connection of its own.
  void ExecutarSql(const QString& sql);
  // The rows of a statement (columns joined by "|", nulls as "<null>"), read by a connection of
  // its own, as another workstation reads them.
  QStringList ConsultarLinhas(const QString& sql);
  QString Consultar(const QString& sql) { return ConsultarLinhas(sql).value(0); }

  QString banco() const { return pasta_.filePath(QStringLiteral("quilmora.fdb")); }
  // What ExecutarSql and ConsultarLinhas connect to: the database file, or a server's text.
  QString BancoDasConsultas() const { return bancoDasConsultas_.isEmpty() ? banco() : bancoDasConsultas_; }

  QTemporaryDir pasta_;
  InterlocutorDeCaixas caixas_;
  QString bancoDasConsultas_;
  std::unique_ptr<TFormMorvane> janela_;
};

// The window activated and signed in as MARIA (who may change costs), its dialogs so far forgotten.
class TelaAssinada : public JanelaDemo {
 protected:
  void SetUp() override;
  TPainelComponentes* painel_ = nullptr;
};
