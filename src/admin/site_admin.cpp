// The site tool writes users, rights and workstations exactly as the sign-in reads them: the same
// scrambling, the same rights code, the same upper-casing; every value goes as a parameter.
#include "site_admin.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "config/configuracao_site.h"
#include "data/conexao_sql.h"
#include "data/firebird/anexo_firebird.h"
#include "comum/direitos_acesso.h"
#include "comum/embaralhar_senha.h"
#include "comum/texto_1252.h"

namespace {

// NomeDoUsuario applies this limit to the upper-cased name, so the count is taken after
// MaiusculasAZ. A name of 16 characters is refused before any connection is made.
constexpr int kMaximoNome = 15;   // USUARIOS.USUARIO holds 30 scrambled letters
constexpr int kMaximoSenha = 6;   // USUARIOS.SENHA holds 12
// ACESSO has this many characters, one for each right position. A right whose posicao is n is
// written at index n-1, and every position that is not granted keeps kSemDireito.
constexpr int kTamanhoAcesso = 30;
constexpr char kSemDireito = '-';  // grants nothing to a name that begins with a letter
// Workstation codes are 1 to this many letters or digits. The laboratory name in CriarBaseDoSite
// is 1 to kMaximoLaboratorio characters, and each QUILMORA.INI value is at most kMaximoValorIni.
constexpr int kMaximoEstacao = 3;
constexpr int kMaximoLaboratorio = 20;
constexpr int kMaximoValorIni = 60;

// These units are inserted one row each into UNIDADES when a site database is created.
const QStringList kUnidades = {QStringLiteral("un"), QStringLiteral("cx"), QStringLiteral("fr"), QStringLiteral("gl"),
                               QStringLiteral("pct"), QStringLiteral("rl"), QStringLiteral("kg"), QStringLiteral("g"),
                               QStringLiteral("l"), QStringLiteral("ml"), QStringLiteral("cj"), QStringLiteral("par")};

// These are the rights the tool can grant, in the order NomesDosDireitos lists them.
// IncluirUsuario matches requested names against each nome exactly, case included.
const DireitoDeAcesso kDireitos[] = {kDireitoUsoPrograma, kDireitoCusto};

QString Aspas(const QString& texto) { return QLatin1Char('"') + texto + QLatin1Char('"'); }

// A character the database's code page holds and the screens can show.
bool Representavel(unsigned char c) {
  // Refuses control bytes (below 32, and 127) and the five values that Windows-1252 leaves
  // unassigned. A text that passes has only printable characters of that page.
  return c >= 32 && c != 127 && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

// Returns the text in code page 1252. It is refused when it does not come back unchanged through
// ParaCp1252 then DeCp1252, or when any byte fails Representavel. Several callers use it only as a
// check and ignore the bytes.
QByteArray TextoDaSuite(const QString& texto, const QString& oQue) {
  const QByteArray bytes = ParaCp1252(texto);
  bool cabe = DeCp1252(bytes) == texto;
  for (char c : bytes) cabe = cabe && Representavel(static_cast<unsigned char>(c));
  if (!cabe)
    throw ErroAdmin(QStringLiteral("%1 %2 tem caracteres que a suíte não guarda (página de código 1252, sem "
                                   "caracteres de controle).")
                        .arg(oQue, Aspas(texto)));
  return bytes;
}

// Connects as SYSDBA with WIN1252 as both the connection and database character set. An empty
// senhaSysdba falls back to the suite's password. A non-empty arquivo selects the local engine,
// and criar creates the database instead of opening it.
std::unique_ptr<AnexoFirebird> Conectar(const DestinoBase& destino, bool criar = false) {
  ParametrosAnexo p;
  p.usuario = QStringLiteral("SYSDBA");
  p.senha = destino.senhaSysdba.isEmpty() ? QString::fromLatin1(kSenhaSysdbaDaSuite) : destino.senhaSysdba;
  p.conjuntoCaracteres = QStringLiteral("WIN1252");
  p.motorLocal = !destino.arquivo.isEmpty();
  p.criar = criar;
  p.conjuntoDaBase = QStringLiteral("WIN1252");
  return std::make_unique<AnexoFirebird>(ClienteFirebird::Biblioteca(QString()), destino.TextoDaBase(), p);
}

// Runs one statement in its own transaction, binding valores to the ? placeholders in order, then
// commits. It returns the row count the command reports. The inner block ends the command before
// Confirmar is called.
unsigned Executar(AnexoFirebird& anexo, const QString& sql, const std::vector<ValorCampo>& valores = {}) {
  TransacaoFirebird transacao(anexo);
  unsigned linhas = 0;
  {
    ComandoFirebird comando(anexo, transacao, sql);
    for (int i = 0; i < static_cast<int>(valores.size()); ++i) comando.DefinirParametro(i, valores[i]);
    linhas = comando.Executar();
  }
  transacao.Confirmar();
  return linhas;
}

// Returns the first row, or an empty vector when there is none; callers treat empty as "not
// found". The transaction only reads and is never confirmed here.
std::vector<ValorCampo> PrimeiraLinha(AnexoFirebird& anexo, const QString& sql, const std::vector<ValorCampo>& valores) {
  TransacaoFirebird transacao(anexo);
  ComandoFirebird comando(anexo, transacao, sql);
  for (int i = 0; i < static_cast<int>(valores.size()); ++i) comando.DefinirParametro(i, valores[i]);
  comando.Abrir();
  return comando.Proximo() ? comando.Linha() : std::vector<ValorCampo>{};
}

// The schema's statements, without comments and the closing COMMIT.
// The statements of a script as isql runs it: comment lines left out, each statement ended by the
// terminator in force, which SET TERM changes around the triggers' bodies.
QStringList ComandosDoArquivo(const QString& nome) {
  QFile arquivo(nome);
  arquivo.open(QIODevice::ReadOnly);
  QStringList linhas;
  // Drops the whole line when its first non-blank characters are "--". A comment that follows code
  // on the same line stays in the text.
  for (const QString& linha : QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n')))
    if (!linha.trimmed().startsWith(QStringLiteral("--"))) linhas << linha;
  const QString texto = linhas.join(QLatin1Char('\n'));
  static const QRegularExpression trocaDeTerminador(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                    QRegularExpression::CaseInsensitiveOption);
  QStringList comandos;
  QString terminador = QStringLiteral(";");
  qsizetype inicio = 0;
  // Each piece runs up to the terminator in force, and a text with no final terminator yields its
  // tail as the last piece. For example, "SET TERM ^ ;" is read up to ";" as "SET TERM ^", which
  // switches to "^". Trigger bodies then keep their inner ";" until "SET TERM ;" (read up to "^")
  // restores ";".
  while (inicio < texto.size()) {
    const qsizetype fim = texto.indexOf(terminador, inicio);
    const QString comando = texto.mid(inicio, fim < 0 ? -1 : fim - inicio).trimmed();
    inicio = fim < 0 ? texto.size() : fim + terminador.size();
    if (const QRegularExpressionMatch troca = trocaDeTerminador.match(comando); troca.hasMatch()) {
      terminador = troca.captured(1);
      continue;
    }
    // Empty pieces and COMMIT are skipped, because Executar commits each statement itself.
    if (!comando.isEmpty() && comando.compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive) != 0) comandos << comando;
  }
  return comandos;
}

// The tables, then the change counters the product screen asks instead of reading the tables.
QStringList ComandosDoEsquema() {
  // Both names are Qt resource paths. The tables' statements run before the counters'.
  return ComandosDoArquivo(QStringLiteral(":/sql/quilmora-esquema.sql")) +
         ComandosDoArquivo(QStringLiteral(":/sql/quilmora-contador.sql"));
}

void ExigirCnpj(const QString& cnpj) {
  // Only the form is checked: exactly 14 ASCII digits, with no check-digit test.
  static const QRegularExpression digitos(QStringLiteral("^[0-9]{14}$"));
  if (!digitos.match(cnpj).hasMatch())
    throw ErroAdmin(QStringLiteral("O CNPJ %1 deve ter 14 dígitos, sem pontos nem barras.").arg(Aspas(cnpj)));
}

// Rewrites every line that starts with ISC_PASSWORD= at column 0, giving it the suite's password
// in double quotes. When no such line exists, one is added.
void ReescreverArquivoDeSenha(const QString& arquivoSenha) {
  QFile arquivo(arquivoSenha);
  if (!arquivo.open(QIODevice::ReadOnly))
    throw ErroAdmin(QStringLiteral("Não foi possível ler %1: %2").arg(arquivoSenha, arquivo.errorString()));
  QStringList linhas = QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n'));
  arquivo.close();
  bool trocada = false;
  for (QString& linha : linhas)
    if (linha.startsWith(QStringLiteral("ISC_PASSWORD="))) {
      linha = QStringLiteral("ISC_PASSWORD=\"%1\"").arg(QLatin1String(kSenhaSysdbaDaSuite));
      trocada = true;
    }
  // The split always yields at least one piece. For "A\nB\n" the pieces are A, B and an empty one,
  // so the new line goes between B and the empty piece and the file still ends with a newline.
  if (!trocada) linhas.insert(linhas.last().isEmpty() ? linhas.size() - 1 : linhas.size(),
                              QStringLiteral("ISC_PASSWORD=\"%1\"").arg(QLatin1String(kSenhaSysdbaDaSuite)));
  // Written in place: the file keeps its owner and its permissions.
  if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(linhas.join(QLatin1Char('\n')).toUtf8()) < 0)
    throw ErroAdmin(QStringLiteral("A senha do SYSDBA foi trocada, mas %1 não pôde ser gravado: %2")
                        .arg(arquivoSenha, arquivo.errorString()));
}

void TrocarSenhaNaConexao(AnexoFirebird& anexo, const QString& arquivoSenha) {
  // The suite's fixed password, not a value from outside: user statements take no parameters.
  Executar(anexo, QStringLiteral("alter user SYSDBA password '%1' using plugin Srp").arg(QLatin1String(kSenhaSysdbaDaSuite)));
  // The file is rewritten only after the server has accepted the new password. A failure to write
  // the file therefore comes with the server already changed, as its message says.
  if (!arquivoSenha.isEmpty()) ReescreverArquivoDeSenha(arquivoSenha);
}

// Upper-cases the name with MaiusculasAZ, then checks, in this order, the code page, surrounding
// spaces, length and a leading letter. It returns the upper-cased form used both for storing and
// for every lookup.
QString NomeDoUsuario(const QString& nome) {
  if (nome.isEmpty()) throw ErroAdmin(QStringLiteral("O nome do usuário está vazio."));
  const QString maiusculo = MaiusculasAZ(nome);
  TextoDaSuite(maiusculo, QStringLiteral("O nome"));
  if (maiusculo.trimmed() != maiusculo)
    throw ErroAdmin(QStringLiteral("O nome %1 começa ou termina com espaço: o usuário não conseguiria entrar.").arg(Aspas(nome)));
  if (maiusculo.size() > kMaximoNome)
    throw ErroAdmin(QStringLiteral("O nome %1 tem %2 caracteres; a tabela USUARIOS guarda nomes de até %3.")
                        .arg(Aspas(nome)).arg(maiusculo.size()).arg(kMaximoNome));
  if (!maiusculo.at(0).isLetter())
    throw ErroAdmin(QStringLiteral("O nome %1 deve começar por uma letra: os direitos são codificados pela inicial.").arg(Aspas(nome)));
  return maiusculo;
}

// USUARIO and SENHA hold scrambled text, so every search scrambles the wanted name the same way
// rather than comparing plain text.
ValorCampo Embaralhado(const QString& texto) { return ValorCampo(EmbaralharSenha(texto)); }

bool UsuarioExiste(AnexoFirebird& anexo, const QString& nome) {
  return !PrimeiraLinha(anexo, QStringLiteral("select USUARIO from USUARIOS where USUARIO = ?"), {Embaralhado(nome)}).empty();
}

}  // namespace

