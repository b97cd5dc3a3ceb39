// The administrator's steps of the README with the site tool on a private server run by another
// system user, a clerk added by the tool signing in on a real desktop, and the tool's refusals.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "config/configuracao_site.h"
#include "data/conexao_sql.h"
#include "comum/estado_sessao.h"
#include "support/arquivos.h"
#include "support/consulta.h"
#include "support/programa.h"
#include "support/servidor_firebird.h"
#include "support/tela_real.h"

namespace {

// The system user that runs the private server, as Debian's server runs as firebird.
const QString kUsuarioDoServidor = QStringLiteral("tessalyfb");
// Passed to criar-base, and expected back in the LOJA column of TABLAB.
const QString kCnpj = QStringLiteral("12345678000195");

// Window point of the navigator button with that index, 25 pixels apart from x 16 and 12 pixels
// into the button: Incluir (4) gives x 128 and Gravar (6) gives x 178, both at y 36.
QPoint Navegador(int botao) { return {16 + 25 * botao + 12, 36}; }
enum BotaoNavegador { Incluir = 4, Gravar = 6 };
// Clicked to put the focus on the description field before typing.
const QPoint kDescricao(376, 206);

// Exit code and the merged output, so a refusal's reason can be searched for whichever channel the
// tool prints it on.
struct Saida {
  int codigo = -1;
  QString texto;
};

// Runs the tool at the path built in as TESSALY_ADMIN and waits at most two minutes for it to end.
Saida Admin(const QStringList& argumentos) {
  QProcess processo;
  processo.setProcessChannelMode(QProcess::MergedChannels);
  processo.start(QStringLiteral(TESSALY_ADMIN), argumentos);
  processo.waitForFinished(120000);
  return {processo.exitCode(), QString::fromUtf8(processo.readAll())};
}

// The server's system user, made when the machine does not have it yet.
uid_t UsuarioDoServidor() {
  // A system account with no home and a nologin shell is created only when the name is missing.
  if (getpwnam(kUsuarioDoServidor.toUtf8().constData()) == nullptr)
    QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                                  QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                                  kUsuarioDoServidor});
  const passwd* conta = getpwnam(kUsuarioDoServidor.toUtf8().constData());
  // Returns 0 when the account still does not exist; SetUp rejects 0 because it is root's uid and
  // could not prove the ownership checks.
  return conta ? conta->pw_uid : 0;
}

class Administracao : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starting a server as another user and changing file owners needs root, so without root the
    // test is skipped, not failed.
    if (geteuid() != 0) GTEST_SKIP() << "a server run by another system user needs root to start it";
    uidServidor_ = UsuarioDoServidor();
    ASSERT_NE(uidServidor_, 0u);
    // The server's user walks into the test's folders, as into /var/lib/firebird.
    chmod(pasta_.path().toLocal8Bit().constData(), 0755);
    QDir().mkpath(Caminho(QStringLiteral("dados")));
    // A trailing colon makes chown also set the group to the user's login group.
    QProcess::execute(QStringLiteral("chown"), {kUsuarioDoServidor + QLatin1Char(':'), Caminho(QStringLiteral("dados"))});
    servidor_ = std::make_unique<ServidorFirebirdTeste>(Caminho(QStringLiteral("servidor")), Caminho(QStringLiteral("dados/quilmora.fdb")));
    // The server starts with the password it is installed with; the password file written next
    // carries that same password, as a newly installed server's file does.
    servidor_->IniciarComo(kUsuarioDoServidor, QStringLiteral("instalado"));
    EscreverArquivo(Caminho(QStringLiteral("SYSDBA.password")),
                    "# Password for firebird SYSDBA user\nISC_USER=sysdba\nISC_PASSWORD=\"instalado\"\n");
  }
  QString Caminho(const QString& nome) const { return pasta_.filePath(nome); }
  // Adds the server's address to each tool command that talks to the server.
  QStringList Site(const QStringList& argumentos) { return argumentos + QStringList{QStringLiteral("--servidor"), servidor_->endereco()}; }
  // One connection is opened on first use and reused by later queries. It goes through the alias
  // that databases.conf maps to the file, in WIN1252, and each row comes back as one string with
  // its columns joined by "|".
  QStringList Linhas(const QString& sql) {
    if (!conexao_)
      conexao_ = std::make_unique<ConexaoSQL>(QStringLiteral("Teste"),
                                              servidor_->endereco() + QStringLiteral(":C:\\quilmora\\dados\\quilmora.bd"),
                                              QStringLiteral("WIN1252"));
    return LinhasDaConsulta(*conexao_, sql);
  }
  // Creates the database with the password file, the CNPJ and the laboratory name; each test that
  // needs a site calls it first.
  void CriarSite() {
    const Saida r = Admin(Site({QStringLiteral("criar-base"), QStringLiteral("--arquivo-senha"), Caminho(QStringLiteral("SYSDBA.password")),
                                QStringLiteral("--cnpj"), kCnpj, QStringLiteral("--laboratorio"), QStringLiteral("Farmacia Nova")}));
    ASSERT_EQ(r.codigo, 0) << r.texto.toStdString();
  }

  QTemporaryDir pasta_;
  uid_t uidServidor_ = 0;
  std::unique_ptr<ServidorFirebirdTeste> servidor_;
  std::unique_ptr<ConexaoSQL> conexao_;
};

