#!/usr/bin/env bash
# The two programs of a disc, ready to copy, with their licence notices:
#   scripts/disc-programs.sh [FOLDER]          (default build/disc-programs/out)
# FOLDER then holds paperdesk.exe (Windows), paperdesk (the portable Linux program: x86-64, Qt,
# its X11 plug-in and the compiler's run time linked in) and NOTICES.txt, made from both
# programs' link maps (scripts/notices.py). Both Qt builds are made once per machine
# (scripts/qt-windows.sh, scripts/qt-linux.sh); the pictures, which stand in for Qt Svg in
# both, are rendered by the Linux build (build/release).
# Environment: PAPERDESK_JOBS (build jobs, default 4); PAPERDESK_WINDOWS_EXE, an already built
# paperdesk.exe (its link map beside it) to take instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/deps.sh

out=$(realpath -m "${1:-build/disc-programs/out}")
jobs=${PAPERDESK_JOBS:-4}
build=$root/build/disc-programs
linux_build=$root/build/release

paperdesk_install "${PAPERDESK_BUILD_PACKAGES[@]}" "${PAPERDESK_WINDOWS_PACKAGES[@]}" \
    "${PAPERDESK_PORTABLE_PACKAGES[@]}"
qt_windows=$(scripts/qt-windows.sh | tail -1)
qt_linux=$(scripts/qt-linux.sh | tail -1)

if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$linux_build" -j "$jobs" --target paperdesk-render-pictures >/dev/null
pictures=$build/pictures
rm -rf "$pictures"
QT_QPA_PLATFORM=offscreen "$linux_build/bin/paperdesk-render-pictures" "$pictures"

exe=${PAPERDESK_WINDOWS_EXE:-}
if [ -z "$exe" ]; then
    echo "== paperdesk.exe (build/disc-programs/windows)"
    paperdesk_stage_json "$build/deps"
    cmake -S "$root" -B "$build/windows" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_FIND_ROOT_PATH="$build/deps;$qt_windows" -DCMAKE_PREFIX_PATH="$qt_windows" \
        -DQT_HOST_PATH=/usr -DPAPERDESK_RENDERED_PICTURES="$pictures" -DPAPERDESK_TESTS=OFF \
        >/dev/null
    cmake --build "$build/windows" -j "$jobs" --target paperdesk >/dev/null
    exe=$build/windows/bin/paperdesk.exe
fi
exe=$(realpath "$exe")

echo "== The portable Linux paperdesk (build/disc-programs/portable)"
# Qt Svg of the build machine must not be taken for the static Qt's: the pictures stand in.
cmake -S "$root" -B "$build/portable" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-portable.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$qt_linux" -DQt6_DIR="$qt_linux/lib/cmake/Qt6" -DQT_HOST_PATH=/usr \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Svg=ON -DPAPERDESK_PORTABLE=ON \
    -DPAPERDESK_RENDERED_PICTURES="$pictures" -DPAPERDESK_TESTS=OFF >/dev/null
cmake --build "$build/portable" -j "$jobs" --target paperdesk >/dev/null
portable=$build/portable/bin/paperdesk-portable

rm -rf "$out"
mkdir -p "$out"
x86_64-w64-mingw32-strip -o "$out/paperdesk.exe" "$exe"
strip -o "$out/paperdesk" "$portable"
paperdesk_host_qt
qt_source=$(paperdesk_qt_source "$host_version")
python3 scripts/notices.py --out "$out/NOTICES.txt" --qt-source "$qt_source" \
    --qt-version "$qt_version" --debian-version "$host_version" \
    --face "Noto Sans Arabic UI=src/style/fonts/OFL.txt" \
    --face "Noto Sans=src/style/fonts/NotoSans-OFL.txt" "paperdesk=$portable" "paperdesk.exe=$exe"
echo "The programs of a disc: $out"
echo "$out"