// A local file becomes an absolute path for the embedded engine. A server gets the suite's fixed
// database path after ":", which is why servidor itself must not contain ":" (a port follows "/").
QString DestinoBase::TextoDaBase() const {
  if (!arquivo.isEmpty()) return QFileInfo(arquivo).absoluteFilePath();
  return servidor + QStringLiteral(":C:\\quilmora\\dados\\quilmora.bd");
}

// Reads the first line that starts with ISC_PASSWORD= after trimming, and takes the text after
// those 13 characters. One matching pair of double or single quotes is removed, so "abc" gives
// abc. A lone quote is kept, because of the size check.
QString SenhaDoArquivo(const QString& arquivoSenha) {
  QFile arquivo(arquivoSenha);
  if (!arquivo.open(QIODevice::ReadOnly))
    throw ErroAdmin(QStringLiteral("Não foi possível ler %1: %2").arg(arquivoSenha, arquivo.errorString()));
  for (QString linha : QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n'))) {
    linha = linha.trimmed();
    if (!linha.startsWith(QStringLiteral("ISC_PASSWORD="))) continue;
    QString senha = linha.mid(13);
    if (senha.size() >= 2 && (senha.startsWith(QLatin1Char('"')) || senha.startsWith(QLatin1Char('\''))) &&
        senha.endsWith(senha.at(0)))
      senha = senha.mid(1, senha.size() - 2);
    return senha;
  }
  throw ErroAdmin(QStringLiteral("%1 não tem a linha ISC_PASSWORD= com a senha do SYSDBA.").arg(arquivoSenha));
}

