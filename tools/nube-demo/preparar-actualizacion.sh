#!/bin/sh
# Prepares the update nube-demo offers: a demo Debian package signed with a minisign secret key.
#   preparar-actualizacion.sh CLAVE_SECRETA CARPETA VERSION
# The key must be unencrypted (minisign -G -W). nube-demo --actualizacion CARPETA then serves the
# manifest /descargas/pos/latest.json (with the signature) and the package.
# The package is "tindali-pos-demo": it installs one note and nothing else, and it is the only package
# the demo build's update helper accepts, so a demo offer can never replace a real till.
set -eu
clave=$1 dir=$2 version=$3
mkdir -p "$dir"
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
mkdir -p "$raiz/DEBIAN" "$raiz/usr/share/doc/tindali-pos-demo"
cat > "$raiz/DEBIAN/control" <<FIN
Package: tindali-pos-demo
Version: $version
Architecture: all
Maintainer: Kovatec <soporte@kovatec.co>
Section: misc
Priority: optional
Description: demo update of Tindali POS
 Installed by the demo till's update test: one note, no program.
FIN
printf 'Tindali POS %s: paquete de prueba del simulador.\n' "$version" > "$raiz/usr/share/doc/tindali-pos-demo/LEEME"
dpkg-deb --root-owner-group --build "$raiz" "$dir/tindali-pos.deb" >/dev/null
rm -f "$dir/tindali-pos.deb.minisig"
minisign -S -s "$clave" -m "$dir/tindali-pos.deb" -t "tindali-pos-demo $version" >/dev/null
printf '%s\n' "$version" > "$dir/version"
printf '%s\n' "Versión de prueba $version del simulador." > "$dir/notas"
