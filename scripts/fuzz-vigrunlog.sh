#!/usr/bin/env bash
# Runs the library's fuzz targets for RUNS inputs each (default 1000000): the call-instruction
# matcher, the readers of the system's text files, the DNS answer's reader and the web page reader of
# the tracker dialogues. The test build makes them (option TESSALY_FUZZ) in build/fuzz; alone, this
# script builds them there first, with clang's libFuzzer.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1000000}
saida=${2:-$raiz/build/fuzz}
alvos=(fuzz_call_patterns fuzz_proc_readers fuzz_dns_answer fuzz_html_page)
if [ ! -x "$saida/${alvos[0]}" ]; then
  cmake -S "$raiz/tests/reporting/fuzz" -B "$saida" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIGRUNLOG_SOURCE="$raiz/src/reporting" >/dev/null
  cmake --build "$saida"
fi
for alvo in "${alvos[@]}"; do
  mkdir -p "$saida/$alvo.corpus"
  # A crash or a sanitizer's finding ends the fuzzer with an error: its log says which input.
  if ! "$saida/$alvo" -runs="$runs" -max_len=4096 -seed=1 "$saida/$alvo.corpus" >"$saida/$alvo.log" 2>&1; then
    tail -n 40 "$saida/$alvo.log"
    exit 1
  fi
  echo "$alvo: $(grep -E '^Done' "$saida/$alvo.log")"
done