// The CNPJ, laboratory and existing-file refusals all happen before the database is created. The
// steps then run in order: the schema statements, each in its own transaction, then the units,
// then the single TABLAB row.
void CriarBaseDoSite(const DestinoBase& destino, const QString& cnpj, const QString& laboratorio,
                     const QString& arquivoSenha) {
  ExigirCnpj(cnpj);
  if (laboratorio.isEmpty() || laboratorio.size() > kMaximoLaboratorio)
    throw ErroAdmin(QStringLiteral("O nome do laboratório deve ter de 1 a %1 caracteres.").arg(kMaximoLaboratorio));
  TextoDaSuite(laboratorio, QStringLiteral("O laboratório"));
  if (!destino.arquivo.isEmpty() && QFileInfo::exists(destino.arquivo))
    throw ErroAdmin(QStringLiteral("%1 já existe; nada foi alterado.").arg(destino.arquivo));
  std::unique_ptr<AnexoFirebird> anexo = Conectar(destino, true);
  for (const QString& comando : ComandosDoEsquema()) Executar(*anexo, comando);
  for (const QString& unidade : kUnidades)
    Executar(*anexo, QStringLiteral("insert into UNIDADES (UNIDADE) values (?)"), {ValorCampo(unidade)});
  Executar(*anexo, QStringLiteral("insert into TABLAB (LOJA, LABORATORIO) values (?, ?)"),
           {ValorCampo(cnpj), ValorCampo(laboratorio)});
  // The password changes only on a server, and only when the connection used a password other than
  // the suite's. A local file, or a server already on the suite's password, is left as it is.
  if (destino.arquivo.isEmpty() && !destino.senhaSysdba.isEmpty() &&
      destino.senhaSysdba != QLatin1String(kSenhaSysdbaDaSuite))
    TrocarSenhaNaConexao(*anexo, arquivoSenha);
}

