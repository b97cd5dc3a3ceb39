// The generated databases of the benchmarks, made once per size and kept under the build folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

inline QString BaseDeProdutos(int produtos) {
  const QString pasta = QDir::currentPath() + QStringLiteral("/bench-dados");
  const QString arquivo = pasta + QStringLiteral("/produtos-%1.fdb").arg(produtos);
  if (QFile::exists(arquivo)) return arquivo;
  QDir().mkpath(pasta);
  QProcess::execute(QStringLiteral("bash"), {QStringLiteral(TESSALY_RAIZ "/scripts/criar-base.sh"), QStringLiteral("quilmora"),
                                             arquivo, QStringLiteral("--produtos"), QString::number(produtos)});
  return arquivo;
}
