#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/.
#   compilar.sh demo      the program, its helpers and the site tool only
#   compilar.sh [testes]  everything: the program, the tests and the benchmarks
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
modo=${1:-testes}
case "$modo" in demo|testes) ;; *) echo "uso: compilar.sh [demo|testes]" >&2; exit 2 ;; esac
bash "$raiz/scripts/instalar-dependencias.sh" "$modo"
if [ "$modo" = demo ]; then
  # A build folder the tests already configured keeps its options: the demo only builds less of it.
  [ -e "$raiz/build/CMakeCache.txt" ] ||
    cmake -S "$raiz" -B "$raiz/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DTESSALY_TESTS=OFF -DTESSALY_BENCH=OFF >/dev/null
  cmake --build "$raiz/build" --target tessaly tessaly-admin
  exit 0
fi
cmake -S "$raiz" -B "$raiz/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESSALY_TESTS=ON -DTESSALY_BENCH=ON >/dev/null
cmake --build "$raiz/build"
