#!/usr/bin/env bash
# Acceptance of pos-cmd as scripts and demos use it: exit codes, output, and an encrypted file.
set -uo pipefail
POS_CMD=${1:?uso: pos-cmd.sh RUTA-DE-POS-CMD}
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
export HOME="$raiz/home" XDG_DATA_HOME= XDG_CONFIG_HOME=
datos="$raiz/t"
fallos=0
falla() { echo "FALLA: $*"; fallos=$((fallos + 1)); }

salida=$("$POS_CMD" --datos "$datos" cargar_productos_demo); rc=$?
[ "$rc" = 0 ] && [ "$salida" = 14 ] || falla "cargar_productos_demo: rc=$rc salida=$salida"

salida=$("$POS_CMD" --datos "$datos" buscar_productos '{"q":" 7701234567890 "}'); rc=$?
[ "$rc" = 0 ] || falla "buscar_productos rc=$rc"
case "$salida" in '[{"id":1,"nombre":"Pandebono",'*) ;; *) falla "Pandebono no va primero: $salida" ;; esac
[ "$(printf '%s' "$salida" | wc -l)" = 0 ] || falla "la respuesta no cabe en una línea"

cabecera=$(head -c 15 "$datos/pos.db")
[ "$cabecera" != "SQLite format 3" ] || falla "pos.db empieza con la cabecera de SQLite"
if sqlite3 "$datos/pos.db" 'SELECT count(*) FROM producto' >/dev/null 2>&1; then falla "sqlite3 pudo leer pos.db"; fi

err=$("$POS_CMD" --datos "$datos" no_existe 2>&1 >/dev/null); rc=$?
[ "$rc" = 1 ] && [ "$err" = "comando desconocido: no_existe" ] || falla "comando desconocido: rc=$rc err=$err"
err=$("$POS_CMD" --datos "$datos" buscar_productos '{}' 2>&1 >/dev/null); rc=$?
[ "$rc" = 1 ] && [ "$err" = "el comando buscar_productos requiere el argumento q" ] || falla "argumento: rc=$rc err=$err"
"$POS_CMD" categorias >/dev/null 2>&1; rc=$?
[ "$rc" = 2 ] || falla "uso sin --datos: rc=$rc"
"$POS_CMD" --datos "$datos" categorias '{no json' >/dev/null 2>&1; rc=$?
[ "$rc" = 2 ] || falla "ARGS-JSON inválido: rc=$rc"

# Another user's secret cannot open this key: a start-up error, exit 3, and the file untouched.
antes=$(sha256sum "$datos/pos.db" "$datos/clave.dat")
err=$(HOME="$raiz/otro" "$POS_CMD" --datos "$datos" categorias 2>&1 >/dev/null); rc=$?
[ "$rc" = 3 ] || falla "otro usuario: rc=$rc"
case "$err" in "No se pudo abrir la clave de la base (¿otro usuario de Windows?): "*) ;; *) falla "otro usuario: $err" ;; esac
[ "$antes" = "$(sha256sum "$datos/pos.db" "$datos/clave.dat")" ] || falla "los archivos cambiaron"

if [ "$fallos" = 0 ]; then echo "pos-cmd: todo en orden"; else exit 1; fi
