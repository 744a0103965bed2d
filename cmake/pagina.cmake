# The embedded page: main.js bundled from page/src with the pinned esbuild, styles.css joined from
# page/estilos, then the eight files compressed with Brotli into a generated C++ table (library
# tindali_pagina, no GTK).
if(WIN32)
  pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec)
else()
  pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
endif()

set(PAGINA ${PROJECT_SOURCE_DIR}/page)
set(PAGINA_GEN ${CMAKE_BINARY_DIR}/pagina)
set(ESBUILD ${PROJECT_SOURCE_DIR}/deps/node_modules/.bin/esbuild)
if(NOT EXISTS ${ESBUILD})
  message(FATAL_ERROR "falta esbuild: ejecuta scripts/install-dependencies")
endif()

file(GLOB_RECURSE FUENTES_MAIN_JS CONFIGURE_DEPENDS ${PAGINA}/src/*.js)
# Same invocation as page/empaquetar.sh (which writes page/main.js for a look by hand; not committed).
add_custom_command(OUTPUT ${PAGINA_GEN}/main.js
  COMMAND ${ESBUILD} src/main.js --bundle --format=esm --log-level=warning --outfile=${PAGINA_GEN}/main.js
          "--banner:js=// Generado por page/empaquetar.sh a partir de page/src/: no se edita a mano."
  WORKING_DIRECTORY ${PAGINA}
  DEPENDS ${FUENTES_MAIN_JS} ${ESBUILD}
  COMMENT "esbuild: page/src -> main.js" VERBATIM)

# The style sheets by region, joined in the order of their names (the cascade follows it); same
# joining as page/empaquetar.sh.
file(GLOB ESTILOS CONFIGURE_DEPENDS ${PAGINA}/estilos/*.css)
list(SORT ESTILOS)
add_custom_command(OUTPUT ${PAGINA_GEN}/styles.css
  COMMAND ${CMAKE_COMMAND} -DSALIDA=${PAGINA_GEN}/styles.css -P ${PROJECT_SOURCE_DIR}/cmake/juntar-estilos.cmake
          -- ${ESTILOS}
  DEPENDS ${ESTILOS} ${PROJECT_SOURCE_DIR}/cmake/juntar-estilos.cmake
  COMMENT "page/estilos -> styles.css" VERBATIM)

if(CMAKE_CROSSCOMPILING)
  # It runs here, at build time: built by the host's compiler with the host's Brotli encoder.
  include(ExternalProject)
  set(INCRUSTAR_PAGINA ${CMAKE_BINARY_DIR}/host/incrustar-pagina/incrustar-pagina)
  ExternalProject_Add(incrustar-pagina
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/incrustar-pagina
    BINARY_DIR ${CMAKE_BINARY_DIR}/host/incrustar-pagina
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${INCRUSTAR_PAGINA})
else()
  add_executable(incrustar-pagina ${PROJECT_SOURCE_DIR}/tools/incrustar-pagina/main.cpp)
  target_link_libraries(incrustar-pagina PRIVATE PkgConfig::BROTLI tindali_opciones)
  set(INCRUSTAR_PAGINA incrustar-pagina)
endif()

set(PARES_PAGINA
  /index.html=${PAGINA}/index.html
  /main.js=${PAGINA_GEN}/main.js
  /motor-precio.js=${PAGINA}/motor-precio.js
  /tema.js=${PAGINA}/tema.js
  /styles.css=${PAGINA_GEN}/styles.css
  /assets/inter.woff2=${PAGINA}/assets/inter.woff2
  /assets/tag.png=${PAGINA}/assets/tag.png
  /assets/tindali-gold.webp=${PAGINA}/assets/tindali-gold.webp)
set(ARCHIVOS_PAGINA)
foreach(par IN LISTS PARES_PAGINA)
  string(REGEX REPLACE "^[^=]*=" "" archivo "${par}")
  list(APPEND ARCHIVOS_PAGINA ${archivo})
endforeach()

add_custom_command(OUTPUT ${PAGINA_GEN}/pagina_incrustada.cpp
  COMMAND ${INCRUSTAR_PAGINA} ${PAGINA_GEN}/pagina_incrustada.cpp ${PARES_PAGINA}
  DEPENDS incrustar-pagina ${INCRUSTAR_PAGINA} ${ARCHIVOS_PAGINA}
  COMMENT "Brotli: the page's eight files" VERBATIM)

file(GLOB FUENTES_PAGINA CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/pagina/*.cpp)
add_library(tindali_pagina STATIC ${FUENTES_PAGINA} ${PAGINA_GEN}/pagina_incrustada.cpp)
target_link_libraries(tindali_pagina PUBLIC tindali_nucleo PRIVATE PkgConfig::BROTLI tindali_opciones)
