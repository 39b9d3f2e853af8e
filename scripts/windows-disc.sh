#!/usr/bin/env bash
# Writes the demo disc: one program folder for Windows and Linux, ready to copy onto a disc or
# USB stick:
#   scripts/windows-disc.sh [FOLDER]                  (default build/windows-disc)
#   scripts/windows-disc.sh --programs DIR FOLDER     around the programs in DIR, made already
#                                                     by scripts/disc-programs.sh
#   scripts/windows-disc.sh --exe EXE FOLDER          with only an already built paperdesk.exe
# FOLDER then holds paperdesk.exe and paperdesk, the portable Linux program (each one file: Qt,
# its platform plug-in and the compiler's run time are linked in), NOTICES.txt with the
# licences of what they carry, data.mdb of the demo conference, a PDF for each paper under
# articles/oral and articles/poster, and the index of their text. The programs come from
# scripts/disc-programs.sh (both Qt builds are made once per machine); the demo catalogue and
# the index are made by the Linux build (build/release), whose tool reads PDFs.
# FOLDER is written afresh only when it is new, empty or a demo disc this script wrote before
# (it holds .paperdesk-demo, which names the files the script wrote, and no other file): anything
# else is left alone, and the script stops. paperdesk-catalogue disc keeps its discs the same
# way, with .paperdesk-disc; neither writes over the other's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/deps.sh

programs=
exe=
case "${1:-}" in
--programs)
    programs=$(realpath "$2")
    shift 2
    ;;
--exe)
    exe=$(realpath "$2")
    shift 2
    ;;
esac
out=$(realpath -m "${1:-build/windows-disc}")
marker=.paperdesk-demo
jobs=${PAPERDESK_JOBS:-8}
linux_build=$root/build/release

refuse() {
    echo "windows-disc.sh: $out $1: not overwritten. Name a new or empty folder." >&2
    exit 2
}
# The files below FOLDER that are not the marker, one a line.
disc_files() {
    (cd "$out" && find . ! -type d ! -path "./$marker" -printf '%P\n' | LC_ALL=C sort)
}
if [ -e "$out" ]; then
    [ -d "$out" ] || refuse "exists and is not a folder"
    if [ -n "$(ls -A "$out")" ]; then
        [ -f "$out/$marker" ] || refuse "exists and is no demo disc of this script (no $marker)"
        # An empty marker is one of an earlier version of the script, which named no files.
        if [ -s "$out/$marker" ]; then
            foreign=$(disc_files | LC_ALL=C comm -23 - <(sed -n 's/^file //p' "$out/$marker" |
                LC_ALL=C sort) | head -3 | paste -sd, -)
            [ -z "$foreign" ] || refuse "holds files this script did not write ($foreign)"
        fi
    fi
fi

paperdesk_install "${PAPERDESK_BUILD_PACKAGES[@]}" "${PAPERDESK_WINDOWS_PACKAGES[@]}"
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$linux_build" -j "$jobs" --target paperdesk-demo paperdesk-catalogue >/dev/null
if [ -z "$exe" ] && [ -z "$programs" ]; then
    programs=$(PAPERDESK_JOBS=$jobs scripts/disc-programs.sh | tail -1)
fi

rm -rf "$out"
mkdir -p "$out"
touch "$out/$marker"
QT_QPA_PLATFORM=offscreen "$linux_build/bin/paperdesk-demo" "$out" >/dev/null
"$linux_build/bin/paperdesk-catalogue" index "$out" >/dev/null
if [ -n "$programs" ]; then
    cp "$programs/paperdesk.exe" "$programs/paperdesk" "$programs/NOTICES.txt" "$out/"
else
    x86_64-w64-mingw32-strip -o "$out/paperdesk.exe" "$exe"
    cp "$root/src/style/fonts/OFL.txt" "$out/NotoSansArabicUI-OFL.txt"
    cp "$root/src/style/fonts/NotoSans-OFL.txt" "$out/NotoSans-OFL.txt"
fi
written=$(disc_files)
{
    echo "windows-disc.sh demo disc"
    printf '%s\n' "$written" | sed 's/^/file /'
} >"$out/$marker.partial"
mv "$out/$marker.partial" "$out/$marker"
echo "Demo disc: $out"