// Connects with destino.senhaSysdba, which the command line fills from the same password file,
// then changes the password.
void TrocarSenhaSysdba(const DestinoBase& destino, const QString& arquivoSenha) {
  std::unique_ptr<AnexoFirebird> anexo = Conectar(destino);
  TrocarSenhaNaConexao(*anexo, arquivoSenha);
}

QStringList NomesDosDireitos() {
  QStringList nomes;
  for (const DireitoDeAcesso& direito : kDireitos) nomes << QString::fromLatin1(direito.nome);
  return nomes;
}

// Builds ACESSO as all kSemDireito, then writes each requested right's code at posicao-1. A
// repeated right writes the same character again. An unknown name, or a code that fails
// Representavel, refuses the whole user. All checks run before connecting.
void IncluirUsuario(const DestinoBase& destino, const QString& nome, const QString& senha, const QStringList& direitos) {
  const QString usuario = NomeDoUsuario(nome);
  // Each right's code is derived from the first byte of the upper-cased name in code page 1252.
  const QByteArray inicial = ParaCp1252(usuario).left(1);
  QByteArray acesso(kTamanhoAcesso, kSemDireito);
  for (const QString& pedido : direitos) {
    const DireitoDeAcesso* achado = nullptr;
    for (const DireitoDeAcesso& direito : kDireitos)
      if (pedido == QLatin1String(direito.nome)) achado = &direito;
    if (!achado)
      throw ErroAdmin(QStringLiteral("Direito desconhecido: %1. Os direitos são: %2.")
                          .arg(Aspas(pedido), NomesDosDireitos().join(QStringLiteral(", "))));
    const unsigned char codigo = CodigoDoDireito(static_cast<unsigned char>(inicial[0]), *achado);
    if (!Representavel(codigo))
      throw ErroAdmin(QStringLiteral("O direito %1 não pode ser codificado para um nome que começa por %2.")
                          .arg(Aspas(pedido), Aspas(usuario.left(1))));
    acesso[achado->posicao - 1] = static_cast<char>(codigo);
  }
  if (senha.isEmpty()) throw ErroAdmin(QStringLiteral("A senha está vazia."));
  // The password is upper-cased like the name before it is scrambled, and the length limit applies
  // to the upper-cased text.
  const QString senhaMaiuscula = MaiusculasAZ(senha);
  TextoDaSuite(senhaMaiuscula, QStringLiteral("A senha"));
  if (senhaMaiuscula.size() > kMaximoSenha)
    throw ErroAdmin(QStringLiteral("A senha tem %1 caracteres; a tabela USUARIOS guarda senhas de até %2.")
                        .arg(senhaMaiuscula.size()).arg(kMaximoSenha));
  std::unique_ptr<AnexoFirebird> anexo = Conectar(destino);
  // An existing user is refused rather than overwritten. The new row starts with LOGADO 'N'.
  if (UsuarioExiste(*anexo, usuario)) throw ErroAdmin(QStringLiteral("O usuário %1 já existe.").arg(usuario));
  Executar(*anexo, QStringLiteral("insert into USUARIOS (USUARIO, SENHA, ACESSO, LOGADO) values (?, ?, ?, 'N')"),
           {Embaralhado(usuario), Embaralhado(senhaMaiuscula), ValorCampo(DeCp1252(acesso))});
}

