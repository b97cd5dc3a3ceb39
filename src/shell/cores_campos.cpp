// Field colours: the program creates the file once and never writes it otherwise.
#include "cores_campos.h"

#include <QFile>

#include "caminhos_locais.h"
#include "erros.h"
#include "estado_sessao.h"
#include "texto_1252.h"

namespace {

constexpr CorWindows kBranco = 16777215;
constexpr CorWindows kAmareloClaro = 11075583;

QString LerLinha(QFile& arquivo) {
  QByteArray linha = arquivo.readLine();
  if (arquivo.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Erro de E/S ao ler %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  while (linha.endsWith('\n') || linha.endsWith('\r')) linha.chop(1);
  return DeCp1252(linha);
}

void CriarArquivoPadrao(QFile& arquivo) {
  const QByteArray conteudo = QByteArray::number(kBranco) + "\r\n" + QByteArray::number(kAmareloClaro) + "\r\n";
  if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.flush()) {
    const QString motivo = arquivo.errorString();
    arquivo.close();
    arquivo.remove();  // a half-written file would stop every later start with a conversion error
    throw EInOutError(QStringLiteral("Erro de E/S ao criar %1: %2").arg(arquivo.fileName(), motivo));
  }
}

}  // namespace

void LerCoresDosCampos() {
  QFile arquivo(CaminhoLocal(QStringLiteral("c:\\quilmora\\CorCampos.txt")));
  if (!arquivo.exists()) {
    CriarArquivoPadrao(arquivo);
    EstadoSessao.CorCampoNormal = kBranco;
    EstadoSessao.CorCampoFoco = kAmareloClaro;
    return;
  }
  if (!arquivo.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Erro de E/S ao abrir %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  const QString primeira = LerLinha(arquivo);
  const QString segunda = LerLinha(arquivo);
  EstadoSessao.CorCampoNormal = TextoParaInteiro(primeira);
  EstadoSessao.CorCampoFoco = TextoParaInteiro(segunda);
}
