# What an installation holds (folders: cmake/InstallLayout.cmake) and the
# Debian package CPack makes of it (scripts/package.sh). Tests, benchmarks,
# fuzzers and the static helper libraries are not installed.

# The libraries of the layers, both halves, and the composition root.
set(installed_libraries producao_composition producao_tags)
foreach(layer IN LISTS producao_layers)
    string(REPLACE "/" "_" lib "producao_${layer}")
    foreach(t IN ITEMS ${lib} ${lib}_screens)
        if(TARGET ${t})
            get_target_property(type ${t} TYPE)
            if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
                list(APPEND installed_libraries ${t})
            endif()
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES installed_libraries)

install(TARGETS producao RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${installed_libraries}
    LIBRARY DESTINATION ${PRODUCAO_INSTALL_LIBRARIES}
    RUNTIME DESTINATION ${PRODUCAO_INSTALL_LIBRARIES})
install(TARGETS ${stand_in_programs} RUNTIME DESTINATION ${PRODUCAO_INSTALL_STAND_INS})
install(FILES ${producao_data_files} DESTINATION ${PRODUCAO_INSTALL_DATA})
configure_file(${PROJECT_SOURCE_DIR}/packaging/producao.1.in ${PROJECT_BINARY_DIR}/packaging/producao.1
    @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/producao.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/line.env.example DESTINATION ${PRODUCAO_INSTALL_DATA})
# The unit names the installed program by its full path.
set(PRODUCAO_FULL_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/producao)
set(PRODUCAO_FULL_DATA ${CMAKE_INSTALL_FULL_DATADIR}/producao)
configure_file(${PROJECT_SOURCE_DIR}/packaging/producao-line@.service.in
    ${PROJECT_BINARY_DIR}/packaging/producao-line@.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/producao-line@.service
    DESTINATION ${PRODUCAO_INSTALL_UNITS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME producao)
set(CPACK_PACKAGE_VENDOR "Produção automatizada")
set(CPACK_PACKAGE_CONTACT "Produção automatizada <producao@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "automated boxing line of the plant-management system")
# Lines of the control file's description; CPack indents them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "The operator console and background line worker of one automated boxing"
    "line: reads each box from the conveyor (bar-code reader, scale or the"
    "controller's link), checks it against the production order, records it in"
    "the plant database and prints its label. Ships the producao-line@ systemd"
    "unit that runs one line as a service.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' package names come from dpkg-shlibdeps; the package's own
# libraries are found through their $ORIGIN search paths.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plug-ins are loaded by name, not linked; adduser makes the
# service's user.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, qt6-qpa-plugins")
# Qt's own texts of the screens in Portuguese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package carries no debugging information.
set(CPACK_STRIP_FILES ON)
include(CPack)
