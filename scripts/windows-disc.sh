#!/usr/bin/env bash
# Writes the Windows program folder of the demo disc, ready to copy onto a disc or USB stick:
#   scripts/windows-disc.sh [FOLDER]            (default build/windows-disc)
#   scripts/windows-disc.sh --exe EXE FOLDER    the same around an already built paperdesk.exe
# FOLDER then holds paperdesk.exe (one file: Qt, its platform plug-in and the compiler's run time
# are linked in), the licence of the list's face, data.mdb of the demo conference, a PDF for
# each paper under articles\oral and articles\poster, and the index of their text. Qt for
# Windows is built once per machine (scripts/qt-windows.sh); the demo catalogue, the
# index and the pictures are made by the Linux build (build/release), whose tool reads PDFs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/deps.sh

exe=
if [ "${1:-}" = --exe ]; then
    exe=$(realpath "$2")
    shift 2
fi
out=$(realpath -m "${1:-build/windows-disc}")
jobs=${PAPERDESK_JOBS:-8}
linux_build=$root/build/release

paperdesk_install "${PAPERDESK_BUILD_PACKAGES[@]}" "${PAPERDESK_WINDOWS_PACKAGES[@]}"
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$linux_build" -j "$jobs" \
    --target paperdesk-demo paperdesk-render-pictures paperdesk-catalogue >/dev/null

if [ -z "$exe" ]; then
    qt=$(scripts/qt-windows.sh | tail -1)
    build=$root/build/windows-disc-build
    pictures=$build/pictures
    rm -rf "$pictures"
    QT_QPA_PLATFORM=offscreen "$linux_build/bin/paperdesk-render-pictures" "$pictures"
    paperdesk_stage_json "$build/deps"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH="$build/deps;$qt" \
        -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DPAPERDESK_RENDERED_PICTURES="$pictures" -DPAPERDESK_TESTS=OFF \
        >/dev/null
    cmake --build "$build" -j "$jobs" --target paperdesk >/dev/null
    exe=$build/bin/paperdesk.exe
fi

rm -rf "$out"
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$linux_build/bin/paperdesk-demo" "$out" >/dev/null
"$linux_build/bin/paperdesk-catalogue" index "$out" >/dev/null
x86_64-w64-mingw32-strip -o "$out/paperdesk.exe" "$exe"
cp "$root/src/style/fonts/OFL.txt" "$out/NotoSansArabicUI-OFL.txt"
cp "$root/src/style/fonts/NotoSans-OFL.txt" "$out/NotoSans-OFL.txt"
echo "Windows program folder: $out"
