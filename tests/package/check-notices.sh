#!/usr/bin/env bash
# The licence notices of the programs of a disc name every library their link maps show: each
# archive the linker took a member of and each object file from outside the project's build
# must be on a "Linked:" line of NOTICES.txt. A library added to the link without its notice
# fails here.
#   check-notices.sh NOTICES.txt EXECUTABLE...     (each with EXECUTABLE.map beside it)
source "$(dirname "$0")/common.sh"

notices=$1
shift
[ -s "$notices" ] || fail "no notices at $notices"
grep '^Linked: ' "$notices" | tr ' ' '\n' | sort -u >"$scratch/named.txt"
missing=0
for executable in "$@"; do
    map=$executable.map
    [ -s "$map" ] || fail "no link map $map"
    # Relative names are the build's own objects; absolute ones inside the build folder too.
    build=$(cd "$(dirname "$executable")/.." && pwd)
    # GNU ld's map names the archive members it took and the objects it loaded; lld's (the
    # portable Linux program's) names the file of every input section, "FILE:(SECTION)".
    awk -v build="$build/" '
        NR == 1 && $1 == "VMA" { lld = 1; next }
        lld && $5 ~ /:\(/ && $5 !~ /^</ { sub(/:\(.*$/, "", $5); sub(/\([^()]+\)$/, "", $5); print $5; next }
        lld { next }
        /^Archive member included/ { members = 1; next }
        /^(Discarded input sections|Memory Configuration|Allocating common symbols)/ { members = 0 }
        members && /^[^ \t].*\([^()]+\)$/ { sub(/\([^()]+\)$/, ""); print; next }
        /^LOAD / && $2 ~ /\.(o|obj)$/ { print $2 }' "$map" |
        grep '^/' | grep -vF "$build" | sed 's|.*/||' | sort -u >"$scratch/linked.txt"
    [ -s "$scratch/linked.txt" ] || fail "$map names no library"
    while read -r library; do
        if ! grep -qxF "$library" "$scratch/named.txt"; then
            echo "$(basename "$executable") links $library, which NOTICES.txt does not name" >&2
            missing=$((missing + 1))
        fi
    done <"$scratch/linked.txt"
    echo "$(basename "$executable"): $(wc -l <"$scratch/linked.txt") linked libraries and objects checked"
done
[ "$missing" -eq 0 ] || fail "$missing linked files without a notice"
