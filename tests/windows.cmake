# The Windows build's tests: Windows exes that ctest runs under Wine (scripts/wine-correr, the
# build's emulator), in a prefix of the build's own whose user folders are named "José Ñandú".
include(GoogleTest)

# Files the Windows exe reads at run time, named as Wine sees the build machine's root (drive Z:).
function(ruta_wine variable ruta)
  set(${variable} "Z:${ruta}" PARENT_SCOPE)
endfunction()

# The unit tests of every system, and those of Windows (unit/windows/).
file(GLOB PRUEBAS_UNITARIAS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/unit/windows/*.cpp)
# Not built for Windows, with the reason:
# - guardar_venta_choque_test.cpp: kills a child process in mid-sale with fork() and signals; Windows
#   has neither (the sale's atomicity is the same SQLite code, proven on Linux and by corte_luz_test).
list(REMOVE_ITEM PRUEBAS_UNITARIAS ${CMAKE_CURRENT_SOURCE_DIR}/unit/guardar_venta_choque_test.cpp)
add_executable(pruebas_unitarias ${PRUEBAS_UNITARIAS})
target_include_directories(pruebas_unitarias PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pruebas_unitarias PRIVATE tindali_nucleo tindali_tiquete_html tindali_opciones
  GTest::gtest_main GTest::gmock)
ruta_wine(casos_redondeo ${CMAKE_CURRENT_SOURCE_DIR}/comun/redondeo-pesos.json)
target_compile_definitions(pruebas_unitarias PRIVATE TINDALI_CASOS_REDONDEO="${casos_redondeo}")
# A child that prints the arguments its C runtime split from its command line (quoting test).
add_executable(eco-argumentos unit/windows/eco_argumentos.cpp)
target_link_libraries(eco-argumentos PRIVATE tindali_nucleo tindali_opciones)
target_link_options(eco-argumentos PRIVATE -municode)
ruta_wine(eco_argumentos $<TARGET_FILE:eco-argumentos>)
target_compile_definitions(pruebas_unitarias PRIVATE TINDALI_ECO_ARGUMENTOS="${eco_argumentos}")
add_dependencies(pruebas_unitarias eco-argumentos)
# Listed when ctest starts (not at build time), so a build alone never starts Wine.
gtest_discover_tests(pruebas_unitarias DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
  PROPERTIES LABELS "unit;windows" FIXTURES_REQUIRED wine)

# The last test of a run stops the prefix's wineserver (by its process id).
add_test(NAME wine_parar COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-correr --parar ${PREFIJO_WINE})
set_tests_properties(wine_parar PROPERTIES FIXTURES_CLEANUP wine LABELS windows)


# The store's format across systems: written under Wine, read by the Linux build and by an independent
# SQLCipher reader, and the reverse. The Linux side comes from the native release build (scripts/test
# builds it first).
set(TINDALI_BINARIOS_LINUX ${PROJECT_SOURCE_DIR}/build/release/bin CACHE PATH
    "The native build's bin folder (pos-cmd, revelar-clave) for the interoperability test")
add_executable(revelar-clave ${CMAKE_CURRENT_SOURCE_DIR}/interop/revelar_clave.cpp)
target_link_libraries(revelar-clave PRIVATE tindali_nucleo tindali_opciones)
add_test(NAME interop_sqlcipher_windows
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/interop/interop-windows.sh ${PROJECT_SOURCE_DIR}/scripts/wine-correr
    ${PREFIJO_WINE} $<TARGET_FILE:pos-cmd> $<TARGET_FILE:revelar-clave>
    ${TINDALI_BINARIOS_LINUX}/pos-cmd ${TINDALI_BINARIOS_LINUX}/revelar-clave)
set_tests_properties(interop_sqlcipher_windows PROPERTIES LABELS "interop;windows" FIXTURES_REQUIRED wine TIMEOUT 300)
