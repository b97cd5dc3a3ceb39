#!/usr/bin/env bash
# Builds and runs the load run of three workstations against a private Firebird server that is
# killed, restarted and made to lose commit answers:  scripts/carga-tres-estacoes.sh [OPERATIONS]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$raiz/build" --target carga_tres_estacoes -j2
exec "$raiz/build/bench/carga/carga_tres_estacoes" "${1:-300}"
