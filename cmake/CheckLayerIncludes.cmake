# Checks the includes of one layer's sources (see ProducaoLayer.cmake).
# Arguments: FOLDER, ALLOWED (folders it may include), SOURCES (widget-free
# files), SCREENS (its widget files), SCREEN_HEADERS (every screen header of
# this layer and the layers below, relative to ROOT), ROOT (src/), STAMP
# (touched when every include is allowed).

cmake_minimum_required(VERSION 3.25)

list(JOIN ALLOWED ", " allowed_text)
set(problems)
foreach(kind IN ITEMS SOURCES SCREENS)
    foreach(file IN LISTS ${kind})
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
            if(included MATCHES "/")
                string(REGEX REPLACE "/[^/]+$" "" dir "${included}")
                set(path ${included})
            else()
                set(dir ${FOLDER})
                set(path ${FOLDER}/${included})
            endif()
            file(RELATIVE_PATH shown ${ROOT} ${file})
            if(NOT dir IN_LIST ALLOWED)
                list(APPEND problems "${shown} includes \"${included}\": layer ${FOLDER} may use only ${allowed_text}")
            elseif(kind STREQUAL "SOURCES" AND path IN_LIST SCREEN_HEADERS)
                list(APPEND problems "${shown} includes \"${included}\": widget-free code may not use a screen")
            endif()
        endforeach()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Includes that run against the layers:\n  ${text}")
endif()
file(TOUCH ${STAMP})
