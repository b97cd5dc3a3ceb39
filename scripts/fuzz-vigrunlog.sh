#!/usr/bin/env bash
# Builds the library's fuzz targets with clang's libFuzzer and runs each for RUNS inputs
# (default 1000000): the call-instruction matcher, the readers of the system's text files, the
# DNS answer's reader and the web page reader of the tracker dialogues.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1000000}
saida=${2:-$raiz/build/fuzz}
mkdir -p "$saida"
qt=$(pkg-config --cflags --libs Qt6Core)
comum=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC
       -I"$raiz/src/reporting" -I"$raiz/src/reporting/include")
clang++ "${comum[@]}" "$raiz/tests/reporting/fuzz/fuzz_call_patterns.cpp" "$raiz/src/reporting/stack/call_patterns.cpp" \
  -o "$saida/fuzz_call_patterns"
clang++ "${comum[@]}" "$raiz/tests/reporting/fuzz/fuzz_proc_readers.cpp" "$raiz/src/reporting/system/proc_readers.cpp" \
  $qt -o "$saida/fuzz_proc_readers"
clang++ "${comum[@]}" "$raiz/tests/reporting/fuzz/fuzz_dns_answer.cpp" "$raiz/src/reporting/delivery/dns_message.cpp" \
  $qt -o "$saida/fuzz_dns_answer"
clang++ "${comum[@]}" "$raiz/tests/reporting/fuzz/fuzz_html_page.cpp" "$raiz/src/reporting/delivery/html_page.cpp" \
  $qt $(pkg-config --cflags --libs libxml-2.0) -o "$saida/fuzz_html_page"
for alvo in fuzz_call_patterns fuzz_proc_readers fuzz_dns_answer fuzz_html_page; do
  mkdir -p "$saida/$alvo.corpus"
  # A crash or a sanitizer's finding ends the fuzzer with an error: its log says which input.
  if ! "$saida/$alvo" -runs="$runs" -max_len=4096 -seed=1 "$saida/$alvo.corpus" >"$saida/$alvo.log" 2>&1; then
    tail -n 40 "$saida/$alvo.log"
    exit 1
  fi
  echo "$alvo: $(grep -E '^Done' "$saida/$alvo.log")"
done