// Follows the README steps from creating the site to a clerk saving the first product on a real
// desktop.
TEST_F(Administracao, TheReadmeStepsGiveASiteWhereAToolAddedClerkSignsInAndInsertsTheFirstProduct) {
  // A desktop for the tests must be available before anything is created.
  ASSERT_FALSE(TelaDosTestes().isEmpty());
  // The database is made through the server that serves it: the server's user owns the file.
  CriarSite();
  struct stat estado {};
  ASSERT_EQ(stat(Caminho(QStringLiteral("dados/quilmora.fdb")).toLocal8Bit().constData(), &estado), 0);
  // The file belongs to the server's user, which shows the tool had the server create it.
  EXPECT_EQ(estado.st_uid, uidServidor_);
  // The tool replaced the installed password in the file with the suite's password.
  EXPECT_TRUE(LerArquivo(Caminho(QStringLiteral("SYSDBA.password"))).contains("ISC_PASSWORD=\"brightoak\""));
  EXPECT_EQ(Linhas(QStringLiteral("select LOJA, LABORATORIO from TABLAB")), QStringList{kCnpj + QStringLiteral("|Farmacia Nova")});
  // The site starts with 12 rows in UNIDADES.
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from UNIDADES")), QStringList{QStringLiteral("12")});
  // The product screen asks the tables' change counters instead of reading the tables.
  EXPECT_EQ(Linhas(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$TRIGGERS where RDB$TRIGGER_NAME starting with "
                                  "'MUDANCAS_' and RDB$TRIGGER_INACTIVE = 0 order by 1")),
            (QStringList{QStringLiteral("COMPONEN"), QStringLiteral("ESTLOTE")}));
  // gen_id with step 0 reads the generator without moving it, so comparing it after the save shows
  // whether the insert counted as a change.
  const QString contador = QStringLiteral("select gen_id(MUDANCAS_COMPONEN, 0) from RDB$DATABASE");
  const QStringList contadorAntes = Linhas(contador);

  for (const QStringList& passo :
       {Site({QStringLiteral("incluir-usuario"), QStringLiteral("clara"), QStringLiteral("4321"), QStringLiteral("--direitos"),
              QStringLiteral("programa,custo")}),
        Site({QStringLiteral("vincular-estacao"), QStringLiteral("clara"), QStringLiteral("01")}),
        QStringList{QStringLiteral("escrever-ini"), Caminho(QStringLiteral("estacao/QUILMORA.INI")), QStringLiteral("--servidor"),
                    servidor_->endereco(), QStringLiteral("--laboratorio"), QStringLiteral("Farmacia Nova")}}) {
    // The workstation folder is made before each step, so escrever-ini has a folder to write
    // QUILMORA.INI into.
    QDir().mkpath(Caminho(QStringLiteral("estacao")));
    const Saida r = Admin(passo);
    ASSERT_EQ(r.codigo, 0) << passo.join(' ').toStdString() << ": " << r.texto.toStdString();
  }

  // The clerk's workstation: a new suite folder, the site's QUILMORA.INI beside the program.
  ProgramaNaTela programa(TelaDosTestes(), Caminho(QStringLiteral("estacao")), Caminho(QStringLiteral("quilmora")));
  ASSERT_TRUE(programa.Iniciar());
  // Signs in with the name and password that incluir-usuario stored.
  programa.Entrar(QStringLiteral("clara"), QStringLiteral("4321"));
  // An empty site asks for the first product's code, as the sign-in does on an empty product list.
  ASSERT_TRUE(programa.ResponderDialogo());
  // The caption shows the name in upper case and the workstation 01 that vincular-estacao bound.
  EXPECT_TRUE(programa.TituloDaJanela().contains(QStringLiteral("\"CLARA\"   Estação: 01"))) << programa.TituloDaJanela().toStdString();
  programa.Clicar(Navegador(Incluir));
  while (programa.HaDialogo()) programa.ResponderDialogo();
  programa.Clicar(kDescricao);
  programa.Digitar(QStringLiteral("Luva nitrilica"));
  programa.Clicar(Navegador(Gravar));
  const QString consulta = QStringLiteral("select CODIGO, COMPONENTE, GRUPO from COMPONEN");
  QStringList linhas = Linhas(consulta);
  // Polls up to 100 times at 100 ms, about ten seconds, because the saved row can reach the server
  // some time after the click.
  for (int i = 0; i < 100 && linhas != QStringList{QStringLiteral("000001|Luva nitrilica|SUP")}; ++i) {
    QThread::msleep(100);
    linhas = Linhas(consulta);
  }
  EXPECT_EQ(linhas, QStringList{QStringLiteral("000001|Luva nitrilica|SUP")}) << programa.Linhas().join('\n').toStdString();
  // The insert moved the change counter.
  EXPECT_NE(Linhas(contador), contadorAntes);
  // The program wrote no crash report during the run.
  EXPECT_TRUE(programa.RelatoriosDeFalha().isEmpty()) << programa.Linhas().join('\n').toStdString();
  programa.Encerrar();
}

