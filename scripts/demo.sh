#!/usr/bin/env bash
# Builds Tessaly and starts it on its demo site, served by the embedded Firebird engine.
# The demo suite folder (TESSALY_DEMO, default demo/ in the checkout) is created once and reused.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bash "$raiz/scripts/compilar.sh" demo

demo=${TESSALY_DEMO:-$raiz/demo}
pasta="$demo/quilmora"
if [ ! -e "$pasta/dados/quilmora.fdb" ]; then
  mkdir -p "$pasta/dados"
  bash "$raiz/scripts/criar-base.sh" quilmora "$pasta/dados/quilmora.fdb" --demo >/dev/null
fi
[ -e "$pasta/Tutorial.bd" ] || bash "$raiz/scripts/criar-base.sh" tutorial "$pasta/Tutorial.bd" --demo >/dev/null

# The site configuration lives beside the executable, as on the suite's workstations.
ini="$raiz/build/bin/QUILMORA.INI"
[ -e "$ini" ] || bash "$raiz/scripts/escrever-ini-demo.sh" > "$ini"

export QUILMORA_ROOT="$pasta"
export QUILMORA_DB="$pasta/dados/quilmora.fdb"
exec "$raiz/build/bin/tessaly" "$@"
