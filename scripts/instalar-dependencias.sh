#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing; quick when all are present.
#   instalar-dependencias.sh demo     what building the program and its demo (embedded engine) need
#   instalar-dependencias.sh [testes] that plus what the tests and benchmarks need
set -euo pipefail
modo=${1:-testes}
case "$modo" in demo|testes) ;; *) echo "uso: instalar-dependencias.sh [demo|testes]" >&2; exit 2 ;; esac

# The embedded engine (server-core) and isql-fb (utils) create and serve the demo site; the Firebird
# server itself is only for the tests.
PACOTES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libxcb1-dev libxcb-xfixes0-dev fonts-dejavu-core xdg-utils
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  zlib1g-dev libminizip-dev libcurl4-openssl-dev libcapstone-dev libdw-dev libelf-dev libxml2-dev
)
if [ "$modo" = testes ]; then
  PACOTES+=(
    firebird3.0-server
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 procps iproute2 elfutils clang libclang-rt-14-dev
    xvfb openbox xdotool x11-utils x11-xkb-utils xclip locales
    python3-aiosmtpd python3-dnslib python3-pyftpdlib openssl unzip pngcheck imagemagick
  )
fi

faltando=()
for p in "${PACOTES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltando+=("$p")
done
# The tests also run the program in a Brazilian workstation's locale.
tem_pt_br() { [ "$modo" = demo ] || locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; }
[ ${#faltando[@]} -eq 0 ] && tem_pt_br && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Faltam pacotes (${faltando[*]}) ou o locale pt_BR.UTF-8; rode este script como root." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#faltando[@]} -gt 0 ]; then
  apt-get update -q
  # The Firebird server package must not start a system-wide server: the tests start their own.
  apt-get install -y -q --no-install-recommends "${faltando[@]}"
fi
if ! tem_pt_br; then
  sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  locale-gen >/dev/null
fi
