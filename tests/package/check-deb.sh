#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it with dpkg-deb: its fields, its
# dependencies (the Qt 6 libraries, the C++ runtime, a font that covers Persian) and its files.
# As root, and when no paperdesk package is installed already, it is then installed and
# purged again; otherwise apt-get only simulates the installation.
#   check-deb.sh BUILD
source "$(dirname "$0")/common.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
build=$(cd "$1" && pwd)
expected_for "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

(cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$scratch"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made ${#debs[@]} packages, not one"
fi
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "paperdesk_${version}_${arch}.deb" ] || fail "unexpected name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = paperdesk ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Depends: each name once, as a name of its own (libqt6gui6 must not pass for libqt6gui6-gles).
depends=$(field Depends)
echo "Depends: $depends"
names=$(echo "$depends" | tr ',' '\n' | sed -E 's/^ *([^ (]+).*/\1/')
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libstdc++6 libc6 fonts-noto-ui-core \
    qt6-translations-l10n; do
    echo "$names" | grep -qxF "$needed" || fail "Depends lacks $needed"
done
duplicates=$(echo "$names" | sort | uniq -d)
[ -z "$duplicates" ] || fail "Depends names twice: $duplicates"

# The files: the installed tree under /usr, owned by root, programs (in bin and libexec, and
# the portable program of a disc) 0755, data 0644.
dpkg-deb -c "$deb" >"$scratch/contents.txt"
awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$scratch/contents.txt" |
    LC_ALL=C sort >"$scratch/files.txt"
expect_files "the package" "$scratch/files.txt"
awk '$6 !~ /^\.\/usr\// && $6 != "./" { print "outside /usr: " $6 }
     $2 != "root/root" { print "not owned by root: " $6 }
     function program(path) { return path ~ /\/(bin|libexec)\// || path ~ /\/disc\/paperdesk$/ }
     $1 ~ /^-/ && program($6) && $1 != "-rwxr-xr-x" { print "not 0755: " $6 }
     $1 ~ /^-/ && !program($6) && $1 != "-rw-r--r--" { print "not 0644: " $6 }' \
    "$scratch/contents.txt" >"$scratch/bad.txt"
[ ! -s "$scratch/bad.txt" ] || { cat "$scratch/bad.txt" >&2; fail "the package's files are wrong"; }

apt_get() { apt-get -q -o DPkg::Lock::Timeout=300 "$@"; }

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "not root: installation not tried"
    exit 0
fi
# One package test at a time on this machine, whichever build folder it runs from.
exec 9>/tmp/paperdesk-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' paperdesk 2>/dev/null | grep -q 'install ok installed'; then
    # Somebody's own installation: leave it alone.
    apt_get install --simulate "$deb" >"$scratch/apt.log" 2>&1 ||
        { cat "$scratch/apt.log" >&2; fail "apt-get cannot install the package"; }
    echo "paperdesk is installed already: installation only simulated"
    exit 0
fi

purge() { apt_get purge -y paperdesk >"$scratch/purge.log" 2>&1; }
trap 'purge || true; cleanup_scratch' EXIT
export DEBIAN_FRONTEND=noninteractive
apt_get install -y --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log" >&2; fail "apt-get cannot install the package"; }
dpkg-query -L paperdesk | sed -n 's|^/usr/||p' | while read -r path; do
    [ -d "/usr/$path" ] || echo "$path"
done | LC_ALL=C sort >"$scratch/owned.txt"
expect_files "the installed package" "$scratch/owned.txt"
command -v paperdesk >/dev/null || fail "paperdesk is not on PATH after installation"
paperdesk-catalogue --help >/dev/null || fail "the installed paperdesk-catalogue does not run"
if command -v man >/dev/null; then
    man -w paperdesk-catalogue >/dev/null || fail "man does not find paperdesk-catalogue"
fi
# A package that carries the programs of a disc makes a disc with them, found where it put them.
if [ -f /usr/lib/paperdesk/disc/paperdesk ]; then
    mkdir -p "$scratch/disc-input/pdfs"
    printf '%%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]>> endobj\ntrailer <</Root 1 0 R>>\n%%%%EOF\n' \
        >"$scratch/disc-input/pdfs/p1.pdf"
    printf 'id,title,aut,pages,exdata,filename\n1,T,A,1,yes,p1\n' >"$scratch/disc-input/list.csv"
    paperdesk-catalogue disc "$scratch/disc-input/list.csv" "$scratch/disc-input/pdfs" \
        -o "$scratch/disc" --quiet >"$scratch/disc.log" 2>&1 ||
        { cat "$scratch/disc.log" >&2; fail "the installed paperdesk-catalogue cannot make a disc"; }
    cmp -s /usr/lib/paperdesk/disc/paperdesk.exe "$scratch/disc/paperdesk.exe" ||
        fail "the disc made does not hold the package's paperdesk.exe"
fi

purge || { cat "$scratch/purge.log" >&2; fail "apt-get cannot remove the package"; }
trap cleanup_scratch EXIT
if dpkg-query -W -f='${Status}' paperdesk 2>/dev/null | grep -q 'installed'; then
    fail "paperdesk is still installed after purge"
fi
while read -r path; do
    [ ! -e "/usr/$path" ] || fail "/usr/$path is left after purge"
done <"$scratch/expected.txt"
echo "package built, installed and purged"
