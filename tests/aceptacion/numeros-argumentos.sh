#!/usr/bin/env bash
# Every tool reads a number from its command line whole: anything but a decimal integer in range is
# a usage error (exit 2) before the tool starts anything; a good number is still taken.
set -uo pipefail
SERVIDOR=${1:?uso: numeros-argumentos.sh SERVIDOR-PAGINA NUBE-DEMO TIQUETE-HTML}
NUBE=${2:?}
TIQUETE=${3:?}
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
export HOME="$raiz/home" XDG_DATA_HOME= XDG_CONFIG_HOME=
fallos=0
falla() { echo "FALLA: $*"; fallos=$((fallos + 1)); }

# Exit 2 with the usage text and nothing on stdout (no address printed, no port taken).
uso() {
  local salida err rc
  salida=$("$@" 2>"$raiz/err"); rc=$?
  err=$(cat "$raiz/err")
  [ "$rc" = 2 ] && [ -z "$salida" ] && [[ "$err" == uso:* ]] || falla "$* → rc=$rc salida=$salida err=$err"
}

# The helper's own table (tests/unit/entero_decimal_test.cpp) holds the variants; here each option
# shows it goes through it.
for n in 4.3919e4 " 43919" 65536; do
  uso "$SERVIDOR" --datos "$raiz/d" --puerto "$n"
  uso "$NUBE" --puerto "$n"
done
for n in 1e3 -1; do
  uso "$NUBE" --puerto 0 --productos "$n"
  uso "$NUBE" --puerto 0 --clientes "$n"
done
printf '\x1b@hola\n' > "$raiz/t.bin"
for n in 58mm 5.8e1 4294967296; do
  uso "$TIQUETE" --ancho-mm "$n" "$raiz/t.bin" "$raiz/t.html"
done
[ -e "$raiz/d" ] && falla "servidor-pagina creó su carpeta de datos con un puerto inválido"

# A whole number is still read as that number.
"$TIQUETE" --ancho-mm 58 "$raiz/t.bin" "$raiz/t.html"; rc=$?
[ "$rc" = 0 ] && grep -q hola "$raiz/t.html" || falla "tiquete-html --ancho-mm 58: rc=$rc"

if [ "$fallos" = 0 ]; then echo "números de la línea de órdenes: todo en orden"; else exit 1; fi
