#!/bin/sh
# Junta page/src/ en page/main.js, el único guion de módulo que sirve el programa, y page/estilos/
# en page/styles.css (para mirarlos a mano; el programa los genera igual en su carpeta de compilación).
# esbuild viene fijado en deps/package.json.
set -eu
cd "$(dirname "$0")"
npx --prefix ../deps esbuild src/main.js --bundle --format=esm --outfile=main.js \
  '--banner:js=// Generado por page/empaquetar.sh a partir de page/src/: no se edita a mano.'
# Las hojas por región en el orden de sus nombres (la cascada lo sigue), una línea en blanco entre dos.
primera=1
for hoja in estilos/*.css; do
  [ -n "$primera" ] || echo
  cat "$hoja"
  primera=
done > styles.css
