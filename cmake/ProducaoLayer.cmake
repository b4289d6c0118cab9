# One layer of the module: a folder of src/ built into a shared library that
# links only the layers it names, so that nothing can use a layer above it.
#
#   producao_layer(<folder>
#       USES <folder>...        layers below this one that it builds on
#       SOURCES <file>...       widget-free code: lib producao_<folder>
#       SCREENS <file>...       forms and widget code: lib producao_<folder>_screens
#       QT <component>...       Qt modules of the widget-free code
#       SCREEN_QT <component>...  further Qt modules of the screens
#       LIBS <target>...        other libraries the widget-free code links privately
#       NAME <target>           the library's name, when producao_<folder> is taken)
#
# A folder whose code is all screens (the composition root) gives only
# SCREENS and gets one library, producao_<folder>.
#
# Every build checks the folder's includes: a source may include its own
# folder and the layers it uses, directly or through the layers they use, and
# widget-free code never includes a screen's header. The check runs before
# the layer compiles, so an upward include fails the build, naming the file
# and the include.

set(PRODUCAO_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckLayerIncludes.cmake)

function(_producao_layer_target folder out)
    string(REPLACE "/" "_" name "producao_${folder}")
    set(${out} ${name} PARENT_SCOPE)
endfunction()

function(producao_layer folder)
    cmake_parse_arguments(L "" "NAME" "USES;SOURCES;SCREENS;QT;SCREEN_QT;LIBS" ${ARGN})
    _producao_layer_target(${folder} name)
    if(L_NAME)
        set(name ${L_NAME})
    endif()

    # What this layer may include: itself and the closure of what it uses.
    set(allowed ${folder})
    set(lower_screens)
    foreach(use IN LISTS L_USES)
        get_property(defined GLOBAL PROPERTY PRODUCAO_LAYER_${use} DEFINED)
        if(NOT defined)
            message(FATAL_ERROR "layer ${folder} uses ${use}, which is not a layer defined before it")
        endif()
        get_property(closure GLOBAL PROPERTY PRODUCAO_LAYER_${use})
        list(APPEND allowed ${closure})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    define_property(GLOBAL PROPERTY PRODUCAO_LAYER_${folder} BRIEF_DOCS "layers ${folder} may use"
        FULL_DOCS "layers ${folder} may use")
    set_property(GLOBAL PROPERTY PRODUCAO_LAYER_${folder} "${allowed}")

    list(TRANSFORM L_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(TRANSFORM L_SCREENS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    get_property(screen_headers GLOBAL PROPERTY PRODUCAO_SCREEN_HEADERS)
    foreach(f IN LISTS L_SCREENS)
        if(f MATCHES "\\.h$")
            file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${f})
            list(APPEND screen_headers ${rel})
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY PRODUCAO_SCREEN_HEADERS "${screen_headers}")

    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.layer-checked)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} "-DALLOWED=${allowed}"
            "-DSOURCES=${L_SOURCES}" "-DSCREENS=${L_SCREENS}" "-DSCREEN_HEADERS=${screen_headers}"
            -DROOT=${PROJECT_SOURCE_DIR}/src -DSTAMP=${stamp} -P ${PRODUCAO_LAYER_CHECK}
        DEPENDS ${L_SOURCES} ${L_SCREENS} ${PRODUCAO_LAYER_CHECK}
        COMMENT "Checking the includes of layer ${folder}" VERBATIM)
    add_custom_target(${name}_layer_check DEPENDS ${stamp})

    set(used_core)
    set(used_screens)
    foreach(use IN LISTS allowed)
        if(use STREQUAL folder)
            continue()
        endif()
        _producao_layer_target(${use} u)
        if(TARGET ${u})
            list(APPEND used_core ${u})
        endif()
        if(TARGET ${u}_screens)
            list(APPEND used_screens ${u}_screens)
        endif()
    endforeach()

    set(screens_name ${name}_screens)
    if(L_SOURCES)
        add_library(${name} SHARED ${L_SOURCES})
        _producao_layer_setup(${name})
        list(TRANSFORM L_QT PREPEND Qt6::)
        target_link_libraries(${name} PUBLIC producao_options ${used_core} ${L_QT} PRIVATE ${L_LIBS})
        add_dependencies(${name} ${name}_layer_check)
    else()
        set(screens_name ${name})
    endif()
    if(L_SCREENS)
        add_library(${screens_name} SHARED ${L_SCREENS})
        _producao_layer_setup(${screens_name})
        list(TRANSFORM L_SCREEN_QT PREPEND Qt6::)
        set(own_core)
        if(L_SOURCES)
            set(own_core ${name})
        endif()
        target_link_libraries(${screens_name} PUBLIC producao_options ${own_core} ${used_core}
            ${used_screens} Qt6::Widgets ${L_SCREEN_QT})
        add_dependencies(${screens_name} ${name}_layer_check)
    endif()
endfunction()

function(_producao_layer_setup target)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    # A layer's library must resolve every symbol from what it links: a call
    # into a layer it does not name fails here. (The sanitizers' run-time
    # libraries resolve only in the program, so their builds skip this.)
    if(NOT PRODUCAO_SANITIZE AND NOT PRODUCAO_FUZZ AND NOT PRODUCAO_TSAN)
        target_link_options(${target} PRIVATE LINKER:--no-undefined)
    endif()
endfunction()
