#!/usr/bin/env bash
# From the shell, as a newcomer would: sign in against the simulated cloud, open a shift, store a
# sale, see it pending and in the close preview, close the shift.
set -uo pipefail
POS_CMD=${1:?uso: venta-desde-la-consola.sh POS-CMD NUBE-DEMO}
NUBE=${2:?}
raiz=$(mktemp -d)
export HOME="$raiz/home" XDG_DATA_HOME= XDG_CONFIG_HOME=
"$NUBE" --puerto 0 >"$raiz/nube.out" 2>&1 &
nube_pid=$!
trap 'kill $nube_pid 2>/dev/null; wait $nube_pid 2>/dev/null; rm -rf "$raiz"' EXIT
for _ in $(seq 50); do grep -q '^web=' "$raiz/nube.out" && break; sleep 0.1; done
api=$(sed -n 's/^api=//p' "$raiz/nube.out")
[ -n "$api" ] || { echo "nube-demo no arrancó"; cat "$raiz/nube.out"; exit 1; }

fallos=0
falla() { echo "FALLA: $*"; fallos=$((fallos + 1)); }
pos() { "$POS_CMD" --datos "$raiz/t" --api "$api" "$@"; }

s=$(pos iniciar_sesion '{"identificador":"admin","clave":"admin123","local":false}') || falla "iniciar_sesion"
case "$s" in *'"token"'*) falla "el token llegó a la respuesta" ;; esac
case "$s" in *'"empresa":"Panadería La Espiga S.A.S."'*) ;; *) falla "sesión: $s" ;; esac
pos elegir_sucursal '{"id":2}' >/dev/null || falla "elegir_sucursal"
[ "$(pos cargar_productos_demo)" = 14 ] || falla "productos demo"
t=$(pos abrir_turno '{"monto":50000}') || falla "abrir_turno: $t"
v=$(pos guardar_venta '{"items":[{"id_producto":5,"cantidad":2,"precio":3000}],"pagos":[{"forma":"EFECTIVO","valor":10000}],"datos":{"forma_pago":"CONTADO","tipo_documento":"FACTURA_POS"}}') || falla "guardar_venta"
case "$v" in *'"total":6000'*'"cambio":4000'*) ;; *) falla "venta: $v" ;; esac
[ "$(pos pendientes_sync)" = 1 ] || falla "pendientes_sync"
p=$(pos cierre_preview) || falla "cierre_preview"
case "$p" in *'"ventas":1'*) ;; *) falla "la vista previa no cuenta la venta sin enviar: $p" ;; esac
pos cerrar_turno '{"monto":56000,"notas":"cuadra"}' >/dev/null || falla "cerrar_turno"
a=$(pos turno_activo) || falla "turno_activo"
case "$a" in '{"turno":null'*) ;; *) falla "el turno sigue abierto: $a" ;; esac

if [ "$fallos" = 0 ]; then echo "venta desde la consola: todo en orden"; else exit 1; fi
