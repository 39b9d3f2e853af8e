# paperdesk_qt_test(TARGET [OWN_PLATFORM]): registers a Qt Test executable, run on Qt's
# offscreen platform (OWN_PLATFORM: the test sets it up itself, with its own screens).
# With a static Qt (the one built for Windows) the offscreen plug-in is linked in, and under
# Wine the test runs through tests/windows/qt_test_under_wine.sh: Wine hands no QT_ variable
# to the program and Qt Test's output reaches no pipe there, so the platform is an argument
# and the output goes through a file.
function(paperdesk_qt_test target)
    cmake_parse_arguments(ARG "OWN_PLATFORM" "" "" ${ARGN})
    find_package(Qt6 QUIET COMPONENTS Gui)
    get_target_property(core_type Qt6::Core TYPE)
    if(core_type STREQUAL "STATIC_LIBRARY" AND TARGET Qt6::QOffscreenIntegrationPlugin)
        target_link_libraries(${target} PRIVATE Qt6::QOffscreenIntegrationPlugin)
    endif()
    if(CMAKE_CROSSCOMPILING AND WIN32)
        set(platform offscreen)
        if(ARG_OWN_PLATFORM)
            set(platform own)
        endif()
        add_test(NAME ${target}
                 COMMAND sh ${PROJECT_SOURCE_DIR}/tests/windows/qt_test_under_wine.sh ${platform}
                         ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
        # Rows that hold only on Linux, or that Wine cannot show, are named in the BLACKLIST
        # file beside the test's source, which Qt Test reads from the build folder.
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/BLACKLIST)
            configure_file(${CMAKE_CURRENT_SOURCE_DIR}/BLACKLIST ${CMAKE_CURRENT_BINARY_DIR}/BLACKLIST
                           COPYONLY)
        endif()
        set_tests_properties(${target} PROPERTIES TIMEOUT 300)
    else()
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                                                  TIMEOUT 120)
    endif()
endfunction()
