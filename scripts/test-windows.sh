#!/usr/bin/env bash
# The whole program built for Windows with mingw-w64 and tested under Wine (./test windows):
#   1. installs the cross compiler and Wine with apt-get;
#   2. builds Qt for Windows once per machine (scripts/qt-windows.sh, cached) and, in the
#      Linux build (build/release), the tools
#      that run on this machine: the catalogue tool, the demo generator and the picture
#      renderer, whose PNGs stand in for Qt Svg;
#   3. builds GoogleTest from Debian's sources (/usr/src/googletest) for Windows, and stages it
#      with the header-only nlohmann-json in build/windows/deps;
#   4. configures the project into build/windows and builds paperdesk.exe, the core libraries,
#      the tests and paperdesk-catalogue.exe;
#   5. runs the tests under Wine (the window's on Qt's offscreen platform), each test executable
#      once, in a Wine prefix of its own inside the build tree;
#   6. runs paperdesk-catalogue.exe dump and check on fixtures and compares its output with
#      the Linux build's;
#   7. runs paperdesk.exe end to end under Wine in a virtual X server (tests/e2e/windows_e2e.sh);
#   8. makes the full Debian package with both programs of a disc (scripts/package.sh, which
#      builds the static Linux Qt once per machine), checks it and its licence notices, and
#      runs the portable Linux program in minimal Debian roots without Qt
#      (tests/e2e/portable_e2e.sh) and through AT-SPI, and both programs from the image that
#      paperdesk-catalogue disc makes with them (tests/e2e/disc_image_e2e.sh).
# Environment: PAPERDESK_JOBS (build jobs, default 8); PAPERDESK_WERROR (default ON here:
# warnings are errors in the Linux tools' and the Windows build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/deps.sh

jobs=${PAPERDESK_JOBS:-8}
export PAPERDESK_WERROR=${PAPERDESK_WERROR:-ON}
werror=-DPAPERDESK_WERROR=$PAPERDESK_WERROR
build=$root/build/windows
deps=$build/deps
linux_build=$root/build/release

paperdesk_install "${PAPERDESK_BUILD_PACKAGES[@]}" "${PAPERDESK_WINDOWS_PACKAGES[@]}"

toolchain=$root/cmake/mingw-w64-x86_64.cmake
source scripts/wine.sh
export WINEPREFIX=$build/wineprefix
# The tests' prefix runs without a display: console programs and Qt's offscreen platform.
export DISPLAY=

qt=$(scripts/qt-windows.sh | tail -1)
# Qt's offscreen platform on Windows draws with the faces of its own font folder, which the
# tests under Wine need: Noto Sans, Debian's default face, as on Linux.
mkdir -p "$qt/lib/fonts"
cp /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf \
    "$qt/lib/fonts/"

echo "== Tools of the build machine (build/release)"
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" >/dev/null
fi
cmake --build "$linux_build" -j "$jobs" \
    --target paperdesk-catalogue paperdesk-demo paperdesk-render-pictures x11_close_window \
    paperdesk-make-pdf >/dev/null
pictures=$build/pictures
rm -rf "$pictures"
QT_QPA_PLATFORM=offscreen "$linux_build/bin/paperdesk-render-pictures" "$pictures"

echo "== GoogleTest for Windows (from /usr/src/googletest)"
if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=ON \
        -Dgtest_disable_pthreads=ON >/dev/null
    cmake --build "$build/googletest" -j "$jobs" >/dev/null
    cmake --install "$build/googletest" >/dev/null
fi

paperdesk_stage_json "$deps"

echo "== paperdesk.exe, the core, the tests and paperdesk-catalogue.exe for Windows (build/windows)"
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" \
    -DCMAKE_FIND_ROOT_PATH="$deps;$qt" -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr \
    -DPAPERDESK_RENDERED_PICTURES="$pictures" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$wine_loader" -DPAPERDESK_GUI=ON >/dev/null
cmake --build "$build" -j "$jobs"

echo "== Wine prefix (build/windows/wineprefix)"
# The server and the prefix's services stay up for the whole run, so that each executable
# starts fast. They are started here with their output closed: started by the first test, they
# would hold its output open and ctest would wait for them.
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true # one left running by an interrupted run
wineserver -p 600
trap 'wineserver -k 2>/dev/null || true' EXIT
"$wine_loader" wineboot --init </dev/null >/dev/null 2>&1 || true

