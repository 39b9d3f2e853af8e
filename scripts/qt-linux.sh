#!/usr/bin/env bash
# Qt for the portable Linux program, built static from Debian's own Qt sources, once per machine.
#   scripts/qt-linux.sh            prints the Qt prefix (the last line of its output)
# 1. fetches the qt6-base source of the installed host Qt's version, shared with the Windows
#    build (paperdesk_qt_source);
# 2. configures Core, Gui, Widgets and DBus (for AT-SPI and the ibus input method), static, with
#    the xcb platform plug-in, Qt's own HarfBuzz, PCRE2, zlib and libpng, and Debian's host Qt as
#    the host tools; builds and installs.
# The result lies in the cache beside Qt for Windows, in a folder named by the Qt version and a
# hash of the options, the compiler, the toolchain file and the recipe number below. A lock on
# the cache keeps two builds of it from running at once; the second finds the first one's.
# Environment: PAPERDESK_QT_JOBS (build jobs, default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/deps.sh

paperdesk_install "${PAPERDESK_PORTABLE_PACKAGES[@]}" qt6-base-dev qt6-base-dev-tools

log() { echo "$@" >&2; }

cache=$(paperdesk_cache_folder)
jobs=${PAPERDESK_QT_JOBS:-10}
toolchain=$root/cmake/linux-portable.cmake

paperdesk_host_qt

configure_options=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    # Only what the program uses.
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_testlib=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF
    -DFEATURE_sessionmanager=OFF -DFEATURE_gtk3=OFF -DFEATURE_libudev=OFF -DFEATURE_journald=OFF
    -DFEATURE_egl=OFF -DFEATURE_eglfs=OFF -DFEATURE_linuxfb=OFF -DFEATURE_vnc=OFF
    -DFEATURE_kms=OFF -DFEATURE_evdev=OFF -DFEATURE_libinput=OFF -DFEATURE_mtdev=OFF
    -DFEATURE_tslib=OFF -DFEATURE_xcb=ON -DFEATURE_xkbcommon=ON -DFEATURE_xcb_xlib=ON
    # The screen reader's bridge (AT-SPI) and the ibus input method talk over D-Bus: the
    # system's libdbus-1, linked.
    -DFEATURE_dbus=ON -DFEATURE_dbus_linked=ON -DFEATURE_accessibility=ON
    -DFEATURE_accessibility_atspi_bridge=ON
    # Qt's own copies. FreeType is the system's: Qt reads the desktop's fonts through
    # fontconfig only with the FreeType fontconfig itself is built with.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_system_freetype=ON -DFEATURE_fontconfig=ON
    # Every function and object in a section of its own, so that the program's link can place
    # what its start-up touches together (cmake/PortableLinux.cmake): a static Qt builds its
    # modules so already, these flags give it to its bundled HarfBuzz, PCRE2 and zlib too.
    "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
    "-DCMAKE_CXX_FLAGS=-ffunction-sections -fdata-sections"
)
# Raised whenever the steps below change what is built.
recipe=2
key=$( {
    echo "$recipe $host_version"
    printf '%s\n' "${configure_options[@]}"
    g++ --version | head -1
    sha256sum "$toolchain" | cut -d' ' -f1
} | sha256sum | cut -c1-12)
prefix=$cache/qt-$qt_version-linux-static-$key

paperdesk_end_if_cached "Qt $qt_version for the portable Linux program" "$prefix"
paperdesk_hold_lock qt-linux-static
# Built by another run while this one waited for the lock.
paperdesk_end_if_cached "Qt $qt_version for the portable Linux program" "$prefix"

log "== Qt $qt_version for the portable Linux program, built once into $prefix"
source=$(paperdesk_qt_source "$host_version")
work=$cache/work-linux-static-$key
# Work folders of runs that were stopped: nobody else builds while this run holds the lock.
find "$cache" -mindepth 1 -maxdepth 1 -name 'work-linux-static-*' -exec rm -rf {} +
mkdir -p "$work"

paperdesk_build_qtbase "$source" "$work/build" "$prefix" "$toolchain" "$jobs" \
    "${configure_options[@]}" || exit 1
cp "$work/build/config.summary" "$prefix/config.summary" 2>/dev/null || true
cd "$root"
rm -rf "$work"
paperdesk_finish_qt "$prefix" "$key" 'qt-*-linux-static-*'
log "Qt $qt_version for the portable Linux program: $prefix"
echo "$prefix"
