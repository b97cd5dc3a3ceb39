#!/usr/bin/env bash
# A private X desktop for the tests: Xvfb with the openbox window manager, as a workstation has
# (without a window manager X does not hand the focus back to a window after a dialog closes).
#   area-de-trabalho-teste.sh iniciar PASTA   prints the display (":N") once the window manager runs
#   area-de-trabalho-teste.sh parar PASTA
set -euo pipefail
acao=${1:?"uso: iniciar PASTA | parar PASTA"}
pasta=${2:?"falta a pasta"}

parar() {
  local arquivo pid
  for arquivo in "$pasta/openbox.pid" "$pasta/xvfb.pid"; do
    [ -f "$arquivo" ] || continue
    pid=$(cat "$arquivo")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$arquivo"
  done
}

if [ "$acao" = parar ]; then parar; exit 0; fi

mkdir -p "$pasta"
parar
rm -f "$pasta/tela"
# Xvfb picks a free display itself and writes its number to descriptor 3 once it accepts clients.
# Wide enough for two program windows side by side, as two workstations.
Xvfb -displayfd 3 -screen 0 1680x768x24 -nolisten tcp -noreset 3>"$pasta/tela" >"$pasta/xvfb.log" 2>&1 &
echo $! >"$pasta/xvfb.pid"
for _ in $(seq 100); do [ -s "$pasta/tela" ] && break; sleep 0.05; done
if [ ! -s "$pasta/tela" ]; then
  echo "O Xvfb não abriu uma tela:" >&2
  cat "$pasta/xvfb.log" >&2
  parar
  exit 1
fi
tela=":$(tr -d '\n' <"$pasta/tela")"

DISPLAY=$tela openbox >"$pasta/openbox.log" 2>&1 &
echo $! >"$pasta/openbox.pid"
for _ in $(seq 100); do
  if DISPLAY=$tela xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "$tela"
    exit 0
  fi
  sleep 0.05
done
echo "O openbox não começou a gerir a tela $tela:" >&2
cat "$pasta/openbox.log" >&2
parar
exit 1
