#!/usr/bin/env bash
# The store's format across systems, proven: a file written by the Windows build (SQLCipher over CNG,
# under Wine) opens in the Linux build (SQLCipher over OpenSSL) with the same raw key and the same
# content, and the reverse; the independent SQLCipher reader opens the Windows-written file.
#   interop-windows.sh WINE-CORRER PREFIJO POS-CMD.EXE REVELAR-CLAVE.EXE POS-CMD REVELAR-CLAVE
set -euo pipefail
WINE_CORRER=$1 PREFIJO=$2 POS_EXE=$3 REVELAR_EXE=$4 POS_LINUX=$5 REVELAR_LINUX=$6
aqui=$(cd "$(dirname "$0")" && pwd)
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
export HOME="$raiz/home" XDG_DATA_HOME= XDG_CONFIG_HOME=
# Windows paths of the Unix folders: Wine shows the machine's root as drive Z:.
windows() { "$WINE_CORRER" "$PREFIJO" "$@"; }
falla() { echo "FALLA: $*"; exit 1; }
# The same questions to both builds; each answer in one line, the same bytes on both (no CR).
preguntas=(categorias empleados monederos contar_productos)
respuestas() {
  local r
  for p in "${preguntas[@]}"; do r=$("$@" "$p") || falla "$p"; printf '%s\n' "$r"; done
  r=$("$@" buscar_productos '{"q":"pan"}') || falla buscar_productos
  printf '%s\n' "$r"
}

# 1. Windows writes; the other reader reads and writes; Windows reads back.
# The exit status too: a first Wine call once ended at once with no output, and only its status can
# say more.
n=$(windows "$POS_EXE" --datos "Z:$raiz/w" cargar_productos_demo) || falla "cargar_productos_demo en Windows (estado $?): $n"
[ "$n" = 14 ] || falla "cargar_productos_demo en Windows: $n"
# Its standard output is in text mode (CR LF): the key is the line without them.
clave_w=$(windows "$REVELAR_EXE" "Z:$raiz/w" | tr -d "\r")
[ ${#clave_w} = 64 ] || falla "clave de Windows: $clave_w"
node "$aqui/otro_lector.mjs" "$raiz/w/pos.db" "$clave_w"
leido=$(windows "$POS_EXE" --datos "Z:$raiz/w" empleados)
[ "$leido" = '[{"id":9,"nombre":"Escrito por otro lector"}]' ] || falla "pos-cmd.exe leyó: $leido"

# 2. The Windows file in the Linux build, its key protected the Linux way.
mkdir -p "$raiz/l"
cp "$raiz/w/pos.db" "$raiz/l/"
"$REVELAR_LINUX" --sellar "$clave_w" "$raiz/l"
[ "$(respuestas "$POS_LINUX" --datos "$raiz/l")" = "$(respuestas windows "$POS_EXE" --datos "Z:$raiz/w")" ] ||
  falla "Linux no lee lo mismo que Windows en el archivo de Windows"

# 3. The reverse: Linux writes, Windows reads with the same key.
[ "$("$POS_LINUX" --datos "$raiz/l2" cargar_productos_demo)" = 14 ] || falla "cargar_productos_demo en Linux"
"$POS_LINUX" --datos "$raiz/l2" buscar_productos '{"q":"pan"}' >/dev/null
clave_l=$("$REVELAR_LINUX" "$raiz/l2")
mkdir -p "$raiz/w2"
cp "$raiz/l2/pos.db" "$raiz/w2/"
windows "$REVELAR_EXE" --sellar "$clave_l" "Z:$raiz/w2"
[ "$(respuestas windows "$POS_EXE" --datos "Z:$raiz/w2")" = "$(respuestas "$POS_LINUX" --datos "$raiz/l2")" ] ||
  falla "Windows no lee lo mismo que Linux en el archivo de Linux"
echo "interoperabilidad Windows/Linux: ok"
