// Creation of the second data module and the start-up check of the central server.
#include "dm2.h"

#include "banco_central.h"
#include "erro_banco.h"
#include "explicacao_conexao.h"
#include "comum/erros.h"
#include "comum/estado_sessao.h"

// Starts as null here; nothing in this file assigns it.
TDM2* DM2 = nullptr;

// The parts are joined with the separators exactly as written ("\r\n", "\r\r\n", "\r"), so the
// lead line, the address hint, the class and the error text each start on their own line.
QString MensagemFalhaConexao(const QString& ipServidor, const QString& classe, const QString& erro) {
  return QStringLiteral("Não foi possível fazer a conexão com o servidor.") + QStringLiteral("\r\n") +
         QStringLiteral("Certique que o \"Ip: ") + ipServidor +
         QStringLiteral("\" informado  no arquivo de configuração QUILMORA.INI está correto.") +
         QStringLiteral("\r\r\n") + QStringLiteral("Classe: ") + classe + QStringLiteral("\r") +
         QStringLiteral("Erro: ") + erro;
}

// The stored definition names a local file; DataModuleCreate points the connection at the central
// server before anything opens it.
TDM2::TDM2()
    : SQLConnection1(QStringLiteral("QuilmoraDados"), QStringLiteral("c:\\quilmora\\Dados\\Quilmora.bd"), QString()) {
  // A failure of the creation handler is reported, not passed on, so the module is built all the
  // same.
  try {
    DataModuleCreate();
  } catch (...) {
    ReportarFalha(std::current_exception());
  }
}

void TDM2::DataModuleCreate() {
  ApontarParaBancoCentral(SQLConnection1);
  try {
    // Opening is itself the reachability check: a failure is kept in FalhaDaConexao, not thrown.
    SQLConnection1.Open();
  } catch (const std::exception& falha) {
    QString mensagem = MensagemFalhaConexao(EstadoSessao.IpServidorCentral, NomeDaClasse(falha),
                                            QString::fromUtf8(falha.what()));
    // The suite's lead line stays; what to fix follows, for the mistakes a new site makes.
    const auto* erroBanco = dynamic_cast<const EDatabaseError*>(&falha);
    // The fix is explained only for a database error, and only when the QUILMORA_DB environment
    // variable is unset or empty.
    const QString explicacao =
        erroBanco && qEnvironmentVariableIsEmpty("QUILMORA_DB") ? ExplicacaoDaConexao(*erroBanco, EstadoSessao.IpServidorCentral)
                                                                : QString();
    if (!explicacao.isEmpty()) mensagem += QStringLiteral("\r\n\r\n") + explicacao;
    // Left empty on success, which is how the start-up knows the server was reached.
    FalhaDaConexao = mensagem;
  }
}
