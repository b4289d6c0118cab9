# Where an installation puts each kind of file, and the run-time search paths
# that let an installed tree (or a copy of it) run wherever it is put:
#
#   bin/producao                          the program
#   lib/<multiarch>/producao/             the module, the tag client library
#                                         and the libraries they link
#   lib/producao/                         the demo's stand-in programs
#   share/producao/                       example settings, demo tag map
#   share/man/man1/producao.1
#   lib/systemd/system/producao-line@.service
#
# Every search path is relative to the file that carries it ($ORIGIN); the
# program finds the folders from its own (src/platform/core/InstallLayout.h).
include(GNUInstallDirs)

set(PRODUCAO_INSTALL_LIBRARIES ${CMAKE_INSTALL_LIBDIR}/producao)
set(PRODUCAO_INSTALL_STAND_INS lib/producao)
set(PRODUCAO_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/producao)
set(PRODUCAO_INSTALL_UNITS lib/systemd/system)

# "a/b" from one installed folder to another ("" for the same one).
function(producao_relative_folder out from to)
    file(RELATIVE_PATH rel ${CMAKE_INSTALL_PREFIX}/${from} ${CMAKE_INSTALL_PREFIX}/${to})
    set(${out} "${rel}" PARENT_SCOPE)
endfunction()
producao_relative_folder(PRODUCAO_BIN_TO_LIBRARIES ${CMAKE_INSTALL_BINDIR} ${PRODUCAO_INSTALL_LIBRARIES})
producao_relative_folder(PRODUCAO_BIN_TO_STAND_INS ${CMAKE_INSTALL_BINDIR} ${PRODUCAO_INSTALL_STAND_INS})
producao_relative_folder(PRODUCAO_BIN_TO_DATA ${CMAKE_INSTALL_BINDIR} ${PRODUCAO_INSTALL_DATA})
producao_relative_folder(stand_ins_to_libraries ${PRODUCAO_INSTALL_STAND_INS} ${PRODUCAO_INSTALL_LIBRARIES})

# Libraries find each other in their own folder; the program and the
# stand-ins find them from theirs (set on those targets below). The build
# tree's own search paths are relative too, so it can be moved as well.
set(CMAKE_INSTALL_RPATH "$ORIGIN")
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(PRODUCAO_PROGRAM_RPATH "$ORIGIN/${PRODUCAO_BIN_TO_LIBRARIES}")
if(stand_ins_to_libraries)
    set(PRODUCAO_STAND_IN_RPATH "$ORIGIN/${stand_ins_to_libraries}")
else()
    set(PRODUCAO_STAND_IN_RPATH "$ORIGIN")
endif()
