# Installation of the program with its desktop integration, and the Debian package.
#
#   cmake --install BUILD [--prefix DIR]   bin/paperdesk, bin/paperdesk-catalogue, the desktop
#                                          entry, the AppStream metainfo, the icons, the manual
#   cpack -G DEB (in BUILD)                paperdesk_<version>_<arch>.deb with those files
#
# The installed browser reads data.mdb beside itself, as on a disc, so started from the menu it
# reports the missing catalogue. With PAPERDESK_DISC_PROGRAMS the package also carries the
# programs of a disc (lib/paperdesk/disc); a disc is assembled by hand, see docs/disc.md.

set(PAPERDESK_APP_ID org.velmora.PaperDesk)
set(PAPERDESK_ICON_SIZES 16 24 32 48 64 128 256)
set(PAPERDESK_ICON_SOURCE ${PROJECT_SOURCE_DIR}/src/style/pictures/icon.svg)

# The desktop files only make sense where the browser is built for a freedesktop system; the
# icon renderer must run on the build machine.
if(TARGET paperdesk AND UNIX AND NOT APPLE AND NOT CMAKE_CROSSCOMPILING)
    install(TARGETS paperdesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The licences of the list's faces, which the executable carries.
    install(FILES ${PROJECT_SOURCE_DIR}/src/style/fonts/OFL.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/paperdesk
            RENAME NotoSansArabicUI-OFL.txt)
    install(FILES ${PROJECT_SOURCE_DIR}/src/style/fonts/NotoSans-OFL.txt
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/paperdesk)

    set(data_out ${PROJECT_BINARY_DIR}/data)
    install(FILES ${PROJECT_SOURCE_DIR}/data/${PAPERDESK_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    configure_file(${PROJECT_SOURCE_DIR}/data/${PAPERDESK_APP_ID}.metainfo.xml
                   ${data_out}/${PAPERDESK_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${data_out}/${PAPERDESK_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # The program icon: the SVG as the scalable one, PNGs rendered from it for the fixed sizes.
    find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
    add_executable(paperdesk-render-icon ${PROJECT_SOURCE_DIR}/data/icons/RenderIcon.cpp)
    target_link_libraries(paperdesk-render-icon PRIVATE Qt6::Gui Qt6::Svg)
    set(icon_root ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    set(icon_pngs)
    foreach(size IN LISTS PAPERDESK_ICON_SIZES)
        set(png ${data_out}/icons/${size}x${size}/paperdesk.png)
        add_custom_command(
            OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${data_out}/icons/${size}x${size}
            COMMAND paperdesk-render-icon ${PAPERDESK_ICON_SOURCE} ${size} ${png}
            DEPENDS paperdesk-render-icon ${PAPERDESK_ICON_SOURCE}
            COMMENT "Rendering the ${size}x${size} program icon"
            VERBATIM)
        list(APPEND icon_pngs ${png})
        install(FILES ${png} DESTINATION ${icon_root}/${size}x${size}/apps)
    endforeach()
    install(FILES ${PAPERDESK_ICON_SOURCE} DESTINATION ${icon_root}/scalable/apps
            RENAME paperdesk.svg)

    # Manual pages go compressed, as Debian keeps them; -n keeps the package reproducible.
    set(man_source ${PROJECT_SOURCE_DIR}/docs/paperdesk-catalogue.1)
    find_program(PAPERDESK_GZIP gzip)
    if(PAPERDESK_GZIP)
        set(man_page ${data_out}/paperdesk-catalogue.1.gz)
        add_custom_command(
            OUTPUT ${man_page}
            COMMAND ${PAPERDESK_GZIP} -9 -n -c ${man_source} > ${man_page}
            DEPENDS ${man_source}
            COMMENT "Compressing the manual page of paperdesk-catalogue")
    else()
        set(man_page ${man_source})
    endif()
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    add_custom_target(paperdesk_desktop_files ALL DEPENDS ${icon_pngs} ${man_page})

    # The programs of a disc, made by scripts/disc-programs.sh, so that an organiser who
    # installed the package builds nothing to make a disc: copied as they are from
    # lib/paperdesk/disc.
    set(PAPERDESK_DISC_PROGRAMS "" CACHE PATH
        "Folder of paperdesk.exe, the portable paperdesk and NOTICES.txt, for the package")
    if(PAPERDESK_DISC_PROGRAMS)
        foreach(name paperdesk paperdesk.exe NOTICES.txt)
            if(NOT EXISTS ${PAPERDESK_DISC_PROGRAMS}/${name})
                message(FATAL_ERROR "${PAPERDESK_DISC_PROGRAMS} lacks ${name}: run scripts/disc-programs.sh")
            endif()
        endforeach()
        install(PROGRAMS ${PAPERDESK_DISC_PROGRAMS}/paperdesk DESTINATION lib/paperdesk/disc)
        install(FILES ${PAPERDESK_DISC_PROGRAMS}/paperdesk.exe ${PAPERDESK_DISC_PROGRAMS}/NOTICES.txt
                DESTINATION lib/paperdesk/disc)
    endif()
endif()

# The Debian package: everything above, installed under /usr.
set(CPACK_PACKAGE_NAME paperdesk)
set(CPACK_PACKAGE_VENDOR "The Velmora organisers")
set(PAPERDESK_PACKAGE_MAINTAINER "The Velmora organisers <papers@velmora.org>"
    CACHE STRING "The Maintainer of the Debian package: name <address>")
set(CPACK_PACKAGE_CONTACT "${PAPERDESK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browser for a conference's accepted papers")
set(CPACK_PACKAGE_DESCRIPTION
    "PaperDesk lists the accepted papers of a conference from its disc or USB stick,\n"
    "searches their titles and authors, opens a paper in the PDF viewer and saves a\n"
    "copy of it, in one right-to-left Persian window. It reads the catalogue data.mdb\n"
    "beside its executable.\n"
    "\n"
    "paperdesk-catalogue builds, reads and checks such catalogues (Jet 4 .mdb files)\n"
    "without any database program.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries (Qt 6, the C++ runtime) come from dpkg-shlibdeps; the entries are drawn with a
# Persian face whose metrics fit their lines, and Qt's own texts come from its translations,
# neither of which a library names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-ui-core, qt6-translations-l10n")
# Papers open through xdg-open in whatever PDF viewer the desktop has; the disc command writes
# its image with xorriso.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, xorriso")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pdf-viewer")
# A source archive (package_source) is the tracked tree, not the build folders beside it.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/node_modules/" "/\\\\.cache/")
include(CPack)

if(PAPERDESK_TESTS AND EXISTS ${PROJECT_SOURCE_DIR}/tests/package/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${PROJECT_BINARY_DIR}/tests/package)
endif()
