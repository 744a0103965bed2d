#!/bin/sh
# Junta page/src/ en page/main.js, el único guion de módulo que sirve el programa.
# esbuild viene fijado en deps/package.json.
set -eu
cd "$(dirname "$0")"
npx --prefix ../deps esbuild src/main.js --bundle --format=esm --outfile=main.js \
  '--banner:js=// Generado por page/empaquetar.sh a partir de page/src/: no se edita a mano.'
