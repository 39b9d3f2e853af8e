# The portable Linux program (PAPERDESK_PORTABLE), configured with cmake/linux-portable.cmake
# and the static Qt of scripts/qt-linux.sh. It may depend on nothing outside itself but the C
# library and the X11, xkbcommon, fontconfig and D-Bus libraries every X11 desktop has.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "PAPERDESK_PORTABLE needs -DCMAKE_TOOLCHAIN_FILE=cmake/linux-portable.cmake")
endif()

# The small xcb-util libraries that Qt's X11 plug-in uses are often missing from a desktop:
# their static archives, linked in. Qt's find module takes its cache entries XCB_*_LIBRARY as
# found.
foreach(entry ICCCM:icccm IMAGE:image KEYSYMS:keysyms RENDERUTIL:render-util UTIL:util)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 name)
    list(GET entry 1 file)
    find_library(PAPERDESK_XCB_${name}_ARCHIVE NAMES libxcb-${file}.a REQUIRED)
    set(XCB_${name}_LIBRARY ${PAPERDESK_XCB_${name}_ARCHIVE} CACHE FILEPATH "" FORCE)
endforeach()
# libxcb-image calls into libxcb-util, which an archive does not record: a linker script that
# stands for both, in that order.
set(xcb_image ${PROJECT_BINARY_DIR}/libxcb-image-static.ld)
file(CONFIGURE OUTPUT ${xcb_image}
     CONTENT "INPUT(${PAPERDESK_XCB_IMAGE_ARCHIVE} ${PAPERDESK_XCB_UTIL_ARCHIVE})\n")
set(XCB_IMAGE_LIBRARY ${xcb_image} CACHE FILEPATH "" FORCE)

# Only what the program calls is kept a dependency of it.
add_link_options(LINKER:--as-needed)

# The program is linked for a start from a disc: its read-only data, then its code with what the
# start-up touches first, from the file's beginning, so that it reads those pages in one run
# (app/ProgramFile.cpp) rather than the whole file or a seek for each. lld places the sections of
# the functions the order file names first, in its order; names it no longer finds (after a
# change of the code) are passed over. scripts/startup-order.py records the file;
# portable-layout.ld moves what the start-up hardly reads behind the code.
add_compile_options(-ffunction-sections -fdata-sections)
set(PAPERDESK_STARTUP_ORDER ${PROJECT_SOURCE_DIR}/data/portable/startup-order.txt)
add_link_options(-fuse-ld=lld LINKER:--symbol-ordering-file=${PAPERDESK_STARTUP_ORDER}
                 LINKER:--no-warn-symbol-ordering
                 LINKER:-T,${CMAKE_CURRENT_LIST_DIR}/portable-layout.ld)
# paperdesk_startup_ordered(TARGET...): each TARGET is linked again when the order changes.
function(paperdesk_startup_ordered)
    set_property(TARGET ${ARGN} APPEND PROPERTY LINK_DEPENDS ${PAPERDESK_STARTUP_ORDER}
                                                      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/portable-layout.ld)
endfunction()
