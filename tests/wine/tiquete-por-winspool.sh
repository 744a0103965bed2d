#!/usr/bin/env bash
# The test receipt printed by pos-cmd.exe under Wine goes through winspool (Wine lists the CUPS queues
# as Windows printers) to a private cupsd, with the bytes the Linux build sends for the same receipt
# (its "Fecha" line aside: each run prints its own time).
#   tiquete-por-winspool.sh POS-CMD-LINUX POS-CMD-WINDOWS...   (the Windows one as its runner's command)
set -uo pipefail
POS_LINUX=${1:?uso: tiquete-por-winspool.sh POS-CMD-LINUX POS-CMD-WINDOWS...}
shift
[ $# -gt 0 ] || { echo "falta POS-CMD-WINDOWS"; exit 2; }
POS_WINDOWS=("$@")
raiz=$(mktemp -d /tmp/tindali-winspool-XXXXXX)
c=$raiz/cups
mkdir -p "$c"/{root,bin/backend,bin/daemon,spool,cache,state,tmp,log} "$raiz/salida"
ln -s /usr/lib/cups/daemon/cups-exec "$c/bin/daemon/cups-exec"
# The printer: a backend that keeps each job's bytes, named by job id.
cat > "$c/bin/backend/capture" <<'FIN'
#!/bin/sh
[ $# -eq 0 ] && exit 0
dir=${DEVICE_URI#capture:}
cp "$6" "$dir/.$1.tmp" && mv "$dir/.$1.tmp" "$dir/$1.bin"
FIN
chmod 700 "$c/bin/backend/capture"
printf '%s\n' "ServerRoot $c/root" "ServerBin $c/bin" "DataDir /usr/share/cups" "CacheDir $c/cache" \
  "StateDir $c/state" "RequestRoot $c/spool" "TempDir $c/tmp" "ErrorLog $c/log/error_log" \
  "AccessLog $c/log/access_log" "PageLog $c/log/page_log" "Printcap $c/printcap" > "$c/root/cups-files.conf"
printf '%s\n' "Listen $c/cups.sock" "Browsing No" "DefaultShared No" "WebInterface No" "ErrorPolicy abort-job" \
  "<Location />" "  Order allow,deny" "  Allow localhost" "</Location>" "<Policy default>" "  <Limit All>" \
  "    Order deny,allow" "  </Limit>" "</Policy>" > "$c/root/cupsd.conf"
/usr/sbin/cupsd -f -c "$c/root/cupsd.conf" -s "$c/root/cups-files.conf" >/dev/null 2>&1 &
cupsd_pid=$!
trap 'kill $cupsd_pid 2>/dev/null; wait $cupsd_pid 2>/dev/null; rm -rf "$raiz"' EXIT
export CUPS_SERVER=$c/cups.sock
for _ in $(seq 100); do [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
/usr/sbin/lpadmin -p termica -E -v "capture:$raiz/salida" || { echo "lpadmin falló"; exit 1; }
export HOME="$raiz/home" XDG_DATA_HOME= XDG_CONFIG_HOME=

fallos=0
falla() { echo "FALLA: $*"; fallos=$((fallos + 1)); }
# The job's bytes once cupsd has handed them to the backend: the newest .bin after the one before.
esperar_trabajo() {
  local antes=$1
  for _ in $(seq 300); do
    local n
    n=$(ls "$raiz/salida"/*.bin 2>/dev/null | wc -l)
    [ "$n" -gt "$antes" ] && { ls -t "$raiz/salida"/*.bin | head -n 1; return 0; }
    sleep 0.1
  done
  return 1
}
sin_fecha() { python3 -c 'import re,sys; sys.stdout.buffer.write(re.sub(rb"Fecha :[^\n]*", b"Fecha : -", open(sys.argv[1],"rb").read()))' "$1"; }

imprimir() {  # LABEL DATA-FOLDER OUT COMMAND...: OUT gets the job's file
  local etiqueta=$1 datos=$2 salida=$3
  shift 3
  "$@" --datos "$datos" guardar_config_impresion '{"config":{"impresora":"termica","imprimir_logo":false}}' >/dev/null ||
    { falla "$etiqueta: guardar_config_impresion"; return 1; }
  local lista
  lista=$("$@" --datos "$datos" impresoras) || { falla "$etiqueta: impresoras"; return 1; }
  case "$lista" in *'"termica"'*) ;; *) falla "$etiqueta: la cola no aparece entre las impresoras: $lista"; return 1 ;; esac
  local antes
  antes=$(ls "$raiz/salida"/*.bin 2>/dev/null | wc -l)
  "$@" --datos "$datos" imprimir_prueba >/dev/null || { falla "$etiqueta: imprimir_prueba"; return 1; }
  esperar_trabajo "$antes" > "$salida" || { falla "$etiqueta: el trabajo no llegó a la impresora"; return 1; }
}

imprimir linux "$raiz/linux" "$raiz/trabajo-linux" "$POS_LINUX"
imprimir windows "$raiz/windows" "$raiz/trabajo-windows" "${POS_WINDOWS[@]}"
linux=$(cat "$raiz/trabajo-linux" 2>/dev/null)
windows=$(cat "$raiz/trabajo-windows" 2>/dev/null)
if [ -n "$linux" ] && [ -n "$windows" ]; then
  [ "$linux" != "$windows" ] || falla "un solo trabajo para los dos"
  cmp -s <(sin_fecha "$linux") <(sin_fecha "$windows") || falla "los bytes difieren ($(stat -c %s "$linux") y $(stat -c %s "$windows") bytes)"
fi

if [ "$fallos" = 0 ]; then echo "tiquete de prueba por winspool: los mismos bytes"; else exit 1; fi
