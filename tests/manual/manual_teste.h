// Fixture of the manual tests: the main window activated over the demo database, a fresh manual
// database in the suite's folder, and the manual database read back by a connection of its own.
#pragma once

#include <QStringList>
#include <memory>

#include "manual/form2.h"
#include "support/janela_demo.h"

class ManualTeste : public JanelaDemo {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString BancoDoManual() const { return pasta_.filePath(QStringLiteral("Tutorial.bd")); }
  QString ArquivoDeGeometria() const { return pasta_.filePath(QStringLiteral("Tutorial.ini")); }

  // Opens a manual window on the subject without waiting for it to close.
  TForm2* Abrir(const QString& assunto);
  void Fechar();
  // The pages of a subject on the manual database: "page|text", nulls as "<null>".
  QStringList Paginas(const QString& assunto);
  void ExecutarNoManual(const QString& sql);
  // The manual window shown by the application, if any.
  static TForm2* ManualVisivel();

  std::unique_ptr<TForm2> manual_;
};