TEST_F(Administracao, BadInputIsRefusedWithItsReasonAndChangesNothing) {
  CriarSite();
  // bruno is created first so the duplicate case has a user to collide with; "Bruno" also
  // collides, since names are compared in upper case.
  ASSERT_EQ(Admin(Site({QStringLiteral("incluir-usuario"), QStringLiteral("bruno"), QStringLiteral("abc")})).codigo, 0);
  const QString usuarios = QStringLiteral("select USUARIO, SENHA, ACESSO from USUARIOS");
  const QStringList antes = Linhas(usuarios);
  // Each case pairs the arguments with a piece of the reason the tool must print.
  const struct {
    QStringList argumentos;
    const char* motivo;
  } casos[] = {
      {Site({"incluir-usuario", "Bruno", "xyz"}), "O usuário BRUNO já existe."},
      {Site({"incluir-usuario", "carla", "abc", "--direitos", "programa,vender"}),
       "Direito desconhecido: \"vender\". Os direitos são: programa, custo."},
      {Site({"incluir-usuario", "çelia", "abc", "--direitos", "custo"}),
       "O direito \"custo\" não pode ser codificado para um nome que começa por \"ç\"."},
      {Site({"incluir-usuario", "ana\u2713", "abc"}), "tem caracteres que a suíte não guarda"},
      {Site({"incluir-usuario", "1ana", "abc"}), "deve começar por uma letra"},
      {Site({"incluir-usuario", "maximilianoaugusto", "abc"}), "a tabela USUARIOS guarda nomes de até 15"},
      {Site({"incluir-usuario", "dora", "1234567"}), "guarda senhas de até 6"},
      {Site({"excluir-usuario", "ninguem"}), "O usuário NINGUEM não existe."},
      {Site({"vincular-estacao", "ninguem", "02"}), "O usuário NINGUEM não existe; inclua-o antes"},
      {{"escrever-ini", Caminho(QStringLiteral("QUILMORA.INI")), "--servidor", "127.0.0.1:3050"}, "host/porta"},
      {{"incluir-usuario", "eva", "abc", "--servidor", "127.0.0.1:3050"}, "host/porta"},
  };
  for (const auto& caso : casos) {
    const Saida r = Admin(caso.argumentos);
    // Each refusal ends with exit code 1.
    EXPECT_EQ(r.codigo, 1) << caso.argumentos.join(' ').toStdString();
    EXPECT_TRUE(r.texto.contains(QString::fromUtf8(caso.motivo))) << r.texto.toStdString();
  }
  // After all the refusals the users are unchanged, no workstation is bound and no INI file was
  // written.
  EXPECT_EQ(Linhas(usuarios), antes);
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from ESTACOES")), QStringList{QStringLiteral("0")});
  EXPECT_FALSE(QFile::exists(Caminho(QStringLiteral("QUILMORA.INI"))));
  // A second creation over the same site is refused by the server and leaves the data alone.
  const Saida denovo = Admin(Site({QStringLiteral("criar-base"), QStringLiteral("--cnpj"), kCnpj, QStringLiteral("--laboratorio"),
                                   QStringLiteral("Outra")}));
  // Run over an existing site, creation fails and the laboratory name stays as the first creation
  // left it.
  EXPECT_EQ(denovo.codigo, 1);
  EXPECT_EQ(Linhas(QStringLiteral("select LABORATORIO from TABLAB")), QStringList{QStringLiteral("Farmacia Nova")});
}

