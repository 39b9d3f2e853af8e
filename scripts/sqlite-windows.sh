#!/usr/bin/env bash
# SQLite for Windows, cross-built with mingw-w64 from Debian's own sqlite3 source, once per
# machine (the text index of the papers):
#   scripts/sqlite-windows.sh        prints the prefix (the last line of its output), which holds
#                                    include/sqlite3.h and lib/libsqlite3.a for find_package
# 1. fetches the source of the version of the installed libsqlite3-dev with apt-get source (with
#    Debian's patches), adding a deb-src entry for the machine's archive when it has none;
# 2. makes the amalgamation sqlite3.c with the source tree's own tools (tclsh on this machine);
# 3. compiles it with the mingw-w64 posix compiler into a static library, with FTS5, thread
#    safe, without loading extensions.
# The result lies in the cache beside Qt's (scripts/qt-windows.sh), in a folder named by the
# version and a hash of the options, the compiler and the recipe number below.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

paperdesk_install "${PAPERDESK_WINDOWS_PACKAGES[@]}" libsqlite3-dev

log() { echo "$@" >&2; }

cache=$(paperdesk_cache_folder)
compiler=x86_64-w64-mingw32-gcc-posix
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
upstream=${version%%-*}
compile_options=(
    -O2 -DNDEBUG -DSQLITE_ENABLE_FTS5 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION
    -DSQLITE_DEFAULT_MEMSTATUS=0
)
# Raised whenever the steps below change what is built.
recipe=1
key=$( {
    echo "$recipe $version"
    printf '%s\n' "${compile_options[@]}"
    "$compiler" --version | head -1
} | sha256sum | cut -c1-12)
prefix=$cache/sqlite-$upstream-windows-$key

paperdesk_end_if_cached "SQLite $upstream for Windows" "$prefix"

log "== SQLite $upstream for Windows, built once into $prefix"
paperdesk_ensure_deb_src
work=$cache/work-sqlite-$key
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$work/build"
cd "$work/src"
log "Fetching the source of sqlite3 $version"
apt-get source -qq --download-only "sqlite3=$version" >&2
dpkg-source --no-check -x sqlite3_*.dsc sqlite3 >/dev/null
cd "$work/build"
log "Making the amalgamation"
"$work/src/sqlite3/configure" --disable-tcl --disable-readline >"$work/configure.log" 2>&1 ||
    { tail -40 "$work/configure.log" >&2; exit 1; }
make sqlite3.c >"$work/make.log" 2>&1 || { tail -40 "$work/make.log" >&2; exit 1; }
log "Compiling it for Windows"
"$compiler" "${compile_options[@]}" -c sqlite3.c -o sqlite3.o
mkdir -p "$prefix/include" "$prefix/lib"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
cp sqlite3.h sqlite3ext.h "$prefix/include/"
echo "$key" >"$prefix/.complete"
cd /
rm -rf "$work"
# Builds of other versions or options are not used again.
find "$cache" -mindepth 1 -maxdepth 1 -name 'sqlite-*-windows-*' ! -path "$prefix" -exec rm -rf {} +
log "SQLite $upstream for Windows: $prefix"
echo "$prefix"
