// File helpers of the tests.
#include "arquivos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "comum/texto_1252.h"

// Missing parent folders are created first, so a path deep inside a fresh temporary folder can be
// written. A failed ASSERT here ends only this helper, not the calling test body.
void EscreverArquivo(const QString& caminho, const QByteArray& conteudo) {
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  QFile arquivo(caminho);
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly)) << caminho.toStdString();
  ASSERT_EQ(arquivo.write(conteudo), conteudo.size());
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray LerArquivo(const QString& caminho) {
  QFile arquivo(caminho);
  if (!arquivo.open(QIODevice::ReadOnly)) return {};
  return arquivo.readAll();
}

QByteArray LinhaIni(const QString& chave, const QString& valor, int posicaoValor) {
  // The key is padded with dots to 47 characters and followed by a colon. Spaces then pad the line
  // so the value starts at character `posicaoValor`. With a 22-character key and the default 50,
  // the line is 48 characters, padded to 49, so the value is the 50th. A key longer than 47 is not
  // cut.
  QString linha = chave.leftJustified(47, QLatin1Char('.')) + QLatin1Char(':');
  linha = linha.leftJustified(posicaoValor - 1, QLatin1Char(' ')) + valor;
  return ParaCp1252(linha) + "\r\n";
}

void CriarBase(const QString& tipo, const QString& arquivo, const QStringList& opcoes) {
  QProcess processo;
  processo.setProcessChannelMode(QProcess::MergedChannels);
  processo.start(QStringLiteral("bash"), QStringList{QStringLiteral(TESSALY_RAIZ "/scripts/criar-base.sh"), tipo, arquivo} + opcoes);
  // Waits up to two minutes. On a non-zero exit, the script's merged output goes into the failure
  // message.
  ASSERT_TRUE(processo.waitForFinished(120000));
  ASSERT_EQ(processo.exitCode(), 0) << processo.readAll().toStdString();
}