// The project's script, run as root, gives the database it made to the server's user: the server
// opens it and the program starts on it.
TEST_F(Administracao, TheScriptsDatabaseBelongsToTheServersUser) {
  const QString base = Caminho(QStringLiteral("dados/quilmora.fdb"));
  // The script is given --dono, which must leave the file owned by the server's user with mode
  // 0660.
  CriarBase(QStringLiteral("quilmora"), base, {QStringLiteral("--demo"), QStringLiteral("--dono"), kUsuarioDoServidor});
  struct stat estado {};
  ASSERT_EQ(stat(base.toLocal8Bit().constData(), &estado), 0);
  EXPECT_EQ(estado.st_uid, uidServidor_);
  EXPECT_EQ(estado.st_mode & 0777, 0660u);
  // The server still has the password it was installed with: the tool's step gives it the suite's.
  const Saida senha = Admin(Site({QStringLiteral("senha-sysdba"), QStringLiteral("--arquivo-senha"), Caminho(QStringLiteral("SYSDBA.password"))}));
  ASSERT_EQ(senha.codigo, 0) << senha.texto.toStdString();
  EXPECT_TRUE(LerArquivo(Caminho(QStringLiteral("SYSDBA.password"))).contains("ISC_PASSWORD=\"brightoak\""));
  QDir().mkpath(Caminho(QStringLiteral("quilmora")));
  ProgramaEmTeste programa(Caminho(QStringLiteral("estacao")), Caminho(QStringLiteral("quilmora")));
  programa.DefinirIni(LinhaIni(QStringLiteral("IP DO SERVIDOR CENTRAL"), servidor_->endereco()));
  // The program must start on the database the script made: it must end with code 0 and must have
  // shown its window.
  const ResultadoPrograma r = programa.Executar();
  ASSERT_TRUE(r.terminou);
  EXPECT_EQ(r.codigoSaida, 0) << r.erroPadrao.toStdString();
  EXPECT_TRUE(r.janelaMostrada) << r.erroPadrao.toStdString();
}

