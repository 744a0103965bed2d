#!/usr/bin/env bash
# The file format proven, not assumed: pos-cmd writes, another SQLCipher 4 reader reads and writes,
# pos-cmd reads back.
set -euo pipefail
POS_CMD=$1 REVELAR=$2
aqui=$(cd "$(dirname "$0")" && pwd)
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
export HOME="$raiz/home" XDG_DATA_HOME= XDG_CONFIG_HOME=
[ "$("$POS_CMD" --datos "$raiz/t" cargar_productos_demo)" = 14 ]
node "$aqui/otro_lector.mjs" "$raiz/t/pos.db" "$("$REVELAR" "$raiz/t")"
leido=$("$POS_CMD" --datos "$raiz/t" empleados)
[ "$leido" = '[{"id":9,"nombre":"Escrito por otro lector"}]' ] || { echo "pos-cmd leyó: $leido"; exit 1; }
echo "interoperabilidad: ok"