void ExcluirUsuario(const DestinoBase& destino, const QString& nome) {
  const QString usuario = NomeDoUsuario(nome);
  std::unique_ptr<AnexoFirebird> anexo = Conectar(destino);
  // The delete matches the scrambled name, and zero deleted rows means the user did not exist. The
  // workstation rows are then left untouched, because the refusal comes first.
  if (Executar(*anexo, QStringLiteral("delete from USUARIOS where USUARIO = ?"), {Embaralhado(usuario)}) == 0)
    throw ErroAdmin(QStringLiteral("O usuário %1 não existe.").arg(usuario));
  // The user's workstation row goes with the user: it names the user and nobody else.
  Executar(*anexo, QStringLiteral("delete from ESTACOES where upper(USUARIO) = ?"), {ValorCampo(usuario)});
}

// Binds one user to one workstation. A workstation held by another user is refused, and so is a
// user already on a different workstation. Binding the same pair again updates the existing row
// through "matching (ESTACAO)".
void VincularEstacao(const DestinoBase& destino, const QString& nome, const QString& estacao, const QString& cnpj,
                     const QString& baseDeTrabalho) {
  const QString usuario = NomeDoUsuario(nome);
  static const QRegularExpression codigo(QStringLiteral("^[A-Za-z0-9]{1,%1}$").arg(kMaximoEstacao));
  if (!codigo.match(estacao).hasMatch())
    throw ErroAdmin(QStringLiteral("A estação %1 deve ter de 1 a %2 letras ou algarismos.").arg(Aspas(estacao)).arg(kMaximoEstacao));
  if (!cnpj.isEmpty()) ExigirCnpj(cnpj);
  // By default the workstation code goes into the folder name: estacao 01 gives
  // C:\quilmora\Interfac01\dados.bd.
  const QString base = baseDeTrabalho.isEmpty()
                           ? QStringLiteral("C:\\quilmora\\Interfac%1\\dados.bd").arg(estacao)
                           : baseDeTrabalho;
  TextoDaSuite(base, QStringLiteral("A base de trabalho"));
  std::unique_ptr<AnexoFirebird> anexo = Conectar(destino);
  if (!UsuarioExiste(*anexo, usuario))
    throw ErroAdmin(QStringLiteral("O usuário %1 não existe; inclua-o antes de vinculá-lo a uma estação.").arg(usuario));
  const std::vector<ValorCampo> daEstacao =
      PrimeiraLinha(*anexo, QStringLiteral("select USUARIO from ESTACOES where ESTACAO = ?"), {ValorCampo(estacao)});
  // ESTACOES.USUARIO is compared after upper-casing, so a row written in any case still counts as
  // the same user.
  if (!daEstacao.empty() && MaiusculasAZ(ValorComoTexto(daEstacao[0])) != usuario)
    throw ErroAdmin(QStringLiteral("A estação %1 já é do usuário %2.").arg(estacao, ValorComoTexto(daEstacao[0])));
  const std::vector<ValorCampo> doUsuario = PrimeiraLinha(
      *anexo, QStringLiteral("select ESTACAO from ESTACOES where upper(USUARIO) = ? and ESTACAO <> ?"),
      {ValorCampo(usuario), ValorCampo(estacao)});
  if (!doUsuario.empty())
    throw ErroAdmin(QStringLiteral("O usuário %1 já está na estação %2.").arg(usuario, ValorComoTexto(doUsuario[0])));
  // Without a CNPJ, the store number comes from the first TABLAB row.
  QString loja = cnpj;
  if (loja.isEmpty()) {
    const std::vector<ValorCampo> tablab = PrimeiraLinha(*anexo, QStringLiteral("select first 1 LOJA from TABLAB"), {});
    if (tablab.empty())
      throw ErroAdmin(QStringLiteral("A base não tem a linha da loja (TABLAB): informe o CNPJ com --cnpj."));
    loja = ValorComoTexto(tablab[0]);
  }
  Executar(*anexo,
           QStringLiteral("update or insert into ESTACOES (ESTACAO, DATBASNAM, TIPO, EMUSO, USUARIO, CNPJ) "
                          "values (?, ?, 'BALCAO', 'N', ?, ?) matching (ESTACAO)"),
           {ValorCampo(estacao), ValorCampo(base), ValorCampo(usuario), ValorCampo(loja)});
}