// Each common mistake of a new site, made for real against the server, keeps the suite's lead line
// and adds what to fix.
TEST_F(Administracao, EachCommonConnectionMistakeSaysWhatToFix) {
  CriarSite();
  const QString base = Caminho(QStringLiteral("dados/quilmora.fdb"));
  const QString apelidos = Caminho(QStringLiteral("servidor/databases.conf"));
  // The correct alias file is kept so that each case starts from it.
  const QByteArray apelidosCertos = LerArquivo(apelidos);
  // The server reads databases.conf again when its time changes: each writing gets a time of its own.
  int escritas = 0;
  // Each writing moves the file's time 10 more seconds ahead, so every writing has a time of its
  // own even within one second.
  auto escreverApelidos = [&](const QByteArray& texto) {
    EscreverArquivo(apelidos, texto);
    QFile arquivo(apelidos);
    arquivo.open(QIODevice::ReadWrite);
    arquivo.setFileTime(QDateTime::currentDateTime().addSecs(10 * ++escritas), QFileDevice::FileModificationTime);
  };
  // The replacement is always applied to the correct text, so one case's mistake never carries
  // into the next.
  auto trocarApelido = [&](const QByteArray& de, const QByteArray& para) {
    QByteArray texto = apelidosCertos;
    escreverApelidos(texto.replace(de, para));
  };
  const QByteArray caminho = base.toUtf8();
  const struct {
    const char* erro;
    std::function<void()> errar;
    std::function<QString()> endereco;
    const char* explicacao;
  } casos[] = {
      {"alias in another case", [&] { trocarApelido("C:\\quilmora", "C:\\Quilmora"); }, [&] { return servidor_->endereco(); },
       "falta em databases.conf do servidor"},
      {"host:port", [] {}, [&] { return QStringLiteral("127.0.0.1:%1").arg(servidor_->porta()); },
       "escreva host/porta em QUILMORA.INI"},
      {"missing file", [&] { trocarApelido(caminho, caminho + ".sumido"); }, [&] { return servidor_->endereco(); },
       "O arquivo da base não existe"},
      {"file the server may not open",
       [&] { QProcess::execute(QStringLiteral("chown"), {QStringLiteral("root:root"), base}); }, [&] { return servidor_->endereco(); },
       "O servidor não tem permissão de abrir o arquivo da base"},
      {"read-only file",
       [&] { QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("0440"), base}); }, [&] { return servidor_->endereco(); },
       "O servidor só pode ler o arquivo da base"},
      // Last: the server keeps the other password.
      {"wrong SYSDBA password",
       [&] {
         QProcess isql;
         // Changes the SYSDBA password through the server with the suite's password; nothing sets
         // it back, so later cases would meet the same refusal.
         isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                                                QStringLiteral("brightoak"), servidor_->endereco() + QStringLiteral(":C:\\quilmora\\dados\\quilmora.bd")});
         isql.write("alter user SYSDBA password 'outra' using plugin Srp; commit;\n");
         isql.closeWriteChannel();
         ASSERT_TRUE(isql.waitForFinished(60000));
       },
       [&] { return servidor_->endereco(); }, "O servidor recusou a senha do SYSDBA"},
  };
  for (const auto& caso : casos) {
    // Labels any failure with the name of the case.
    SCOPED_TRACE(caso.erro);
    // The site as it should be, then the one mistake.
    escreverApelidos(apelidosCertos);
    QProcess::execute(QStringLiteral("chown"), {kUsuarioDoServidor + QLatin1Char(':'), base});
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("0660"), base});
    caso.errar();
    QDir().mkpath(Caminho(QStringLiteral("quilmora")));
    // A separate workstation folder for the failing runs.
    ProgramaEmTeste programa(Caminho(QStringLiteral("estacao-erro")), Caminho(QStringLiteral("quilmora")));
    programa.DefinirIni(LinhaIni(QStringLiteral("IP DO SERVIDOR CENTRAL"), caso.endereco()));
    const ResultadoPrograma r = programa.Executar();
    ASSERT_TRUE(r.terminou);
    EXPECT_EQ(r.codigoSaida, 1);
    // Every case keeps the same lead line with the address the program used, followed by that
    // case's explanation.
    EXPECT_TRUE(r.erroPadrao.contains(QStringLiteral("Certique que o \"Ip: ") + caso.endereco())) << r.erroPadrao.toStdString();
    EXPECT_TRUE(r.erroPadrao.contains(QString::fromUtf8(caso.explicacao))) << r.erroPadrao.toStdString();
  }
}

TEST_F(Administracao, TheSiteFileKeepsTheOtherProgramsLinesAndIsReadBackAsWritten) {
  const QString ini = Caminho(QStringLiteral("QUILMORA.INI"));
  const QByteArray outra = LinhaIni(QStringLiteral("MODELO DA REQUISICAO"), QStringLiteral("2"));
  // The existing file has CRLF lines, another program's key and an old server address.
  EscreverArquivo(ini, "[QUILMORA]\r\n" + outra + LinhaIni(QStringLiteral("IP DO SERVIDOR CENTRAL"), QStringLiteral("antigo")));
  // The address is given in host/port form, and the laboratory name has accented characters.
  const Saida r = Admin({QStringLiteral("escrever-ini"), ini, QStringLiteral("--servidor"), QStringLiteral("10.1.1.5/3051"),
                         QStringLiteral("--venda-sem-lote"), QStringLiteral("NAO"), QStringLiteral("--laboratorio"), QStringLiteral("Farmácia Sé")});
  ASSERT_EQ(r.codigo, 0) << r.texto.toStdString();
  const QByteArray escrito = LerArquivo(ini);
  EXPECT_TRUE(escrito.contains(outra));
  // The key appears once, so the old line was replaced rather than a second one added.
  EXPECT_EQ(escrito.count("IP DO SERVIDOR CENTRAL"), 1);
  // Reads the file back through the same loader the program uses, into EstadoSessao.
  CarregarConfiguracaoDe(ini);
  EXPECT_EQ(EstadoSessao.IpServidorCentral.texto(), QStringLiteral("10.1.1.5/3051"));
  EXPECT_EQ(EstadoSessao.PermitirVendaSemLote.texto(), QStringLiteral("NAO"));
  // The colour key the tool did not receive is read back as this value.
  EXPECT_EQ(EstadoSessao.CorFundoTelas, 12632256);
  // The laboratory name comes back with its accents as written, found at the position of its key
  // in the list of keys.
  EXPECT_EQ(EstadoSessao.ConfiguracaoSite.at(ChavesConfiguracao().indexOf(QStringLiteral("LABORATORIO PADRAO"))),
            QStringLiteral("Farmácia Sé"));
}

}  // namespace
