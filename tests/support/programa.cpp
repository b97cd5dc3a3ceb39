// Running the executable as its own process: the exits of the start-up checks end that process only.
#include "programa.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "arquivos.h"
#include "report/log_file.h"

// An old copy is removed first, because `QFile::copy` does not overwrite an existing file.
ProgramaEmTeste::ProgramaEmTeste(const QString& pasta, const QString& pastaQuilmora)
    : pasta_(pasta), pastaQuilmora_(pastaQuilmora) {
  QDir().mkpath(pasta_);
  QFile::remove(pasta_ + QStringLiteral("/tessaly"));
  EXPECT_TRUE(QFile::copy(QStringLiteral(TESSALY_EXECUTAVEL), pasta_ + QStringLiteral("/tessaly")));
}

// The old file is always removed, so an empty `conteudo` leaves the folder without QUILMORA.INI.
void ProgramaEmTeste::DefinirIni(const QByteArray& conteudo) {
  const QString ini = pasta_ + QStringLiteral("/QUILMORA.INI");
  QFile::remove(ini);
  if (!conteudo.isEmpty()) EscreverArquivo(ini, conteudo);
}

ResultadoPrograma ProgramaEmTeste::Executar(const QStringList& argumentos, const QProcessEnvironment& extra) {
  // The screenshot left by an earlier run is deleted, so `janelaMostrada` reflects only this run.
  const QString captura = pasta_ + QStringLiteral("/tela.png");
  QFile::remove(captura);
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  // `QUILMORA_DB` is dropped from the inherited environment, so a value set by the test process
  // does not reach the program. `extra` is inserted last and overrides every default above.
  ambiente.remove(QStringLiteral("QUILMORA_DB"));
  ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  ambiente.insert(QStringLiteral("TESSALY_DIALOGOS_AUTOMATICOS"), QStringLiteral("1"));
  ambiente.insert(QStringLiteral("TESSALY_CAPTURA_TELA"), captura);
  ambiente.insert(QStringLiteral("QUILMORA_ROOT"), pastaQuilmora_);
  ambiente.insert(QStringLiteral("XDG_DATA_HOME"), pasta_ + QStringLiteral("/dados-usuario"));
  ambiente.insert(extra);

  QProcess processo;
  processo.setProcessEnvironment(ambiente);
  processo.setWorkingDirectory(pasta_);
  // `setProcessEnvironment` takes its own copy, so after `HOME` is changed the environment must be
  // set again. `setpriv` starts the copy with that user's real and effective ids and groups.
  if (usuario_.isEmpty()) {
    processo.start(pasta_ + QStringLiteral("/tessaly"), argumentos);
  } else {
    ambiente.insert(QStringLiteral("HOME"), pasta_);
    processo.setProcessEnvironment(ambiente);
    processo.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=") + usuario_, QStringLiteral("--regid=") + usuario_,
                                                         QStringLiteral("--init-groups"), pasta_ + QStringLiteral("/tessaly")} +
                                                  argumentos);
  }
  ResultadoPrograma resultado;
  // After 60 seconds the process is killed. The second wait lets it finish before its exit code
  // and error output are read.
  resultado.terminou = processo.waitForFinished(60000);
  if (!resultado.terminou) processo.kill();
  processo.waitForFinished();
  resultado.codigoSaida = processo.exitCode();
  resultado.erroPadrao = QString::fromUtf8(processo.readAllStandardError());
  resultado.janelaMostrada = QFile::exists(captura);
  return resultado;
}

// The log sits under `XDG_DATA_HOME`, which `Executar` points at the folder's `dados-usuario`.
QStringList ProgramaEmTeste::RelatoriosDeFalha() const {
  return TLogFile(pasta_ + QStringLiteral("/dados-usuario/VigrunLog/tessaly/tessaly.log")).Reports();
}
