# The Debian package: `cmake --build --preset release --target package` makes
# tindali-pos_<version>_amd64.deb in the build folder (CPack's DEB generator).
include(GNUInstallDirs)
set(PAQUETE ${PROJECT_SOURCE_DIR}/paquete)
set(PAQUETE_GEN ${CMAKE_BINARY_DIR}/paquete)
set(ID_APP com.kovatec.tindali.pos)

# Icons drawn from the one SVG at the sizes desktops ask for; the man page and changelog compressed
# the way Debian keeps them (gzip -9n: no name, no time, so the same bytes every build).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)
set(ICONOS_PNG)
foreach(lado 32 48 64 128 256)
  set(png ${PAQUETE_GEN}/iconos/${lado}x${lado}/${ID_APP}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PAQUETE_GEN}/iconos/${lado}x${lado}
    COMMAND ${RSVG_CONVERT} -w ${lado} -h ${lado} -o ${png} ${PAQUETE}/icono.svg
    DEPENDS ${PAQUETE}/icono.svg)
  list(APPEND ICONOS_PNG ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${lado}x${lado}/apps)
endforeach()
foreach(archivo tindali-pos.1 changelog)
  add_custom_command(OUTPUT ${PAQUETE_GEN}/${archivo}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PAQUETE_GEN}
    COMMAND ${GZIP} -9nc ${PAQUETE}/${archivo} > ${PAQUETE_GEN}/${archivo}.gz
    DEPENDS ${PAQUETE}/${archivo})
endforeach()
add_custom_target(recursos_paquete ALL DEPENDS ${ICONOS_PNG} ${PAQUETE_GEN}/tindali-pos.1.gz ${PAQUETE_GEN}/changelog.gz)

install(TARGETS tindali-pos RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS instalar-actualizacion RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tindali-pos)
install(FILES ${PAQUETE}/${ID_APP}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PAQUETE}/${ID_APP}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PAQUETE}/icono.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ID_APP}.svg)
install(FILES ${PAQUETE}/${ID_APP}.actualizar.policy DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
install(FILES ${PAQUETE_GEN}/tindali-pos.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PAQUETE}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tindali-pos)
install(FILES ${PAQUETE_GEN}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tindali-pos)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tindali-pos)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kovatec")
set(CPACK_PACKAGE_CONTACT "Kovatec <soporte@kovatec.co>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point of sale for small shops that sells with no network")
# CPack writes the summary as the synopsis and this, line by line, as the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tindali POS is the till of small shops, bakeries and bars in Colombia. The
catalogue, the customers and every sale live in an encrypted store on the
computer, so the cashier sells with no network at all; sales go up to the
Tindali cloud when the network is back. It prints ESC/POS receipts through
CUPS, opens the cash drawer and reads label-scale barcodes.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kovatec.co/")
# Libraries from dpkg-shlibdeps; beside them what the program starts rather than links: cups to find
# printers (cups-deviced), pkexec and polkitd for updates, apt for the helper.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "cups, pkexec, polkitd, apt")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
