#!/usr/bin/env bash
# A private Firebird server for the tests, never the system-wide one:
#   servidor-firebird-teste.sh iniciar PASTA PORTA BANCO [USUARIO]   serves BANCO on 127.0.0.1:PORTA
#                       under the suite's database path, SYSDBA / brightoak (SENHA_SYSDBA names another
#                       password); with USUARIO the server runs as that system user, as Debian's runs
#                       as firebird, and PASTA becomes that user's
#                       (FIO_SEM_CRIPTOGRAFIA=1: the wire goes unencrypted, for a test relay that reads it)
#   servidor-firebird-teste.sh parar PASTA
set -euo pipefail
acao=${1:?"uso: iniciar PASTA PORTA BANCO | parar PASTA"}
pasta=${2:?"falta a pasta"}
fb=/usr/lib/x86_64-linux-gnu/firebird/3.0

parar() {
  [ -f "$pasta/servidor.pid" ] || return 0
  local pid
  pid=$(cat "$pasta/servidor.pid")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$pasta/servidor.pid"
}

if [ "$acao" = parar ]; then parar; exit 0; fi

porta=${3:?"falta a porta"}
banco=${4:?"falta o banco"}
usuario=${5:-}
mkdir -p "$pasta/trava"
for item in plugins UDF firebird.msg plugins.conf; do ln -sfn "$fb/$item" "$pasta/$item"; done
# The engine loads character sets only from a real intl folder under its root, not through a link.
[ -d "$pasta/intl" ] || cp -rL "$fb/intl" "$pasta/intl"
[ -e "$pasta/security3.fdb" ] || cp /var/lib/firebird/3.0/system/security3.fdb "$pasta/security3.fdb"
cat > "$pasta/firebird.conf" <<CONF
RemoteServicePort = $porta
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $pasta/security3.fdb
ServerMode = Super
CONF
[ -z "${FIO_SEM_CRIPTOGRAFIA:-}" ] || echo "WireCrypt = Disabled" >>"$pasta/firebird.conf"
cat > "$pasta/databases.conf" <<CONF
security.db = $pasta/security3.fdb
{
  RemoteAccess = false
}
C:\\quilmora\\dados\\quilmora.bd = $banco
CONF
export FIREBIRD="$pasta" FIREBIRD_LOCK="$pasta/trava" FIREBIRD_TMP="$pasta/trava"
echo "create or alter user SYSDBA password '${SENHA_SYSDBA:-brightoak}' using plugin Srp; commit;" |
  isql-fb -q -b -user SYSDBA "$pasta/security3.fdb"
parar
if [ -n "$usuario" ]; then
  chown -R "$usuario:" "$pasta"
  setpriv --reuid="$usuario" --regid="$(id -g "$usuario")" --init-groups env FIREBIRD="$pasta" FIREBIRD_LOCK="$pasta/trava" FIREBIRD_TMP="$pasta/trava" \
    /usr/sbin/firebird >"$pasta/servidor.log" 2>&1 &
else
  /usr/sbin/firebird >"$pasta/servidor.log" 2>&1 &
fi
echo $! >"$pasta/servidor.pid"
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null; then exit 0; fi
  sleep 0.1
done
echo "O servidor Firebird de teste não abriu a porta $porta:" >&2
cat "$pasta/servidor.log" >&2
parar
exit 1
