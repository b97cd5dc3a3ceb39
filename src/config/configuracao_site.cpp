// Reading the site configuration: every line is compared with every label; the last matching line wins.
#include "configuracao_site.h"

#include <QFile>
#include <QFileInfo>

#include "comum/caminhos_locais.h"
#include "comum/erros.h"
#include "comum/estado_sessao.h"
#include "comum/texto_1252.h"

namespace {

// A label fills the first 48 characters of a line: the key, cut or padded with dots to 47
// characters, then ":".
constexpr int kTamanhoRotulo = 48;
// The value starts at index 49, so the character at column 49, between the ":" and the value, is
// never read.
constexpr int kInicioValor = 50;  // positions counted from 1
// At most 60 characters are taken, columns 50 to 109, before blanks are trimmed; the rest of a
// longer line is ignored.
constexpr int kTamanhoValor = 60;

// Each value is the position of its key in ChavesConfiguracao and so an index into
// ConfiguracaoSite; only keys the code treats specially are named, and 107 is "PERMITIR VENDA
// MESMO SEM LOTE VALIDO NO ESTOQUE".
enum Chave {
  kIpServidorCentral = 0,
  kIpEstacaoUsuario = 1,
  kIpBackupLocal = 2,
  kIpBackupCentral = 3,
  kCaminhoBackupManual = 4,
  kCorFundoTelas = 5,
  kLogAtividades = 6,
  kPermitirVendaSemLote = 107,
};

// The stored text is cut to this many characters: "LOG DE ATIVIDADES" keeps 3 and every key not
// listed keeps 30, while the two of 60 already match the read value's own limit.
int CapacidadeDaChave(int indice) {
  switch (indice) {
    case kIpServidorCentral:
    case kCaminhoBackupManual: return 60;
    case kIpEstacaoUsuario:
    case kIpBackupLocal:
    case kIpBackupCentral: return 40;
    case kLogAtividades: return 3;
    default: return 30;
  }
}

const QStringList& RotulosConfiguracao() {
  // The list is built once, on the first call, in the keys' order, so label i is the label of key
  // i.
  static const QStringList rotulos = [] {
    QStringList lista;
    for (const QString& chave : ChavesConfiguracao()) lista << RotuloDaChave(chave);
    return lista;
  }();
  return rotulos;
}

void GuardarValor(int indice, const QString& valor) {
  // The colour is parsed from the whole value before the cut. A text that is not an integer raises
  // EConvertError before anything of this key is stored and ends the whole load, leaving the later
  // lines unread.
  if (indice == kCorFundoTelas) EstadoSessao.CorFundoTelas = TextoParaInteiro(valor);
  const QString texto = valor.left(CapacidadeDaChave(indice));
  // This assumes ConfiguracaoSite already holds an entry for every key, which
  // CarregarConfiguracaoDe ensures before its first call.
  EstadoSessao.ConfiguracaoSite[indice] = texto;
  // These are the two copies the rest of the program reads by name; their capacities, 60 and 30,
  // equal the keys' own, so they hold the same text as the list.
  if (indice == kIpServidorCentral) EstadoSessao.IpServidorCentral = texto;
  if (indice == kPermitirVendaSemLote) EstadoSessao.PermitirVendaSemLote = texto;
}

QList<QByteArray> LinhasDoArquivo(const QString& caminho) {
  QFile arquivo(caminho);
  // A file that cannot be opened raises EInOutError with the path and Qt's reason, so a present
  // but unreadable file counts as a failure, not as a missing one.
  if (!arquivo.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Erro de E/S ao abrir %1: %2").arg(caminho, arquivo.errorString()));
  const QByteArray conteudo = arquivo.readAll();
  if (arquivo.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Erro de E/S ao ler %1: %2").arg(caminho, arquivo.errorString()));
  // The content is split on "\n", the empty piece after a final line break is dropped and a
  // trailing "\r" is cut. So "a\r\nb\r\n" gives "a" and "b", and an empty file gives no lines;
  // blank lines in the middle are kept and match no label.
  QList<QByteArray> linhas = conteudo.split('\n');
  if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
  for (QByteArray& linha : linhas)
    if (linha.endsWith('\r')) linha.chop(1);
  return linhas;
}

}  // namespace

// The order is part of the format: a key's position is its index in ConfiguracaoSite and in the
// Chave values, so inserting a key moves every later index.
const QStringList& ChavesConfiguracao() {
  static const QStringList chaves = {
      QStringLiteral("IP DO SERVIDOR CENTRAL"),
      QStringLiteral("IP DA ESTACAO DO USUARIO"),
      QStringLiteral("IP DO BACKUP DO BD LOCAL (BKPPED)"),
      QStringLiteral("IP DO BACKUP DO BD CENTRAL"),
      QStringLiteral("CAMINHO DO BACKUP MANUAL DO BD DO SISTEMA"),
      QStringLiteral("COR DE FUNDO DAS TELAS"),
      QStringLiteral("LOG DE ATIVIDADES"),
      QStringLiteral("TIT.COL 4 F.FARMACEUTICA..(Preco Min./% Lucro)"),
      QStringLiteral("PADRAO PRECO MINIMO"),
      QStringLiteral("BOTAO MANIPULACAO EM ABERTO/EFETUADA"),
      QStringLiteral("MODELO DA REQUISICAO"),
      QStringLiteral("USAR F.C. NO PRECO DE VENDA"),
      QStringLiteral("ATENDENTE OBRIGATORIO"),
      QStringLiteral("MOSTRAR PRESCRICAO COMPLETA NA REQUISICAO"),
      QStringLiteral("MOSTRAR DESCONTO NA REQUISICAO"),
      QStringLiteral("USAR PRECO PADRAO DAS FORMULAS PREDEFINIDAS"),
      QStringLiteral("LAGURA DA REQUISICAO (QDE TRACOS)"),
      QStringLiteral("MOSTRAR CONVENIO NA REQUISICAO"),
      QStringLiteral("SALTO FINAL APOS IMPRESSAO DA REQUISICAO"),
      QStringLiteral("LOG ATIVADO"),
      QStringLiteral("USAR PRECO MINIMO POR FRASCO"),
      QStringLiteral("ARREDONDAMENTO DO PRECO (1, 5, 10, 50, 100)"),
      QStringLiteral("MARGEM ESQUERDA DA REQUISICAO"),
      QStringLiteral("MOSTRAR POSOLOGIA NA REQUISICAO"),
      QStringLiteral("LARGURA DA OM (QDE TRACOS)"),
      QStringLiteral("MARGEM ESQUERDA DA OM"),
      QStringLiteral("EMBALAGEM OBRIGATORIA"),
      QStringLiteral("MOSTRAR VALIDADE NA REQUISICAO"),
      QStringLiteral("FORMATA NOME DO CLIENTE"),
      QStringLiteral("MOSTRAR ENDERECO NA REQUISICAO"),
      QStringLiteral("REQUISICAO EM 1 OU 2 VIAS"),
      QStringLiteral("ALERTAR QUANDO VALIDADE MENOR QUE N (DIAS)"),
      QStringLiteral("FORMA DE PAGAMENTO OBRIGATORIA"),
      QStringLiteral("INCLUIR OBSERVACAO NA REQUISICAO"),
      QStringLiteral("QDE DIAS PARA ENTREGA APOS SEXTA FEIRA"),
      QStringLiteral("QDE DIAS PARA ENTREGA APOS SEG A QUI"),
      QStringLiteral("USAR HOMEOPATIA E FLORAIS"),
      QStringLiteral("QDE GOTAS POR ML DO CONTA-GOTAS"),
      QStringLiteral("CALCULAR PRECOS HOMEOPATIA PELA QDE DE GOTAS"),
      QStringLiteral("HABILITAR BOTAO \"REPETIR PEDIDO\""),
      QStringLiteral("PARA O PRODUTO MANIPULADO, USAR A VALIDADE"),
      QStringLiteral("USAR NOME FORMULA PRE-DEFIN NA REQ E NO ROTULO"),
      QStringLiteral("UNID USADA P/ COMPRIM E GLOBULOS NA HOMEOPATIA"),
      QStringLiteral("MOSTRAR MATRICULA NA REQUISICAO"),
      QStringLiteral("FORMATO DA VALIDADE DA FORMULA"),
      QStringLiteral("VALOR DA HORA DE MANIPULACAO"),
      QStringLiteral("ROTULO DADO AO CAMPO DE CUSTO DA FORMULA"),
      QStringLiteral("BLOQUEIO DA ALTERACAO DO PEDIDO APOS IMPRESSAO"),
      QStringLiteral("IMPRESSAO OBRIGATORIA DA REQUISICAO"),
      QStringLiteral("MODELO ALTERNATIVO DE REQUISICAO"),
      QStringLiteral("IMPRIMIR NA REQ. CABECALHO PORTARIA 3492 ART.68"),
      QStringLiteral("ATUALIZAR DATAS SE FOR ALTER. O TIPO DO PEDIDO"),
      QStringLiteral("TEXTO PADRAO DA POSOLOGIA"),
      QStringLiteral("MOSTRAR CAMPO DE CODIGO DE ENTREGA"),
      QStringLiteral("PERMITIR PRODUTO DE REVENDA NA FORMULA"),
      QStringLiteral("MOSTRAR CAMPOS DO CAIXA NA TELA DE PEDIDOS"),
      QStringLiteral("COR PADRAO DAS CAPSULAS"),
      QStringLiteral("TEXTO DO CAMPO DE CONVENIO"),
      QStringLiteral("VISUALIZAR SITUACOES ESPECIAIS DOS COMPONENTES"),
      QStringLiteral("LABORATORIO PADRAO"),
      QStringLiteral("POSOLOGIA OBRIGATORIA"),
      QStringLiteral("NOME DO CONVENIO PADRAO"),
      QStringLiteral("USAR FAT. DILUICAO NO CALC. DO PRECO DE VENDA"),
      QStringLiteral("OBRIGA ESPECIFICAR ROTA NAS ENTREGAS EM DOMIC"),
      QStringLiteral("INCLUIR DADOS CLIENTE NA REQ. (ENTR. DOMICILIO)"),
      QStringLiteral("PERMITE FORMULA HOM SEM ESTOQUE DINAM INFERIOR"),
      QStringLiteral("ATIVAR MODO DE IMPLANTACAO DO SISTEMA"),
      QStringLiteral("IMPEDE DIGITACAO DO NOME DO ATENDENTE"),
      QStringLiteral("TEMPO PARA LOGOFF AUTOMATICO"),
      QStringLiteral("USAR REDUCAO FRASCOS PARA DOSE UNICA.(QDEDU)"),
      QStringLiteral("EXIBIR BOTAO PLACEBO NA TELA DE HOMEOPATIA"),
      QStringLiteral("LIMITE DE REG MANTIDOS PARA QUIT AUTOMATICA"),
      QStringLiteral("UTILIZAR TABELA DE ACRESCIMOS DA HOMEOPATIA"),
      QStringLiteral("CALCULAR PRECOS FLORAIS COM BASE NA"),
      QStringLiteral("PRECOS HOM COM ASSOCIACOES COM BASE"),
      QStringLiteral("COR DAS MENSAGENS DOS COMPONENTES"),
      QStringLiteral("COR USADA NAS MENSAGEM DE SITUACOES ESPECIAIS"),
      QStringLiteral("INCLUIR EXCIPIENTES E VEICULOS NOS ROTULOS"),
      QStringLiteral("MOSTRAR PRECO NA OM E NA REQUISICAO"),
      QStringLiteral("INCLUIR TEXTO \"PEDIDO\" OU \"ORCAM\" NA REQUISICAO"),
      QStringLiteral("MASCARA P/ FORMATACAO DO N.PEDIDO NA REQUISICAO"),
      QStringLiteral("OCULTAR BOTAO \"INSERIR\" NA PESQUISA DE MEDICO"),
      QStringLiteral("REPETIR MESMA OBS DA FORMULA AO REPETIR PEDIDO"),
      QStringLiteral("IMPEDIR A REIMPRESSAO DA REQUISICAO"),
      QStringLiteral("FORMA DE INCLUSAO DA EMBALAGEM DA FORMULA"),
      QStringLiteral("PREENCHIMENTO OBRIGATORIO DOS DADOS DO SNGPC"),
      QStringLiteral("ECF UTILIZADO"),
      QStringLiteral("MOSTRAR OS EXCIPIENTES IDENTIFICADOS NA FORMULA"),
      QStringLiteral("DEFINIR O EXCIPIENTE PELA DOSAGEM"),
      QStringLiteral("VALOR DESC. P/ FLORAIS COM APENAS UMA ESSENCIA"),
      QStringLiteral("VAL DESC P/ FLORAIS C/ NO MAXIMO 20% DE BRANDY"),
      QStringLiteral("MOSTRAR CAMPO DE SINAL NA TELA DE PEDIDOS"),
      QStringLiteral("MOSTRAR NUM. DOCUMENTO DO CLIENTE NA REQUISICAO"),
      QStringLiteral("OBRIGATORIO NOME/TELEFONE DO CLIENTE NO PEDIDO"),
      QStringLiteral("CONSERVANTE ADICION. NAS EMBALAGENS DE CAPSULAS"),
      QStringLiteral("CAMINHO ARQ TEXTO PARA ECF CHART"),
      QStringLiteral("CAMINHO ARQ TEXTO PARA ECF ATS"),
      QStringLiteral("IP COMPUTADOR QUE GERA COD.SEQ. PARA ECF ATS"),
      QStringLiteral("IP COMPUT. QUE GERA COD.SEQ. P/ ECF SOFTPHARMA"),
      QStringLiteral("SUBST PR.TOT P/ PR.C/.DESC QDO DESC FOR NEGAT"),
      QStringLiteral("VERSAO DO ECF CHART"),
      QStringLiteral("DAV/ECF ATIVO"),
      QStringLiteral("QDE PADRAO DE DIAS PARA PESQUISA DE PEDIDOS"),
      QStringLiteral("TIPO DE IMPRESSORA DA REQUISICAO"),
      QStringLiteral("UTILIZA CREDIARIO"),
      QStringLiteral("INCLUIR TAXA ENTREGA NO DAV DA ATS"),
      QStringLiteral("OBRIGATORIO INFORMAR PRAZO DURACAO DA FORMULA"),
      QStringLiteral("PERMITIR VENDA MESMO SEM LOTE VALIDO NO ESTOQUE"),
      QStringLiteral("MOSTRAR OBS SOBRE DOSAGEM FORA DA FAIXA NO OM"),
  };
  return chaves;
}

QString RotuloDaChave(const QString& chave) {
  // Example: "LOG DE ATIVIDADES" has 17 characters, gets 30 dots and the colon, 48 in all; a key
  // longer than 47 characters is cut to its first 47.
  return chave.leftJustified(kTamanhoRotulo - 1, QLatin1Char('.'), true) + QLatin1Char(':');
}

// Only the space character is trimmed, not tabs or other blanks: "  SIM  " gives "SIM", and a text
// of spaces gives an empty one.
QString AparaEspacos(const QString& texto) {
  qsizetype inicio = 0;
  qsizetype fim = texto.size();
  while (inicio < fim && texto.at(inicio) == QLatin1Char(' ')) ++inicio;
  while (fim > inicio && texto.at(fim - 1) == QLatin1Char(' ')) --fim;
  return texto.mid(inicio, fim - inicio);
}

bool CarregarConfiguracao() {
  // The file sits beside the executable, under this exact name.
  const QString caminho = PastaDoExecutavel() + QStringLiteral("QUILMORA.INI");
  // A missing file returns false and leaves the state untouched, while a file that exists but
  // fails to open or read raises EInOutError from CarregarConfiguracaoDe.
  if (!QFileInfo::exists(caminho)) return false;
  CarregarConfiguracaoDe(caminho);
  return true;
}

void CarregarConfiguracaoDe(const QString& caminho) {
  const QStringList& rotulos = RotulosConfiguracao();
  while (EstadoSessao.ConfiguracaoSite.size() < rotulos.size()) EstadoSessao.ConfiguracaoSite << QString();
  for (const QByteArray& bytes : LinhasDoArquivo(caminho)) {
    const QString linha = DeCp1252(bytes);
    // A line shorter than 50 characters gives an empty value, and one shorter than 48 gives a
    // short label that matches nothing.
    const QString valor = AparaEspacos(linha.mid(kInicioValor - 1, kTamanhoValor));
    const QString rotulo = linha.left(kTamanhoRotulo);
    // Every label is tested, not just the first match, and each match overwrites the stored value,
    // so the last line of a key wins.
    for (int i = 0; i < rotulos.size(); ++i)
      if (rotulo == rotulos.at(i)) GuardarValor(i, valor);
  }
}

bool VendaSemLotePermitida() {
  // Only a stored "SIM", in any letter case, allows the sale; an empty or absent setting does not.
  return EstadoSessao.PermitirVendaSemLote.texto().compare(QStringLiteral("SIM"), Qt::CaseInsensitive) == 0;
}
