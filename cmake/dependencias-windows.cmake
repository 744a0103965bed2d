# Where scripts/dependencias-windows put each cross-built library: one prefix per library, named by
# its upstream version and the first 16 digits of its source tarball's SHA-256, both read from the
# one list of pins (scripts/dependencias-windows.fijas). A new pin is a new prefix: nothing stale is
# ever linked.
set(RAIZ_DEPENDENCIAS_WINDOWS "/var/cache/tindali-mingw" CACHE PATH
    "Folder of the cross-built C libraries (scripts/dependencias-windows)")
set(PREFIJOS_WINDOWS)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/dependencias-windows.fijas _fijas REGEX "^[a-z]")
foreach(_linea IN LISTS _fijas)
  string(REGEX REPLACE "[ \t]+" ";" _campos "${_linea}")
  list(GET _campos 0 _nombre)
  list(GET _campos 2 _version)
  list(GET _campos 3 _sha)
  string(SUBSTRING ${_sha} 0 16 _sha)
  set(_prefijo ${RAIZ_DEPENDENCIAS_WINDOWS}/${_nombre}-${_version}-${_sha})
  if(NOT EXISTS ${_prefijo}/listo)
    message(FATAL_ERROR "Falta ${_prefijo}: ejecuta scripts/install-dependencies")
  endif()
  list(APPEND PREFIJOS_WINDOWS ${_prefijo})
endforeach()
