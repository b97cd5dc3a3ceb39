// Field colours: the program creates the file once and never writes it otherwise.
#include "cores_campos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "comum/caminhos_locais.h"
#include "comum/erros.h"
#include "comum/estado_sessao.h"
#include "comum/texto_1252.h"

namespace {

constexpr CorWindows kBranco = 16777215;
constexpr CorWindows kAmareloClaro = 11075583;

// A colour has at most 11 characters ("-2147483648"): a line is read only that far, so a huge line
// costs nothing before it is refused.
constexpr qint64 kTamanhoMaximoDaLinha = 64;

// The colour on line `numero`; a line that is no integer raises EConvertError naming the file.
CorWindows LerCor(QFile& arquivo, int numero) {
  QByteArray linha = arquivo.readLine(kTamanhoMaximoDaLinha + 1);
  if (arquivo.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Erro de E/S ao ler %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  const bool inteira = linha.endsWith('\n') || arquivo.atEnd();
  while (linha.endsWith('\n') || linha.endsWith('\r')) linha.chop(1);
  try {
    if (!inteira)
      throw EConvertError(QStringLiteral("'%1…' não é um valor inteiro válido").arg(DeCp1252(linha.left(20))));
    return TextoParaInteiro(DeCp1252(linha));
  } catch (const EConvertError& falha) {
    throw EConvertError(QStringLiteral("%1, linha %2: %3").arg(arquivo.fileName()).arg(numero).arg(falha.mensagem()));
  }
}

// Written aside and renamed into place: another program of this machine starting at the same
// moment, or a later start after a full disk, never reads a half-written file.
void CriarArquivoPadrao(const QString& caminho) {
  const QByteArray conteudo = QByteArray::number(kBranco) + "\r\n" + QByteArray::number(kAmareloClaro) + "\r\n";
  QSaveFile arquivo(caminho);
  if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
    throw EInOutError(QStringLiteral("Erro de E/S ao criar %1: %2").arg(caminho, arquivo.errorString()));
}

}  // namespace

void LerCoresDosCampos() {
  QFile arquivo(CaminhoLocal(QStringLiteral("c:\\quilmora\\CorCampos.txt")));
  if (!arquivo.exists()) {
    // A new workstation has no suite folder yet: it is made here, where the program first writes
    // into it (a file standing in its place still fails the creation below, with its message).
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    CriarArquivoPadrao(arquivo.fileName());
    EstadoSessao.CorCampoNormal = kBranco;
    EstadoSessao.CorCampoFoco = kAmareloClaro;
    return;
  }
  if (!arquivo.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Erro de E/S ao abrir %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  EstadoSessao.CorCampoNormal = LerCor(arquivo, 1);
  EstadoSessao.CorCampoFoco = LerCor(arquivo, 2);
}
