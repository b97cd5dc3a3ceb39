// Each value line is a 23-character label, a blank and the value, in any order; the title lines are
// passed over.
#include "geometria_manual.h"

#include <QFile>

#include "comum/caminhos_locais.h"
#include "comum/erros.h"
#include "comum/texto_1252.h"

namespace {

const QString kArquivo = QStringLiteral("c:\\quilmora\\Tutorial.ini");
constexpr int kTamanhoDoRotulo = 23;

const char* const kSuperior = "MARGEM SUPERIOR.......:";
const char* const kEsquerda = "MARGEM ESQUERDA.......:";
const char* const kAltura = "ALTURA................:";
const char* const kLargura = "LARGURA...............:";

// Longer lines hold no value this program wrote: they are read only this far, so that a huge file
// of one line costs no more than its reading.
constexpr qint64 kTamanhoMaximoDaLinha = 256;

// The next line without its end, or false at the end of the file; `inteira` is false for a line
// cut at the maximum length, whose rest is skipped.
bool LerLinha(QFile& arquivo, QByteArray& linha, bool& inteira) {
  if (arquivo.atEnd()) return false;
  linha = arquivo.readLine(kTamanhoMaximoDaLinha + 1);
  if (arquivo.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Erro de E/S ao ler %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  inteira = linha.endsWith('\n') || arquivo.atEnd();
  for (QByteArray resto; !inteira && !resto.endsWith('\n') && !arquivo.atEnd();) resto = arquivo.readLine(65536);
  while (linha.endsWith('\n') || linha.endsWith('\r')) linha.chop(1);
  return true;
}

QByteArray Conteudo(const GeometriaManual& g) {
  QByteArray texto = "POSICAO E FORMATO DO TUTORIAL\r\n=============================\r\n";
  for (const auto& [rotulo, valor] : {std::pair{kSuperior, g.superior}, std::pair{kEsquerda, g.esquerda},
                                      std::pair{kAltura, g.altura}, std::pair{kLargura, g.largura}})
    texto += QByteArray(rotulo) + ' ' + ValorComTresDigitos(valor).toLatin1() + "\r\n";
  return texto;
}

}  // namespace

QString ValorComTresDigitos(int valor) {
  const QString digitos = QStringLiteral("%1").arg(qAbs(static_cast<qint64>(valor)), 3, 10, QLatin1Char('0'));
  return valor < 0 ? QLatin1Char('-') + digitos : digitos;
}

GeometriaManual LerGeometriaManual() {
  GeometriaManual g;
  QFile arquivo(CaminhoLocal(kArquivo));
  if (!arquivo.exists()) {
    GravarGeometriaManual(g);
    return g;
  }
  if (!arquivo.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Erro de E/S ao abrir %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  QByteArray linha;
  bool inteira = true;
  for (int numero = 1; LerLinha(arquivo, linha, inteira); ++numero) {
    const QByteArray rotulo = linha.left(kTamanhoDoRotulo);
    int* destino = rotulo == kSuperior  ? &g.superior
                   : rotulo == kEsquerda ? &g.esquerda
                   : rotulo == kAltura   ? &g.altura
                   : rotulo == kLargura  ? &g.largura
                                         : nullptr;
    if (!destino) continue;
    const QString valor = DeCp1252(linha.mid(kTamanhoDoRotulo + 1));
    try {
      if (!inteira) throw EConvertError(QStringLiteral("'%1…' não é um valor inteiro válido").arg(valor.left(20)));
      *destino = TextoParaInteiro(valor);
    } catch (const EConvertError& falha) {
      throw EConvertError(QStringLiteral("%1, linha %2: %3").arg(arquivo.fileName()).arg(numero).arg(falha.mensagem()));
    }
  }
  return g;
}

void GravarGeometriaManual(const GeometriaManual& geometria) {
  QFile arquivo(CaminhoLocal(kArquivo));
  const QByteArray conteudo = Conteudo(geometria);
  if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EInOutError(QStringLiteral("Erro de E/S ao criar %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  if (arquivo.write(conteudo) != conteudo.size() || !arquivo.flush()) {
    const QString motivo = arquivo.errorString();
    arquivo.close();
    arquivo.remove();  // a half-written file would stop every later opening; the defaults come back
    throw EInOutError(QStringLiteral("Erro de E/S ao gravar %1: %2").arg(arquivo.fileName(), motivo));
  }
}
