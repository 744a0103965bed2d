#!/usr/bin/env bash
# --ca FILE trusts exactly that extra CA: against nube-demo over HTTPS with the test certificates, the
# sign-in goes through with the test CA, and is no network without it, with a file that is no CA of
# this server, and against a server whose certificate names another host.
#   ca-extra.sh POS-CMD NUBE-DEMO   (POS-CMD: pos-cmd, or pos-cmd.exe's Wine runner)
set -uo pipefail
POS_CMD=${1:?uso: ca-extra.sh POS-CMD NUBE-DEMO}
NUBE=${2:?}
aqui=$(cd "$(dirname "$0")" && pwd)
raiz=$(mktemp -d)
CERT=$raiz/certificados
sh "$aqui/../integration/crear_certificados.sh" "$CERT" >/dev/null 2>&1 || { echo "no se pudieron crear los certificados"; exit 1; }
export HOME="$raiz/home" XDG_DATA_HOME= XDG_CONFIG_HOME=
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$raiz"' EXIT
arrancar() {  # VAR NAME CERT KEY: sets VAR to the API base, host named "localhost" (not in a
  # subshell, so the trap knows the server's id and ends it)
  "$NUBE" --puerto 0 --https "$3" "$4" >"$raiz/$2.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^api=' "$raiz/$2.out" && break; sleep 0.1; done
  local base
  base=$(sed -n 's/^api=//p' "$raiz/$2.out")
  # The certificates name the host "localhost" and the address 127.0.0.1; Wine's name check reads host
  # names only, so the host is named.
  printf -v "$1" '%s' "${base/127.0.0.1/localhost}"
}
arrancar api propia "$CERT/servidor.pem" "$CERT/servidor.key"
arrancar ajena ajena "$CERT/ajeno.pem" "$CERT/ajeno.key"
[ -n "$api" ] && [ -n "$ajena" ] || { echo "nube-demo no arrancó"; cat "$raiz"/*.out; exit 1; }

fallos=0
falla() { echo "FALLA: $*"; fallos=$((fallos + 1)); }
n=0
entrar() {  # API [--ca FILE]: the sign-in's answer, or its error on stderr
  n=$((n + 1))
  local base=$1
  shift
  "$POS_CMD" --datos "$raiz/t$n" --api "$base" "$@" iniciar_sesion '{"identificador":"admin","clave":"admin123","local":false}'
}
sin_red() {  # LABEL API [--ca FILE]
  local etiqueta=$1
  shift
  if entrar "$@" >/dev/null 2>"$raiz/error"; then falla "$etiqueta: entró"; return; fi
  grep -q 'Sin conexión con Tindali' "$raiz/error" || falla "$etiqueta: $(cat "$raiz/error")"
}

s=$(entrar "$api" --ca "$CERT/ca.pem" 2>&1) || falla "con la CA de prueba: $s"
case "$s" in *'"empresa":"Panadería La Espiga S.A.S."'*) ;; *) falla "con la CA de prueba: $s" ;; esac
sin_red "sin --ca" "$api"
sin_red "con un certificado que no firmó el del servidor" "$api" --ca "$CERT/ajeno.pem"
sin_red "servidor con el nombre de otro" "$ajena" --ca "$CERT/ca.pem"
sin_red "CA ilegible" "$api" --ca "$CERT/no-existe.pem"

if [ "$fallos" = 0 ]; then echo "--ca: solo la CA dada"; else exit 1; fi
