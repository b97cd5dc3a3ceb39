// tessaly-admin: the site tool of the pharmacy's administrator (creates the database, users, workstations, QUILMORA.INI).
#include <QCoreApplication>
#include <QHash>
#include <cstdio>

#include "data/explicacao_conexao.h"
#include "data/erro_banco.h"
#include "comum/erros.h"
#include "site_admin.h"

namespace {

// The process exits with 0 on success, 1 for any refusal or database error caught in main, and 2
// when no command is given.
constexpr int kSaidaRecusa = 1;
constexpr int kSaidaUso = 2;

const char kUso[] =
    "uso: tessaly-admin COMANDO [opções]\n"
    "  criar-base --cnpj CNPJ --laboratorio NOME (--servidor END [--arquivo-senha ARQ | --senha-sysdba S] | --banco ARQUIVO)\n"
    "      cria a base vazia do site: tabelas, unidades e a linha da loja; com a senha atual do SYSDBA\n"
    "      dá ao SYSDBA a senha da suíte e a grava em ARQ\n"
    "  senha-sysdba --servidor END --arquivo-senha ARQ   dá ao SYSDBA a senha da suíte e a grava em ARQ\n"
    "  incluir-usuario NOME SENHA [--direitos programa,custo] (--servidor END | --banco ARQUIVO)\n"
    "  excluir-usuario NOME (--servidor END | --banco ARQUIVO)\n"
    "  vincular-estacao NOME ESTACAO [--cnpj CNPJ] [--base-trabalho CAMINHO] (--servidor END | --banco ARQUIVO)\n"
    "  escrever-ini ARQUIVO --servidor END [--cor N] [--venda-sem-lote SIM|NAO] [--laboratorio NOME]\n"
    "END é o endereço do servidor como em QUILMORA.INI: host ou host/porta.\n";

// Every message, success lines included, goes to stderr in UTF-8 followed by a newline.
void Escrever(const QString& texto) {
  const QByteArray bytes = texto.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
}

struct Argumentos {
  QStringList posicionais;
  QHash<QString, QString> opcoes;
};

// Each "--name" takes the next argument as its value, even when that argument starts with "--". An
// option in last place is refused, and a repeated option keeps its last value because
// QHash::insert replaces.
Argumentos Ler(const QStringList& lista) {
  Argumentos a;
  for (int i = 0; i < lista.size(); ++i) {
    if (!lista[i].startsWith(QStringLiteral("--"))) {
      a.posicionais << lista[i];
      continue;
    }
    if (i + 1 >= lista.size()) throw ErroAdmin(QStringLiteral("Falta o valor de %1.").arg(lista[i]));
    a.opcoes.insert(lista[i].mid(2), lista[i + 1]);
    ++i;
  }
  return a;
}

// Requires the exact count of positional arguments and refuses options not in the list. It never
// requires an option; each command checks that itself.
void ExigirSomente(const Argumentos& a, int posicionais, const QStringList& opcoes) {
  if (a.posicionais.size() != posicionais)
    throw ErroAdmin(QStringLiteral("Este comando espera %1 argumento(s) além das opções.").arg(posicionais));
  for (auto it = a.opcoes.cbegin(); it != a.opcoes.cend(); ++it)
    if (!opcoes.contains(it.key())) throw ErroAdmin(QStringLiteral("Opção desconhecida: --%1.").arg(it.key()));
}

// Exactly one of --servidor and --banco must be given. When --arquivo-senha is present, the
// password read from that file replaces any --senha-sysdba.
DestinoBase Destino(const Argumentos& a) {
  DestinoBase destino;
  destino.servidor = a.opcoes.value(QStringLiteral("servidor"));
  destino.arquivo = a.opcoes.value(QStringLiteral("banco"));
  if (destino.servidor.isEmpty() == destino.arquivo.isEmpty())
    throw ErroAdmin(QStringLiteral("Informe o servidor (--servidor host ou host/porta) ou um arquivo local (--banco), um dos dois."));
  if (destino.servidor.contains(QLatin1Char(':')))
    throw ErroAdmin(QStringLiteral("O endereço \"%1\" tem \":\"; a porta se escreve depois de uma barra: host/porta.")
                        .arg(destino.servidor));
  destino.senhaSysdba = a.opcoes.value(QStringLiteral("senha-sysdba"));
  const QString arquivoSenha = a.opcoes.value(QStringLiteral("arquivo-senha"));
  if (!arquivoSenha.isEmpty()) destino.senhaSysdba = SenhaDoArquivo(arquivoSenha);
  return destino;
}

const QStringList kOpcoesBase = {QStringLiteral("servidor"), QStringLiteral("banco")};

// The allowed options are checked first, then the operation runs. The success line is printed only
// if the operation returned normally.
void Executar(const QString& comando, const Argumentos& a) {
  if (comando == QLatin1String("criar-base")) {
    ExigirSomente(a, 0, kOpcoesBase + QStringList{QStringLiteral("cnpj"), QStringLiteral("laboratorio"),
                                                  QStringLiteral("arquivo-senha"), QStringLiteral("senha-sysdba")});
    CriarBaseDoSite(Destino(a), a.opcoes.value(QStringLiteral("cnpj")), a.opcoes.value(QStringLiteral("laboratorio")),
                    a.opcoes.value(QStringLiteral("arquivo-senha")));
    Escrever(QStringLiteral("Base do site criada."));
  } else if (comando == QLatin1String("senha-sysdba")) {
    ExigirSomente(a, 0, {QStringLiteral("servidor"), QStringLiteral("arquivo-senha")});
    // This check is needed because ExigirSomente refuses unknown options but never requires one.
    if (!a.opcoes.contains(QStringLiteral("arquivo-senha")))
      throw ErroAdmin(QStringLiteral("Informe o arquivo com a senha atual do SYSDBA (--arquivo-senha)."));
    TrocarSenhaSysdba(Destino(a), a.opcoes.value(QStringLiteral("arquivo-senha")));
    Escrever(QStringLiteral("O SYSDBA tem agora a senha da suíte."));
  } else if (comando == QLatin1String("incluir-usuario")) {
    // Only kOpcoesBase and direitos are accepted here, so the connection uses the suite's SYSDBA
    // password.
    ExigirSomente(a, 2, kOpcoesBase + QStringList{QStringLiteral("direitos")});
    // Without --direitos the user gets "programa". An explicit empty value splits into no names
    // and grants nothing.
    const QString direitos = a.opcoes.value(QStringLiteral("direitos"), QStringLiteral("programa"));
    IncluirUsuario(Destino(a), a.posicionais[0], a.posicionais[1], direitos.split(QLatin1Char(','), Qt::SkipEmptyParts));
    Escrever(QStringLiteral("Usuário incluído."));
  } else if (comando == QLatin1String("excluir-usuario")) {
    ExigirSomente(a, 1, kOpcoesBase);
    ExcluirUsuario(Destino(a), a.posicionais[0]);
    Escrever(QStringLiteral("Usuário excluído."));
  } else if (comando == QLatin1String("vincular-estacao")) {
    ExigirSomente(a, 2, kOpcoesBase + QStringList{QStringLiteral("cnpj"), QStringLiteral("base-trabalho")});
    VincularEstacao(Destino(a), a.posicionais[0], a.posicionais[1], a.opcoes.value(QStringLiteral("cnpj")),
                    a.opcoes.value(QStringLiteral("base-trabalho")));
    Escrever(QStringLiteral("Estação vinculada."));
  } else if (comando == QLatin1String("escrever-ini")) {
    ExigirSomente(a, 1, {QStringLiteral("servidor"), QStringLiteral("cor"), QStringLiteral("venda-sem-lote"),
                         QStringLiteral("laboratorio")});
    // Without --cor or --venda-sem-lote these defaults apply. Without --laboratorio the value is
    // empty.
    EscreverIni(a.posicionais[0], a.opcoes.value(QStringLiteral("servidor")),
                a.opcoes.value(QStringLiteral("cor"), QStringLiteral("12632256")),
                a.opcoes.value(QStringLiteral("venda-sem-lote"), QStringLiteral("SIM")),
                a.opcoes.value(QStringLiteral("laboratorio")));
    Escrever(QStringLiteral("%1 gravado.").arg(a.posicionais[0]));
  } else {
    throw ErroAdmin(QStringLiteral("Comando desconhecido: %1.").arg(comando));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication aplicacao(argc, argv);
  QStringList argumentos = QCoreApplication::arguments().mid(1);
  if (argumentos.isEmpty()) {
    std::fputs(kUso, stderr);
    return kSaidaUso;
  }
  // The first argument is the command and the rest are parsed as its arguments.
  const QString comando = argumentos.takeFirst();
  QString servidor;
  try {
    const Argumentos lidos = Ler(argumentos);
    // servidor is declared outside the try so the database branch can pass it to
    // ExplicacaoDaConexao. It stays empty when Ler refuses.
    servidor = lidos.opcoes.value(QStringLiteral("servidor"));
    Executar(comando, lidos);
    return 0;
  } catch (const EDatabaseError& falha) {
    const QString explicacao = ExplicacaoDaConexao(falha, servidor);
    Escrever(QStringLiteral("Erro do banco de dados: ") + falha.mensagem());
    // The explanation is printed after the server's message and only when ExplicacaoDaConexao
    // returns text.
    if (!explicacao.isEmpty()) Escrever(explicacao);
  } catch (const ErroAplicacao& falha) {
    Escrever(falha.mensagem());
  }
  return kSaidaRecusa;
}
