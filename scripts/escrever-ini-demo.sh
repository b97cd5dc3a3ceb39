#!/usr/bin/env bash
# Writes the demo site's QUILMORA.INI (fixed columns, CR LF) to standard output.
set -euo pipefail

linha() {
  local chave=$1 valor=$2
  local pontos
  pontos=$(printf '%*s' $((47 - ${#chave})) '' | tr ' ' '.')
  printf '%s%s: %s\r\n' "$chave" "$pontos" "$valor"
}

printf '[QUILMORA - CONFIGURACAO DO SITE]\r\n'
linha "IP DO SERVIDOR CENTRAL" "${IP_SERVIDOR:-127.0.0.1}"
linha "IP DA ESTACAO DO USUARIO" "127.0.0.1"
linha "COR DE FUNDO DAS TELAS" "${COR_FUNDO:-12632256}"
linha "LOG DE ATIVIDADES" "SIM"
linha "LABORATORIO PADRAO" "Farmacia Morvane"
linha "TEMPO PARA LOGOFF AUTOMATICO" "0"
linha "PERMITIR VENDA MESMO SEM LOTE VALIDO NO ESTOQUE" "${VENDA_SEM_LOTE:-SIM}"
