# Installation and the Debian package (`make package`).
#
# The package holds the one program, a desktop entry named by the application id (so the
# system's menu shows "Zelmora") and its icon. The libraries the program links are
# declared as dependencies by dpkg-shlibdeps from the binary itself, so the list follows
# the build instead of being kept by hand.
include(GNUInstallDirs)

install(TARGETS zelmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${PROJECT_SOURCE_DIR}/packaging/pe.zelmora.optica.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME "${ZELMORA_APP_ID}.desktop")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/zelmora.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME "${ZELMORA_APP_ID}.svg")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zelmora")
set(CPACK_PACKAGE_VENDOR "Zelmora")
set(CPACK_PACKAGE_CONTACT "Equipo de Zelmora <equipo@zelmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ventas, pacientes y stock para ópticas")
set(CPACK_PACKAGE_DESCRIPTION
    "Programa de punto de venta para ópticas: ventas de lentes, cobros, pacientes,\n"
    "catálogo y stock por sucursal, con copias de seguridad diarias de la base de datos.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a display server's fonts and icons beyond the linked libraries.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, hicolor-icon-theme")
set(CPACK_STRIP_FILES ON)
include(CPack)
