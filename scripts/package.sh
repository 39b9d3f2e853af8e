#!/usr/bin/env bash
# The full Debian package: the program and its tool, and the programs of a disc.
#   scripts/package.sh            prints the package's path (the last line of its output)
# 1. makes paperdesk.exe, the portable paperdesk and NOTICES.txt (scripts/disc-programs.sh;
#    on a machine's first run it builds both Qt builds, which are then cached);
# 2. builds the Linux program in build/package (Release, without tests) with
#    PAPERDESK_DISC_PROGRAMS naming them, and packs it with cpack -G DEB.
# Environment: PAPERDESK_JOBS (build jobs, default 4), PAPERDESK_WINDOWS_EXE (see
# scripts/disc-programs.sh), PAPERDESK_PACKAGE_BUILD (a build folder already configured, such
# as the tests' build/release, to pack from instead: cpack strips what it packs, so its debug
# information does not reach the package, and the tests build nothing twice).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/deps.sh

jobs=${PAPERDESK_JOBS:-4}
build=$root/build/package
paperdesk_install "${PAPERDESK_BUILD_PACKAGES[@]}" dpkg-dev

programs=$(PAPERDESK_JOBS=$jobs scripts/disc-programs.sh | tail -1)
if [ -n "${PAPERDESK_PACKAGE_BUILD:-}" ]; then
    build=$(realpath "$PAPERDESK_PACKAGE_BUILD")
    echo "== The package, from the Linux program of $build"
    cmake -S "$root" -B "$build" -DPAPERDESK_DISC_PROGRAMS="$programs" >/dev/null
else
    echo "== The Linux program and the package (build/package)"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAPERDESK_TESTS=OFF \
        -DPAPERDESK_DISC_PROGRAMS="$programs" >/dev/null
fi
cmake --build "$build" -j "$jobs" >/dev/null
rm -f "$build"/paperdesk_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/paperdesk_*.deb)
echo "The package: $deb"
echo "$deb"
