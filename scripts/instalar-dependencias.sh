#!/usr/bin/env bash
# Installs every Debian 12 package that building, the demo and the tests need; quick when all are present.
set -euo pipefail

PACOTES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev fonts-dejavu-core
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libcurl4-openssl-dev libcapstone-dev libdw-dev libelf-dev
  python3 procps iproute2
  xvfb openbox xdotool x11-utils xclip
)

faltando=()
for p in "${PACOTES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltando+=("$p")
done
[ ${#faltando[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Faltam pacotes (${faltando[*]}); rode este script como root." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# The Firebird server package must not start a system-wide server: the tests start their own.
apt-get install -y -q --no-install-recommends "${faltando[@]}"
