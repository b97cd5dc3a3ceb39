// The generated databases of the benchmarks, made once per size and kept under the build folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// `contador`: with the tables' change counters, as the site tool makes a database; without them, as
// the suite's other programs may have made it.
inline QString BaseDeProdutos(int produtos, bool contador = false) {
  const QString pasta = QDir::currentPath() + QStringLiteral("/bench-dados");
  const QString arquivo = pasta + (contador ? QStringLiteral("/produtos-%1-contador.fdb") : QStringLiteral("/produtos-%1.fdb")).arg(produtos);
  if (QFile::exists(arquivo)) return arquivo;
  QDir().mkpath(pasta);
  QStringList argumentos{QStringLiteral(TESSALY_RAIZ "/scripts/criar-base.sh"), QStringLiteral("quilmora"), arquivo,
                         QStringLiteral("--produtos"), QString::number(produtos)};
  if (!contador) argumentos << QStringLiteral("--sem-contador");
  QProcess::execute(QStringLiteral("bash"), argumentos);
  return arquivo;
}
