// The real tessaly executable, copied into a folder of its own so that it finds the QUILMORA.INI
// the test gives it, run headless with its message boxes answered.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ResultadoPrograma {
  bool terminou = false;
  int codigoSaida = -1;
  QString erroPadrao;
  bool janelaMostrada = false;  // the main window reached the end of its first activation
};

class ProgramaEmTeste {
 public:
  // The executable goes into `pasta`; `pastaQuilmora` is the suite's local folder it sees.
  ProgramaEmTeste(const QString& pasta, const QString& pastaQuilmora);

  // Writes QUILMORA.INI beside the executable (an empty text removes it).
  void DefinirIni(const QByteArray& conteudo);

  ResultadoPrograma Executar(const QStringList& argumentos = {}, const QProcessEnvironment& extra = {});

  // Later runs are made as that system user (the test runs as root).
  void ExecutarComo(const QString& usuarioDoSistema) { usuario_ = usuarioDoSistema; }

  QString pasta() const { return pasta_; }
  // The bug reports the program wrote into its per-user log (the user's data folder is the test's).
  QStringList RelatoriosDeFalha() const;

 private:
  QString pasta_;
  QString pastaQuilmora_;
  QString usuario_;
};
