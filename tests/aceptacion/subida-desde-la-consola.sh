#!/usr/bin/env bash
# From the shell: sales stored with pos-cmd reach the simulated cloud with sincronizar_pendientes (also
# after a spell without network), an electronic invoice comes back with its number and CUFE, and a
# customer and a consignment with an advance are created.
set -uo pipefail
POS_CMD=${1:?uso: subida-desde-la-consola.sh POS-CMD NUBE-DEMO}
NUBE=${2:?}
raiz=$(mktemp -d)
export HOME="$raiz/home" XDG_DATA_HOME= XDG_CONFIG_HOME=
"$NUBE" --puerto 0 >"$raiz/nube.out" 2>&1 &
nube_pid=$!
trap 'kill $nube_pid 2>/dev/null; wait $nube_pid 2>/dev/null; rm -rf "$raiz"' EXIT
for _ in $(seq 50); do grep -q '^web=' "$raiz/nube.out" && break; sleep 0.1; done
api=$(sed -n 's/^api=//p' "$raiz/nube.out")
web=$(sed -n 's/^web=//p' "$raiz/nube.out")
[ -n "$api" ] || { echo "nube-demo no arrancó"; cat "$raiz/nube.out"; exit 1; }

fallos=0
falla() { echo "FALLA: $*"; fallos=$((fallos + 1)); }
pos() { "$POS_CMD" --datos "$raiz/t" --api "$api" "$@"; }
enviar() {
  local cuerpo=${2:-'{}'}
  curl -sf --noproxy '*' -H 'Content-Type: application/json' -d "$cuerpo" "${web}_demo/$1"
}
consultar() { curl -sf --noproxy '*' "${web}_demo/$1"; }
venta() {
  pos guardar_venta '{"items":[{"id_producto":5,"cantidad":2}],"pagos":[{"forma":"EFECTIVO","valor":10000}],"datos":{"tipo_documento":"'"$1"'"}}' |
    sed -n 's/^{"uuid":"\([^"]*\)".*/\1/p'
}

pos iniciar_sesion '{"identificador":"cajero","clave":"cajero123","local":false}' >/dev/null || falla "iniciar_sesion"
[ "$(pos cargar_productos_demo)" = 14 ] || falla "productos demo"

# Two ordinary receipts, the first stored while the cloud cannot be reached.
enviar falla '{"ruta":"ventas/create-v2","cortar":true}' >/dev/null || falla "control de fallas"
v1=$(venta FACTURA_POS)
s=$(pos sincronizar_pendientes)
[ "$s" = '{"subidas":0,"pendientes":1,"sin_red":true,"ultimo_error":"Sin conexión con Tindali"}' ] || falla "sin red: $s"
enviar sin-fallas >/dev/null || falla "quitar las fallas"
v2=$(venta FACTURA_POS)
s=$(pos sincronizar_pendientes)
[ "$s" = '{"subidas":2,"pendientes":0,"sin_red":false,"ultimo_error":null}' ] || falla "sincronizar_pendientes: $s"
[ "$(pos pendientes_sync)" = 0 ] || falla "quedan ventas pendientes"
recibidas=$(consultar ventas)
for v in "$v1" "$v2"; do
  [ -n "$v" ] || { falla "guardar_venta no dio uuid"; continue; }
  case "$recibidas" in *"\"$v\":{\"venta_id\":"*'"recibida":1,'*) ;; *) falla "la nube no tiene $v una vez: $recibidas" ;; esac
done

# An electronic invoice, sent at once with undo on refusal, comes back numbered.
fe=$(venta FACTURA_ELECTRONICA)
r=$(pos sincronizar_venta '{"uuid":"'"$fe"'","revertirSiError":true}') || falla "sincronizar_venta: $r"
printf '%s' "$r" | jq -e '.estado == "sincronizada" and .numero == "FE-1" and (.cufe | test("^[0-9a-f]{96}$"))
  and .resolucion == "18764000001234" and (.cufe as $c | .qr_url | endswith($c))' >/dev/null || falla "factura electrónica: $r"

# A customer, then a consignment of 3 with an advance.
c=$(pos crear_tercero '{"datos":{"id_tipo_identificacion":3,"num_identificacion":"1032456789","primer_nombre":"Sofía","primer_apellido":"Díaz","celular":"3001234567","correo":"","direccion":""}}') ||
  falla "crear_tercero: $c"
id=$(printf '%s' "$c" | jq -r '.id')
[ "$(pos buscar_terceros '{"q":"1032456789"}' | jq -r '.[0].nombre')" = "Sofía Díaz" ] || falla "el cliente no quedó en la caja"
k=$(pos entregar_consignacion '{"items":[{"id_producto":1,"cantidad":3}],"idTercero":'"$id"',"anticipo":2000}') ||
  falla "entregar_consignacion: $k"
printf '%s' "$k" | jq -e '.numero == "CSG-00001" and .total == 4500 and .anticipo_ok == true and .anticipo_error == null' >/dev/null ||
  falla "consignación: $k"

if [ "$fallos" = 0 ]; then echo "subida desde la consola: todo en orden"; else exit 1; fi
