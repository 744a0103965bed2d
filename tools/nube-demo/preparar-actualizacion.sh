#!/bin/sh
# Prepares the update nube-demo offers: a test installer signed with a minisign secret key.
#   preparar-actualizacion.sh CLAVE_SECRETA CARPETA VERSION
# The key must be unencrypted (minisign -G -W). nube-demo --actualizacion CARPETA then serves the
# manifest /descargas/pos/latest.json (with the signature) and the installer.
set -eu
clave=$1 dir=$2 version=$3
mkdir -p "$dir"
cat > "$dir/tindali-pos-instalador" <<FIN
#!/bin/sh
# Test installer of Tindali POS $version: installs nothing.
echo "Tindali POS $version (instalador de prueba) \$*"
FIN
chmod +x "$dir/tindali-pos-instalador"
rm -f "$dir/tindali-pos-instalador.minisig"
minisign -S -s "$clave" -m "$dir/tindali-pos-instalador" -t "tindali-pos $version" >/dev/null
printf '%s\n' "$version" > "$dir/version"
printf '%s\n' "Versión de prueba $version del simulador." > "$dir/notas"
