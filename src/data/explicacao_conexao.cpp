// The server's codes tell most cases apart; the operating system's reason of a failed open comes
// only as the server's text, which Debian's server writes in English.
#include "explicacao_conexao.h"

#include <ibase.h>

#include "erro_banco.h"

namespace {

// Every explanation names this exact text, the alias the server must know with the same upper and
// lower case.
const QString kCaminhoDaSuite = QStringLiteral("C:\\quilmora\\dados\\quilmora.bd");

}  // namespace

QString ExplicacaoDaConexao(const EDatabaseError& falha, const QString& servidor) {
  const QString texto = falha.mensagem();
  // The colon test comes first because it depends only on the configured address, not on the
  // failure.
  if (servidor.contains(QLatin1Char(':')))
    return QStringLiteral("O endereço \"%1\" tem \":\": para dar a porta, escreva host/porta em QUILMORA.INI "
                          "(por exemplo 192.168.0.10/3050); com \":\" a porta passa a fazer parte do caminho da base.")
        .arg(servidor);
  if (falha.Tem(isc_unavailable))
    return QStringLiteral("O servidor não conhece a base %1: falta em databases.conf do servidor (Debian: "
                          "/etc/firebird/3.0/databases.conf) a linha de apelido \"%1 = /caminho/da/base.fdb\", "
                          "escrita com estas mesmas maiúsculas e minúsculas.")
        .arg(kCaminhoDaSuite);
  // Matched by code alone: any refused login is taken to mean the SYSDBA password is wrong.
  if (falha.Tem(isc_login))
    return QStringLiteral("O servidor recusou a senha do SYSDBA: ele não tem a senha da suíte. Dê-lhe a senha com "
                          "\"tessaly-admin senha-sysdba --servidor ENDEREÇO --arquivo-senha "
                          "/etc/firebird/3.0/SYSDBA.password\".");
  // The code alone does not tell a read-only file apart; only the server's "read-write" wording
  // picks out that case.
  if (falha.Tem(isc_no_priv) && texto.contains(QStringLiteral("read-write")))
    return QStringLiteral("O servidor só pode ler o arquivo da base: dê ao usuário do sistema que executa o servidor "
                          "(Debian: firebird) permissão de gravação no arquivo que databases.conf indica para %1 "
                          "(chown firebird:firebird ARQUIVO; chmod 0660 ARQUIVO).")
        .arg(kCaminhoDaSuite);
  // This case and the next share isc_io_error; only the operating system's reason in the server's
  // English text tells a permission problem from a missing file.
  if (falha.Tem(isc_io_error) && texto.contains(QStringLiteral("Permission denied")))
    return QStringLiteral("O servidor não tem permissão de abrir o arquivo da base: o arquivo que databases.conf "
                          "indica para %1 (e a sua pasta) deve pertencer ao usuário do sistema que executa o servidor "
                          "(Debian: chown firebird:firebird ARQUIVO; chmod 0660 ARQUIVO).")
        .arg(kCaminhoDaSuite);
  if (falha.Tem(isc_io_error) && texto.contains(QStringLiteral("No such file")))
    return QStringLiteral("O arquivo da base não existe: o caminho que databases.conf indica para %1 não leva a "
                          "um arquivo. Corrija a linha de apelido ou crie a base (tessaly-admin criar-base).")
        .arg(kCaminhoDaSuite);
  // Tested after the file cases, so a failure that also names a file problem gets the more precise
  // advice.
  if (falha.Tem(isc_network_error))
    return QStringLiteral("Nenhum servidor Firebird atende no endereço \"%1\": verifique se o servidor está em "
                          "execução (Debian: systemctl status firebird3.0) e o endereço e a porta (host/porta).")
        .arg(servidor);
  // When nothing fits, the caller adds no explanation to its message.
  return QString();
}
