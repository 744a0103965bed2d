# Joins the page's style sheets into the one styles.css the page loads:
#   cmake -DSALIDA=FILE -P juntar-estilos.cmake -- PART...
# The parts go in the order given (the cascade follows it), one blank line between two of them,
# the same joining as page/empaquetar.sh.
set(partes)
set(tras_guion FALSE)
math(EXPR ultimo "${CMAKE_ARGC} - 1")
foreach(i RANGE ${ultimo})
  if(tras_guion)
    list(APPEND partes "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(tras_guion TRUE)
  endif()
endforeach()
if(NOT SALIDA OR NOT partes)
  message(FATAL_ERROR "uso: cmake -DSALIDA=ARCHIVO -P juntar-estilos.cmake -- PARTE...")
endif()

file(WRITE "${SALIDA}.tmp" "")
set(primera TRUE)
foreach(parte IN LISTS partes)
  file(READ "${parte}" texto)
  if(NOT primera)
    file(APPEND "${SALIDA}.tmp" "\n")
  endif()
  file(APPEND "${SALIDA}.tmp" "${texto}")
  set(primera FALSE)
endforeach()
file(RENAME "${SALIDA}.tmp" "${SALIDA}")
