#!/usr/bin/env bash
# Through the page's own door (servidor-pagina): a slow electronic-invoice transmission and a queue walk
# started together put the sale in the cloud once. The cloud does not recognise repetitions, so a second
# upload would show; it holds every upload until both commands are on their way. While the server holds
# the data folder, a second front door on it stops at start-up without touching the store.
set -uo pipefail
SERVIDOR=${1:?uso: una-sola-subida.sh SERVIDOR-PAGINA NUBE-DEMO POS-CMD}
NUBE=${2:?}
POS_CMD=${3:?}
raiz=$(mktemp -d)
export HOME="$raiz/home" XDG_DATA_HOME= XDG_CONFIG_HOME=
pids=()
terminar() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$raiz"
}
trap terminar EXIT

primera_linea() {  # FILE PID: waits for the file's first line while the process lives
  for _ in $(seq 600); do
    [ -s "$1" ] && { head -n 1 "$1"; return 0; }
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

"$NUBE" --puerto 0 >"$raiz/nube.out" 2>&1 &
pids+=($!)
primera_linea "$raiz/nube.out" "${pids[-1]}" >/dev/null || { echo "nube-demo no arrancó"; exit 1; }
for _ in $(seq 50); do grep -q '^web=' "$raiz/nube.out" && break; sleep 0.1; done
api=$(sed -n 's/^api=//p' "$raiz/nube.out")
web=$(sed -n 's/^web=//p' "$raiz/nube.out")

"$SERVIDOR" --datos "$raiz/t" --api "$api" --web "$web" >"$raiz/servidor.out" 2>&1 &
pids+=($!)
direccion=$(primera_linea "$raiz/servidor.out" "${pids[-1]}") || { echo "servidor-pagina no arrancó"; cat "$raiz/servidor.out"; exit 1; }
base=${direccion%%/#t=*}
token=${direccion##*#t=}

fallos=0
falla() { echo "FALLA: $*"; fallos=$((fallos + 1)); }
# One command through the page's bridge; prints {"ok":..., "resultado"|"error":...}.
comando() {
  curl -s --noproxy '*' --max-time 90 -H "X-Tindali-Token: $token" -H 'Content-Type: application/json' \
    -d "{\"nombre\":\"$1\",\"args\":${2:-{\}}}" "$base/comando"
}
control() { curl -sf --noproxy '*' -H 'Content-Type: application/json' -d "${2:-{\}}" "${web}_demo/$1" >/dev/null; }
subidas_recibidas() { curl -sf --noproxy '*' "${web}_demo/registro" | jq '[.[] | select(.ruta == "ventas/create-v2")] | length'; }

comando iniciar_sesion '{"identificador":"cajero","clave":"cajero123","local":false}' | jq -e .ok >/dev/null || falla "iniciar_sesion"
comando cargar_productos_demo | jq -e '.resultado == 14' >/dev/null || falla "productos demo"
uuid=$(comando guardar_venta '{"items":[{"id_producto":5,"cantidad":2}],"pagos":[{"forma":"EFECTIVO","valor":10000}],"datos":{"tipo_documento":"FACTURA_ELECTRONICA"}}' |
  jq -r '.resultado.uuid')
[ -n "$uuid" ] && [ "$uuid" != null ] || { falla "guardar_venta"; exit 1; }

control falla '{"ruta":"ventas/create-v2","retener":true}' || falla "control de fallas"
comando sincronizar_venta "{\"uuid\":\"$uuid\",\"revertirSiError\":true}" >"$raiz/transmision" &
pids+=($!)
transmision=${pids[-1]}
comando sincronizar_pendientes >"$raiz/vuelta" &
pids+=($!)
vuelta=${pids[-1]}
for _ in $(seq 600); do [ "$(subidas_recibidas)" -ge 1 ] && break; sleep 0.1; done
# Let go of what the cloud holds; anything sent from now on passes at once (and would be counted).
control sin-fallas && control soltar || falla "soltar"
wait "$transmision" "$vuelta"

jq -e '.ok and .resultado.estado == "sincronizada" and .resultado.numero == "FE-1"' "$raiz/transmision" >/dev/null ||
  falla "transmisión: $(cat "$raiz/transmision")"
# Whichever of the two sent it (the other left it alone or waited for that attempt), it went once.
jq -e '.ok and (.resultado.subidas == 0 or .resultado.subidas == 1)' "$raiz/vuelta" >/dev/null || falla "vuelta: $(cat "$raiz/vuelta")"
[ "$(subidas_recibidas)" = 1 ] || falla "la nube recibió $(subidas_recibidas) subidas"
recibida=$(curl -sf --noproxy '*' "${web}_demo/ventas" | jq ".\"$uuid\".recibida")
[ "$recibida" = 1 ] || falla "la nube guardó la venta $recibida veces"
[ "$(comando pendientes_sync | jq .resultado)" = 0 ] || falla "quedó en cola"

# One till per folder: the same folder cannot be opened twice, by the tools either.
"$POS_CMD" --datos "$raiz/t" pendientes_sync >"$raiz/segunda.out" 2>"$raiz/segunda.err"
estado=$?
[ "$estado" = 3 ] || falla "pos-cmd sobre la carpeta abierta terminó con $estado"
grep -qx "Tindali POS ya está abierto en este equipo: usa la ventana que ya está abierta" "$raiz/segunda.err" ||
  falla "pos-cmd sobre la carpeta abierta: $(cat "$raiz/segunda.err")"
"$SERVIDOR" --datos "$raiz/t" >"$raiz/segundo-servidor.out" 2>&1
estado=$?
[ "$estado" = 3 ] || falla "un segundo servidor-pagina terminó con $estado"

[ "$fallos" -eq 0 ] && echo "una sola subida: la nube recibió la factura una vez"
exit "$fallos"