// All values are validated before the file is touched. Each line that starts with a key's label
// from RotuloDaChave is replaced, labels not found are appended, and the whole file is rewritten
// in code page 1252 with CR LF.
void EscreverIni(const QString& arquivo, const QString& servidor, const QString& corDeFundo, const QString& vendaSemLote,
                 const QString& laboratorio) {
  if (servidor.isEmpty()) throw ErroAdmin(QStringLiteral("Falta o endereço do servidor (--servidor)."));
  if (servidor.contains(QLatin1Char(':')))
    throw ErroAdmin(QStringLiteral("O endereço %1 tem \":\"; a porta se escreve depois de uma barra: host/porta "
                                   "(por exemplo 192.168.0.10/3050).")
                        .arg(Aspas(servidor)));
  // The result is not used; the call serves only as the colour's check.
  TextoParaInteiro(corDeFundo);
  if (vendaSemLote != QLatin1String("SIM") && vendaSemLote != QLatin1String("NAO"))
    throw ErroAdmin(QStringLiteral("--venda-sem-lote aceita SIM ou NAO, não %1.").arg(Aspas(vendaSemLote)));
  const QList<QPair<QString, QString>> valores = {
      {QStringLiteral("IP DO SERVIDOR CENTRAL"), servidor},
      {QStringLiteral("COR DE FUNDO DAS TELAS"), corDeFundo},
      {QStringLiteral("LOG DE ATIVIDADES"), QStringLiteral("SIM")},
      {QStringLiteral("LABORATORIO PADRAO"), laboratorio},
      {QStringLiteral("TEMPO PARA LOGOFF AUTOMATICO"), QStringLiteral("0")},
      {QStringLiteral("PERMITIR VENDA MESMO SEM LOTE VALIDO NO ESTOQUE"), vendaSemLote},
  };
  for (const auto& [chave, valor] : valores) {
    TextoDaSuite(valor, chave);
    if (valor.size() > kMaximoValorIni)
      throw ErroAdmin(QStringLiteral("%1: o valor tem mais de %2 caracteres.").arg(chave).arg(kMaximoValorIni));
  }
  // The other programs' settings of an existing file stay as they are; only these lines change.
  QList<QByteArray> linhas;
  QFile existente(arquivo);
  if (existente.exists()) {
    if (!existente.open(QIODevice::ReadOnly))
      throw ErroAdmin(QStringLiteral("Não foi possível ler %1: %2").arg(arquivo, existente.errorString()));
    // The file is split on LF. A final empty piece left by the last newline is removed and each
    // line loses its CR, so writing with CR LF does not double the line ends.
    linhas = existente.readAll().split('\n');
    existente.close();
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    for (QByteArray& linha : linhas)
      if (linha.endsWith('\r')) linha.chop(1);
  } else {
    linhas << QByteArray("[QUILMORA - CONFIGURACAO DO SITE]");
  }
  for (const auto& [chave, valor] : valores) {
    const QByteArray rotulo = ParaCp1252(RotuloDaChave(chave));
    const QByteArray nova = rotulo + ' ' + ParaCp1252(valor);
    bool achada = false;
    // Every line that starts with the label is replaced, so duplicate lines all receive the new
    // value.
    for (QByteArray& linha : linhas)
      if (linha.left(rotulo.size()) == rotulo) {
        linha = nova;
        achada = true;
      }
    if (!achada) linhas << nova;
  }
  QFile saida(arquivo);
  if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate) || saida.write(linhas.join("\r\n") + "\r\n") < 0)
    throw ErroAdmin(QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, saida.errorString()));
}