# A drive of the prefix for the tests of a program folder at a drive root, empty at every run.
# Wine finds its drives as links in dosdevices; Windows' own DefineDosDeviceW maps none here.
drive=$build/drive-p
rm -rf "$drive"
mkdir -p "$drive"
ln -sfn "$drive" "$WINEPREFIX/dosdevices/p:"
export PAPERDESK_TEST_DRIVE=P:

echo "== Tests under Wine"
# One executable at a time: several of them fill the same drive root.
tests_failed=0
ctest --test-dir "$build" --output-on-failure --timeout 600 || tests_failed=1

echo "== paperdesk-catalogue.exe against the Linux build"
linux_tool=$linux_build/bin/paperdesk-catalogue
windows_tool=$build/bin/paperdesk-catalogue.exe

# The fixtures, made by the Linux tool; both tools run in the fixture folder on relative names,
# so that every message they print can be the same.
fixtures=$build/catalogue-fixtures
rm -rf "$fixtures"
mkdir -p "$fixtures"
cd "$fixtures"
cat >articles.csv <<'CSV'
id,title,aut,pages,exdata,filename
3,مقاله یک: بررسی,"الف، ب",12,true,مقاله یک
1,"Results, part 2. ""Final""",A. Author,8,false,p1
2,Session paper,,,yes,Session 1\P2
4,,C,5,no,p4.pdf
CSV
good="همایش ۱۴۰۳"
mkdir -p "$good/articles/oral/Session 1" "$good/articles/poster"
"$linux_tool" build articles.csv -o "$good/data.mdb" >/dev/null
printf '%%PDF-1.4\n' >"$good/articles/oral/مقاله یک.pdf"
printf '%%PDF-1.4\n' >"$good/articles/poster/p1.pdf"
printf '%%PDF-1.4\n' >"$good/articles/oral/Session 1/P2.pdf"
printf '%%PDF-1.4\n' >"$good/articles/poster/p4.pdf.pdf"
# Problems of every kind check reports: a missing paper, a stray one, a duplicate id, an id that
# is no integer, a paper found only regardless of letter case.
faulty=faulty
mkdir -p "$faulty/articles/oral/SUB" "$faulty/articles/poster"
cat >faulty.csv <<'CSV'
id:text,title,aut,pages,exdata,filename
1,T,A,1,true,sub\P1
1,T,A,1,false,gone
x,T,A,1,true,p3
CSV
"$linux_tool" build faulty.csv -o "$faulty/DATA.MDB" >/dev/null
printf '%%PDF-1.4\n' >"$faulty/articles/oral/SUB/p1.PDF"
printf '%%PDF-1.4\n' >"$faulty/articles/oral/p3.pdf"
printf '%%PDF-1.4\n' >"$faulty/articles/poster/stray.pdf"
printf '%%PDF-1.4\n' >"$faulty/articles/poster/نامهٔ دوم.PDF"
printf 'not a paper\n' >"$faulty/articles/poster/یادداشت.متن"
mkdir -p damaged empty
head -c 3000 "$good/data.mdb" >damaged/data.mdb

compared=0
differing=0
# compare NAME ARGS...: both tools with the same arguments; output, errors and exit status.
compare() {
    local name=$1
    shift
    local out=$build/compare/$name
    mkdir -p "$out"
    local status=0
    "$linux_tool" "$@" >"$out/linux.out" 2>"$out/linux.err" || status=$?
    echo "$status" >"$out/linux.status"
    status=0
    "$wine_loader" "$windows_tool" "$@" >"$out/windows.out" 2>"$out/windows.err" || status=$?
    echo "$status" >"$out/windows.status"
    compared=$((compared + 1))
    local part
    for part in out err status; do
        if ! cmp -s "$out/linux.$part" "$out/windows.$part"; then
            echo "differs: paperdesk-catalogue $* (std$part)"
            diff "$out/linux.$part" "$out/windows.$part" | head -20 || true
            differing=$((differing + 1))
            return
        fi
    done
}
rm -rf "$build/compare"

compare check-good check "$good"
compare check-good-slash check "$good/"
compare check-faulty check "$faulty"
# A folder named without a separator at its end gains the platform's own in messages
# (damaged\data.mdb on Windows): these name theirs with '/'.
compare check-damaged check damaged/
compare check-empty check empty/
compare check-missing check nowhere/
for format in jsonl csv; do
    compare "dump-good-$format" dump "$good/data.mdb" --format "$format"
