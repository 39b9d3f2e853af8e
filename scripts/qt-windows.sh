#!/usr/bin/env bash
# Qt for Windows, cross-built with mingw-w64 from Debian's own Qt sources, once per machine.
#   scripts/qt-windows.sh            prints the Qt prefix (the last line of its output)
# 1. adds a deb-src entry for the archive and release the machine already uses, when it has none;
# 2. fetches the qt6-base source of the version of the installed host Qt, shared with the Linux
#    build (paperdesk_qt_source), and, when the archive serves it, qt6-svg's: the host tools
#    (moc, rcc, uic) must be that version;
# 3. configures Core, Gui, Widgets, Test and the windows platform plug-in, static, with the
#    mingw-w64 posix compilers and Debian's host Qt as the host tools; builds and installs.
# The result lies in the cache (PAPERDESK_QT_CACHE, default /var/cache/paperdesk as root, else
# ~/.cache/paperdesk), in a folder named by the Qt version and a hash of the options, the
# compiler, the toolchain file and the recipe number below: a later run finds it there and
# builds nothing. A lock on the cache keeps two builds of it from running at once.
# Static: paperdesk.exe is then one file that runs where nothing is installed, its platform
# plug-in and the compiler's run time linked in, and no DLL of another Qt on PATH can be loaded
# in its place.
# Environment: PAPERDESK_QT_JOBS (build jobs, default 12).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/deps.sh

paperdesk_install "${PAPERDESK_WINDOWS_PACKAGES[@]}" qt6-base-dev qt6-base-dev-tools

log() { echo "$@" >&2; }

PAPERDESK_QT_CACHE=$(paperdesk_cache_folder)
jobs=${PAPERDESK_QT_JOBS:-12}
toolchain=$root/cmake/mingw-w64-x86_64.cmake

paperdesk_host_qt

configure_options=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF
    # Debian's source has no wintab.h.
    -DFEATURE_tabletevent=OFF
    # With Direct2D off, 6.4's platform plug-in still calls the DirectWrite 3 font database,
    # which is then left out: both off, or a link error.
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    # Qt's own copies, never a library of the build machine.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF -DINPUT_openssl=no
)
# Raised whenever the steps below change what is built.
recipe=1
key=$( {
    echo "$recipe $host_version"
    printf '%s\n' "${configure_options[@]}"
    x86_64-w64-mingw32-g++-posix --version | head -1
    sha256sum "$toolchain" | cut -d' ' -f1
} | sha256sum | cut -c1-12)
prefix=$PAPERDESK_QT_CACHE/qt-$qt_version-windows-$key

paperdesk_end_if_cached "Qt $qt_version for Windows" "$prefix"
paperdesk_hold_lock qt-windows
# Built by another run while this one waited for the lock.
paperdesk_end_if_cached "Qt $qt_version for Windows" "$prefix"

log "== Qt $qt_version for Windows, built once into $prefix"

paperdesk_ensure_deb_src
base=$(paperdesk_qt_source "$host_version")

work=$PAPERDESK_QT_CACHE/work-$key
rm -rf "$work"
mkdir -p "$work/src"
cd "$work/src"
# qt6-svg of the same Qt version, when the archive serves its tarball (it has answered 404).
svg=
svg_version=$(apt-cache showsrc qt6-svg 2>/dev/null | sed -n 's/^Version: //p' | head -1 || true)
if [ -n "$svg_version" ] && apt-get source -qq --download-only "qt6-svg=$svg_version" >&2 2>/dev/null &&
    dpkg-source --no-check -x qt6-svg_*.dsc qtsvg >/dev/null 2>&1; then
    svg=$work/src/qtsvg
else
    log "qt6-svg's source is not to be had: Qt for Windows without Qt Svg"
fi

paperdesk_build_qtbase "$base" "$work/build-base" "$prefix" "$toolchain" "$jobs" \
    "${configure_options[@]}" || exit 1
if [ -n "$svg" ]; then
    log "Building qtsvg"
    "$prefix/bin/qt-cmake" -S "$svg" -B "$work/build-svg" -G Ninja >"$work/configure-svg.log" 2>&1 &&
        cmake --build "$work/build-svg" -j "$jobs" >"$work/build-svg.log" 2>&1 &&
        cmake --install "$work/build-svg" >/dev/null ||
        { tail -40 "$work/build-svg.log" "$work/configure-svg.log" >&2 2>/dev/null; exit 1; }
fi
cd "$root"
rm -rf "$work"
paperdesk_finish_qt "$prefix" "$key" 'qt-*-windows-*'
log "Qt $qt_version for Windows: $prefix"
echo "$prefix"
