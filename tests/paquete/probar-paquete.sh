#!/usr/bin/env bash
# The Debian package for real: checked by lintian, desktop-file-validate and appstreamcli, installed on
# this machine with apt, opened from its menu entry under Xvfb, its update helper refusing what is not
# signed, and removed again — by a trap, so it is removed even when a step fails. The data a till made
# stays in the user's folder through the removal. Root only (apt).
#   probar-paquete.sh BUILD_DIR
set -euo pipefail
build=$1
aqui=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
debs=("$build"/tindali-pos_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] || { echo "no hay exactamente un paquete en $build: ${debs[*]}"; exit 1; }
deb=$(realpath "${debs[0]}")
export DEBIAN_FRONTEND=noninteractive

if dpkg-query -W -f='${Status}' tindali-pos 2>/dev/null | grep -q 'install ok installed'; then
  echo "tindali-pos ya está instalado en esta máquina: esta prueba no lo toca"; exit 1
fi

tmp=$(mktemp -d /tmp/tindali-paquete-XXXXXX)
chmod 755 "$tmp"
limpiar() {
  if dpkg-query -W -f='${Status}' tindali-pos 2>/dev/null | grep -q 'install ok installed'; then
    apt-get remove -y -q tindali-pos >/dev/null || dpkg --remove tindali-pos >/dev/null
  fi
  rm -rf "$tmp"
}
trap limpiar EXIT

echo "-- lintian"
lintian --fail-on error --allow-root --display-info "$deb"
echo "-- desktop-file-validate y appstreamcli"
dpkg-deb -x "$deb" "$tmp/contenido"
desktop-file-validate "$tmp/contenido/usr/share/applications/com.kovatec.tindali.pos.desktop"
appstreamcli validate --no-net "$tmp/contenido/usr/share/metainfo/com.kovatec.tindali.pos.metainfo.xml"

echo "-- apt install"
# A copy apt's own user can read: no unsandboxed-download notice.
cp "$deb" "$tmp/" && chmod 644 "$tmp/$(basename "$deb")"
apt-get install -y -q --no-install-recommends "$tmp/$(basename "$deb")"
for f in /usr/bin/tindali-pos /usr/libexec/tindali-pos/instalar-actualizacion \
         /usr/share/polkit-1/actions/com.kovatec.tindali.pos.actualizar.policy \
         /usr/share/icons/hicolor/scalable/apps/com.kovatec.tindali.pos.svg \
         /usr/share/icons/hicolor/48x48/apps/com.kovatec.tindali.pos.png \
         /usr/share/man/man1/tindali-pos.1.gz; do
  [ -e "$f" ] || { echo "falta $f"; exit 1; }
done
man -w tindali-pos >/dev/null

echo "-- el ayudante de actualización no instala nada que su clave no haya firmado"
# This very package, well signed, but with a key of this test's own: the helper trusts only its own.
cp "$deb" "$tmp/falso.deb"
minisign -G -W -p "$tmp/otra.pub" -s "$tmp/otra.key" >/dev/null
minisign -S -s "$tmp/otra.key" -m "$tmp/falso.deb" -x "$tmp/falso.deb.minisig" -t prueba >/dev/null
chmod 644 "$tmp/falso.deb" "$tmp/falso.deb.minisig"
antes=$(dpkg-query -W -f='${Version}' tindali-pos)
set +e
salida=$(PKEXEC_UID=65534 /usr/libexec/tindali-pos/instalar-actualizacion --paquete "$tmp/falso.deb" \
         --firma "$tmp/falso.deb.minisig" --esperar 1)
estado=$?
set -e
echo "$salida"
[ $estado -ne 0 ] && [ "$salida" = "ERROR: El instalador está firmado con otra clave" ] \
  || { echo "el ayudante no rechazó un paquete firmado con otra clave"; exit 1; }
[ "$(dpkg-query -W -f='${Version}' tindali-pos)" = "$antes" ]
restos() { find /var/lib/tindali-pos/actualizacion -mindepth 1 -maxdepth 1 ! -name registro.txt | head -1; }
[ -z "$(restos)" ] || { echo "el ayudante dejó $(restos)"; exit 1; }

echo "-- ni los límites ni el grupo root de quien lo llama llegan al ayudante"
# pkexec hands the caller's limits on: a file-size limit must not cut the helper's copy short. Root
# raises it again when it holds CAP_SYS_RESOURCE; in a container without it, the helper stops first.
esperado="ERROR: El instalador está firmado con otra clave"
capacidades=$(awk '/^CapEff:/ {print $2}' /proc/self/status)
(( (0x$capacidades >> 24) & 1 )) || \
  esperado="ERROR: No se pudieron quitar los límites de recursos de quien pidió la actualización: no se instaló nada"
set +e
salida=$(PKEXEC_UID=65534 prlimit --fsize=728 /usr/libexec/tindali-pos/instalar-actualizacion \
         --paquete "$tmp/falso.deb" --firma "$tmp/falso.deb.minisig" --esperar 1)
estado=$?
set -e
[ $estado -eq 1 ] && [ "$salida" = "$esperado" ] \
  || { echo "con --fsize=728 el ayudante terminó con $estado: $salida"; exit 1; }
# pkexec leaves root's supplementary group 0: a signature only root's group may read stays unread.
mkdir "$tmp/privada" && chmod 750 "$tmp/privada"
cp "$tmp/falso.deb.minisig" "$tmp/privada/" && chmod 640 "$tmp/privada/falso.deb.minisig"
set +e
salida=$(PKEXEC_UID=65534 setpriv --groups 0 /usr/libexec/tindali-pos/instalar-actualizacion \
         --paquete "$tmp/falso.deb" --firma "$tmp/privada/falso.deb.minisig" --esperar 1)
set -e
[ "$salida" = "ERROR: No se pudo leer la firma del paquete" ] \
  || { echo "el ayudante leyó como el usuario una firma solo del grupo root: $salida"; exit 1; }
[ -z "$(restos)" ] || { echo "el ayudante dejó $(restos)"; exit 1; }

echo "-- abrir desde el menú (Xvfb)"
python3 "$aqui/abrir-instalado.py" "$tmp/usuario"

echo "-- apt remove"
apt-get remove -y -q tindali-pos
[ ! -e /usr/bin/tindali-pos ]
[ -s "$tmp/usuario/datos/com.kovatec.tindali.pos/pos.db" ] && [ -s "$tmp/usuario/datos/com.kovatec.tindali.pos/clave.dat" ] \
  || { echo "quitar el paquete tocó los datos del usuario"; exit 1; }
echo "paquete: todo bien"
