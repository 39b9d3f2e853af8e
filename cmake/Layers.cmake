# The layers of src/, lowest first: a library links, and its folder includes, only what lies
# below it. docs/architecture.md draws the same order.
set(PAPERDESK_LAYERS text platform jet search textindex papers catalogue style app)

# At configure time: every paperdesk_* library of the layers links only libraries of the layers
# below its own. A link upwards or to a library the list does not place fails the configure.
function(paperdesk_check_layer_links)
    set(below "")
    foreach(layer IN LISTS PAPERDESK_LAYERS)
        set(target paperdesk_${layer})
        if(TARGET ${target})
            get_target_property(links ${target} LINK_LIBRARIES)
            list(JOIN PAPERDESK_LAYERS " " order)
            foreach(link IN LISTS links)
                if(link MATCHES "^paperdesk_(.*)$" AND NOT CMAKE_MATCH_1 IN_LIST below)
                    message(FATAL_ERROR
                        "${target} links ${link}, which does not lie below it: the layers, lowest "
                        "first, are: ${order} (cmake/Layers.cmake)")
                endif()
            endforeach()
        endif()
        list(APPEND below ${layer})
    endforeach()
endfunction()

# As a script (cmake -DSOURCE_DIR=... -P Layers.cmake, a test): every file of src/<layer>
# includes, of the project's headers, only its own folder's and those of the layers below.
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
    set(below "")
    set(faults "")
    foreach(layer IN LISTS PAPERDESK_LAYERS)
        file(GLOB_RECURSE files ${SOURCE_DIR}/src/${layer}/*.h ${SOURCE_DIR}/src/${layer}/*.cpp)
        foreach(file IN LISTS files)
            file(STRINGS ${file} includes REGEX "^#include \"[a-z]+/")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" folder "${line}")
                if(NOT folder STREQUAL layer AND NOT folder IN_LIST below)
                    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
                    string(APPEND faults "\n    ${name}: ${line}")
                endif()
            endforeach()
        endforeach()
        list(APPEND below ${layer})
    endforeach()
    if(faults)
        list(JOIN PAPERDESK_LAYERS " " order)
        message(FATAL_ERROR "Includes of a layer above, or outside the layers (lowest first: "
                            "${order}):${faults}")
    endif()
endif()
