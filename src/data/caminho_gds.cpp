// Reading CaminhoGDS.txt; the program never creates or writes it.
#include "caminho_gds.h"

#include <QFile>

#include "comum/caminhos_locais.h"
#include "comum/erros.h"
#include "comum/texto_1252.h"

namespace {

constexpr int kTamanhoMaximo = 100;
const char* const kArquivoBiblioteca = "libfbclient.so.2";

}  // namespace

QString BibliotecaNaPasta(const QString& primeiraLinha, const QString& atual) {
  // Only the first 100 characters count: a 120-character line keeps its first 100, and because
  // that is already full no separator is added, so the library name is joined straight on.
  QString pasta = primeiraLinha.left(kTamanhoMaximo);
  if (pasta.isEmpty()) return atual;
  const QChar ultimo = pasta.back();
  if (ultimo != QLatin1Char('\\') && ultimo != QLatin1Char('/') && pasta.size() < kTamanhoMaximo)
    pasta += pasta.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
  return pasta + QLatin1String(kArquivoBiblioteca);
}

QString BibliotecaDoCaminhoGds(const QString& atual) {
  QFile arquivo(CaminhoLocal(QStringLiteral("c:\\quilmora\\CaminhoGDS.txt")));
  if (!arquivo.exists()) return atual;
  if (!arquivo.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Erro de E/S ao abrir %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  QByteArray linha = arquivo.readLine();
  if (arquivo.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Erro de E/S ao ler %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  while (linha.endsWith('\n') || linha.endsWith('\r')) linha.chop(1);
  return BibliotecaNaPasta(DeCp1252(linha), atual);
}
