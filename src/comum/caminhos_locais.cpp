// Path mapping of the suite's local files.
#include "caminhos_locais.h"

#include <QDir>
#include <QFileInfo>

QString PastaQuilmora() {
  const QString raiz = qEnvironmentVariable("QUILMORA_ROOT");
  // An unset or empty QUILMORA_ROOT falls back to the home folder, and cleanPath drops a trailing
  // "/" so the rest CaminhoLocal appends does not double it.
  if (!raiz.isEmpty()) return QDir::cleanPath(raiz);
  return QDir::homePath() + QStringLiteral("/quilmora");
}

QString CaminhoLocal(const QString& caminhoDaSuite) {
  QString caminho = caminhoDaSuite;
  caminho.replace(QLatin1Char('\\'), QLatin1Char('/'));
  static const QString kPrefixo = QStringLiteral("c:/quilmora");
  if (!caminho.startsWith(kPrefixo, Qt::CaseInsensitive)) return caminhoDaSuite;
  const QString resto = caminho.mid(kPrefixo.size());
  // The rest must be empty or start with "/", so "c:\quilmora2\x" comes back as written while
  // "C:\Quilmora\dados\a.txt" becomes PastaQuilmora() + "/dados/a.txt".
  if (!resto.isEmpty() && !resto.startsWith(QLatin1Char('/'))) return caminhoDaSuite;
  return PastaQuilmora() + resto;
}

QString PastaDoExecutavel() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return QFileInfo(exe).absolutePath() + QLatin1Char('/');
}