done
compare tables-good tables "$good/data.mdb"
compare dump-damaged dump damaged/data.mdb
# A catalogue that the Windows tool wrote reads the same with both.
"$wine_loader" "$windows_tool" build articles.csv -o windows.mdb >/dev/null
compare dump-windows-built dump windows.mdb --format csv
printf 'id:bogus,title\n1,T\n' >refused.csv
compare build-refused build refused.csv -o refused.mdb
# The shared Jet samples, every table of each, when they are here.
samples=$(realpath -m "$root/../shared/jet-samples")
if [ -d "$samples" ]; then
    for file in "$samples"/*.mdb; do
        base=$(basename "$file" .mdb)
        compare "tables-$base" tables "$file"
        n=0
        while IFS= read -r table; do
            n=$((n + 1))
            compare "dump-$base-$n" dump "$file" --table "$table" --format jsonl
        done <"$build/compare/tables-$base/linux.out"
    done
fi
cd "$root"
echo "$compared runs of paperdesk-catalogue compared, $differing differ"

echo "== paperdesk.exe end to end under Wine, in a virtual X server"
# Its own prefix and server: the tests' prefix above runs without a display.
wineserver -k 2>/dev/null || true
e2e_failed=0
# The script's own status, not the filter's (after "|| true" PIPESTATUS would be true's).
set +e
WINEPREFIX= tests/windows/windows_e2e.sh "$build/bin/paperdesk.exe" \
    "$build/tests/windows/open_recorder.exe" "$linux_build" "$build/e2e" 2>&1 |
    grep -v "^XGetInputFocus returned"
e2e_status=${PIPESTATUS[0]}
set -e
[ "$e2e_status" -eq 0 ] || e2e_failed=1

echo "== The programs of a disc, the full package, and the portable program without Qt"
portable_failed=0
check_portable() { # the package and its notices; the portable program in minimal roots
    local deb disc roots=() release release_root
    deb=$(PAPERDESK_JOBS=$jobs PAPERDESK_WINDOWS_EXE=$build/bin/paperdesk.exe \
        PAPERDESK_PACKAGE_BUILD=$linux_build scripts/package.sh | tail -1) || return 1
    echo "package: $deb"
    local checked=0
    tests/package/check-deb.sh "$linux_build" || checked=$?
    # The tests' build packs no disc programs but when asked: they may be gone by its next run.
    cmake -S "$root" -B "$linux_build" -UPAPERDESK_DISC_PROGRAMS >/dev/null
    [ "$checked" -eq 0 ] || return 1
    tests/package/check-notices.sh "$root/build/disc-programs/out/NOTICES.txt" \
        "$root/build/disc-programs/portable/bin/paperdesk-portable" "$build/bin/paperdesk.exe" ||
        return 1
    disc=$root/build/portable-e2e/disc
    rm -rf "$disc"
    scripts/windows-disc.sh --programs "$root/build/disc-programs/out" "$disc" >/dev/null || return 1
    tests/e2e/disc_image_e2e.sh "$root/build/disc-programs/out" "$linux_build" \
        "$root/build/disc-image-e2e" || return 1
    if [ "$(id -u)" -ne 0 ]; then
        echo "note: not root: the portable program is not tried in minimal roots (chroot)"
        return 0
    fi
    # The roots: Debian 12, and Debian 11 below the program's glibc floor when the archive
    # still serves it.
    for release in bookworm bullseye; do
        if release_root=$(scripts/minimal-root.sh "$release" | tail -1); then
            roots+=("$release_root")
        elif [ "$release" = bookworm ]; then
            return 1
        else
            echo "note: no $release root: the glibc floor is checked from the symbols only"
        fi
    done
    tests/e2e/portable_e2e.sh "$disc" "$linux_build" "$root/build/portable-e2e/work" "${roots[@]}" ||
        return 1
    sh tests/e2e/atspi_e2e.sh "$disc/paperdesk" "$linux_build/bin/paperdesk-catalogue" \
        "$linux_build/tests/support/paperdesk-make-pdf" 2>&1 |
        grep -E '^(ok|FAIL|PASS|SKIP)'
    [ "${PIPESTATUS[0]}" -eq 0 ]
}
check_portable || portable_failed=1

if [ "$tests_failed" -ne 0 ]; then
    echo "Tests failed under Wine (above)" >&2
    exit 1
fi
[ "$e2e_failed" -eq 0 ] || { echo "The end-to-end run under Wine failed (above)" >&2; exit 1; }
[ "$portable_failed" -eq 0 ] || { echo "The programs of a disc failed their checks (above)" >&2; exit 1; }
[ "$differing" -eq 0 ]
