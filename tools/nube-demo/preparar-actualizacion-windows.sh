#!/bin/sh
# Prepares the Windows update nube-demo offers: a demo .msi signed with a minisign secret key.
#   preparar-actualizacion-windows.sh CLAVE_SECRETA CARPETA MSI VERSION
# MSI is an installer built by wixl at VERSION (cmake/msi.cmake; the demo build makes
# tindali-pos-demo-<version>.msi with the demo's own UpgradeCode, so it never replaces a real till).
# The key must be unencrypted (minisign -G -W). nube-demo --actualizacion CARPETA then offers it as
# the manifest's windows-x86_64 entry, beside the .deb when preparar-actualizacion.sh made one there.
set -eu
clave=$1 dir=$2 msi=$3 version=$4
mkdir -p "$dir"
cp "$msi" "$dir/tindali-pos.msi"
rm -f "$dir/tindali-pos.msi.minisig"
minisign -S -s "$clave" -m "$dir/tindali-pos.msi" -t "tindali-pos $version (Windows)" >/dev/null
printf '%s\n' "$version" > "$dir/version"
[ -f "$dir/notas" ] || printf '%s\n' "Versión de prueba $version del simulador." > "$dir/notas"
