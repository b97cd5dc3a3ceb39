#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (it starts its own Firebird server).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bash "$raiz/scripts/compilar.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$raiz/build" --output-on-failure -j2 "$@"
