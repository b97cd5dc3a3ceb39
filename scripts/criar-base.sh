#!/usr/bin/env bash
# Creates a suite database with the embedded Firebird engine.
#   criar-base.sh quilmora ARQUIVO [--demo] [--produtos N] [--dono USUARIO] [--sem-contador]   the shared database
#   criar-base.sh tutorial ARQUIVO [--demo]                                                    the local manual database
# --demo adds the demo site's data; --produtos N adds N generated supply products; --sem-contador leaves
# out the tables' change counters, as in a shared database made by the suite's other programs. The shared
# database is served by the Firebird server, which runs as its own system user: run as root, the
# file is given to that user (firebird, when it exists, or USUARIO) with mode 0660.
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
tipo=${1:?"uso: criar-base.sh quilmora|tutorial ARQUIVO [--demo] [--produtos N]"}
arquivo=${2:?"falta o arquivo da base"}
shift 2
demo=0
produtos=0
dono=
contador=1
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) demo=1 ;;
    --produtos) produtos=${2:?"falta N"}; shift ;;
    --dono) dono=${2:?"falta o usuário"}; shift ;;
    --sem-contador) contador=0 ;;
    *) echo "opção desconhecida: $1" >&2; exit 2 ;;
  esac
  shift
done
case "$tipo" in quilmora|tutorial) ;; *) echo "tipo desconhecido: $tipo" >&2; exit 2 ;; esac

if [ -e "$arquivo" ]; then
  echo "$arquivo já existe; nada foi alterado." >&2
  exit 1
fi
mkdir -p "$(dirname "$arquivo")"
arquivo=$(cd "$(dirname "$arquivo")" && pwd)/$(basename "$arquivo")

# A user who may not use the server's lock folder (/tmp/firebird, kept by the server) gets the one the
# program gives such a user's embedded engine.
if [ -z "${FIREBIRD_LOCK:-}" ] && [ -d /tmp/firebird ] && ! { [ -w /tmp/firebird ] && [ -x /tmp/firebird ]; }; then
  export FIREBIRD_LOCK=/tmp/tessaly-firebird-$(id -u)
  mkdir -p -m 0700 "$FIREBIRD_LOCK"
fi

isql() { isql-fb -q -b -ch UTF8 -user SYSDBA "$@"; }

echo "CREATE DATABASE '$arquivo' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;" | isql
isql -i "$raiz/sql/$tipo-esquema.sql" "$arquivo"
if [ "$tipo" = quilmora ] && [ "$contador" -eq 1 ]; then isql -i "$raiz/sql/quilmora-contador.sql" "$arquivo"; fi
[ "$demo" -eq 1 ] && isql -i "$raiz/sql/$tipo-demo.sql" "$arquivo"
if [ "$produtos" -gt 0 ]; then
  sed "s/:QUANTIDADE/$produtos/" "$raiz/sql/gerar-produtos.sql" | isql "$arquivo"
fi
if [ "$tipo" = quilmora ] && [ "$(id -u)" -eq 0 ]; then
  [ -z "$dono" ] && id firebird >/dev/null 2>&1 && dono=firebird
  if [ -n "$dono" ]; then
    chown "$dono:$(id -gn "$dono")" "$arquivo"
    chmod 0660 "$arquivo"
  fi
fi
echo "Base criada: $arquivo"
