#!/bin/sh
# A full catalogue synchronisation of 50,000 elements (37,500 products, 12,500 package lists: the
# 500-page cap exactly) and 99,000 generated customers plus the seed, from nube-demo as its own
# process on loopback. Run by hand after `cmake --preset release && cmake --build --preset release`:
#   tests/bench/sincronizacion.sh [build/release]
set -eu
BUILD=${1:-build/release}
salida=$(mktemp)
"$BUILD/bin/nube-demo" --puerto 0 --productos 37500 --clientes 99000 >"$salida" &
NUBE=$!
trap 'kill "$NUBE" 2>/dev/null; wait "$NUBE" 2>/dev/null; rm -f "$salida"' EXIT INT TERM
for _ in $(seq 1 600); do
  grep -q '^web=' "$salida" && break
  sleep 0.1
done
API=$(sed -n 's/^api=//p' "$salida")
WEB=$(sed -n 's/^web=//p' "$salida")
[ -n "$API" ] || { echo "nube-demo no arrancó" >&2; exit 1; }
"$BUILD/bin/bench_sincronizacion" --api "$API" --web "$WEB"
