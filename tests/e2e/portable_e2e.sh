#!/usr/bin/env bash
# The portable Linux paperdesk where nothing of Qt is installed: a minimal Debian root holding
# only the C library and the X client libraries (scripts/minimal-root.sh), the demo disc bound
# in read-only, the virtual X server's socket bound in:
#  - the window appears with its caption, its 1000 x 600 client area and its entries drawn;
#  - a Persian word pasted into the search field narrows the list to the papers holding it;
#  - closing the window ends it with exit code 0; a folder without data.mdb gives the
#    "Application Error" box, then exit code 1 (an exception thrown and caught inside it);
#  - the newest C library version it needs is the one docs/disc.md names; in a root whose C
#    library is older than that (OLDER-ROOT), the loader refuses it for that very version.
# Needs root (the roots are entered with chroot in a mount namespace of their own).
# Usage: portable_e2e.sh DEMO-DISC LINUX-BUILD WORK ROOT [OLDER-ROOT]
set -euo pipefail

disc=$(realpath "$1")
linux_build=$(realpath "$2")
work=$(realpath -m "$3")
root_new=$4
root_old=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/window_checks.sh"

word='امنیت'

[ "$(id -u)" -eq 0 ] || { echo "SKIP: chroot needs root"; exit 77; }
[ -x "$disc/paperdesk" ] || { echo "FAIL: no portable paperdesk in $disc"; exit 1; }

rm -rf "$work"
mkdir -p "$work/shots" "$work/bare"
cp "$disc/paperdesk" "$work/bare/"

# The oldest C library it runs on, from its symbol versions, against the figure of the docs.
floor=$(objdump -T "$disc/paperdesk" | grep -oE 'GLIBC_[0-9]+\.[0-9]+' | sed 's/GLIBC_//' |
    sort -uV | tail -1)
written=$(sed -n 's/.*glibc \([0-9][0-9.]*[0-9]\) or later.*/\1/p' "$here/../../docs/disc.md" | head -1)
[ "$floor" = "$written" ] && ok "needs glibc $floor, as docs/disc.md says" ||
    fail "needs glibc $floor, docs/disc.md says '$written'"
if objdump -T "$disc/paperdesk" | grep -qE 'GLIBCXX_|CXXABI_'; then
    fail "it takes the C++ run time from the system"
fi

start_virtual_display
trap 'kill "$xvfb" 2>/dev/null || true' EXIT

# in_root ROOT FOLDER: runs FOLDER/paperdesk inside ROOT, FOLDER bound read-only as /disc.
in_root() {
    mkdir -p "$1/disc" "$1/tmp/.X11-unix"
    unshare --mount --propagation private sh -c '
        root=$1 folder=$2
        mount -t proc proc "$root/proc" &&
            mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
            mount --bind "$folder" "$root/disc" && mount -o remount,bind,ro "$root/disc" ||
            exit 125
        exec chroot "$root" /usr/bin/env -i DISPLAY="$3" HOME=/tmp LANG=C.UTF-8 /disc/paperdesk
    ' sh "$1" "$2" "$DISPLAY"
}

libc_version() { # ROOT
    sed -n '/^Package: libc6$/,/^$/s/^Version: //p' "$1/var/lib/dpkg/status"
}

echo "== In $(basename "$root_new"), glibc $(libc_version "$root_new")"
[ -z "$(find "$root_new" -name 'libQt*' -print -quit)" ] || fail "the root holds Qt"
in_root "$root_new" "$disc" >"$work/app.log" 2>&1 &
pid=$!
window=$(wait_for_window '^Velmora\|' 60)
if [ -z "$window" ]; then
    cat "$work/app.log"
    fail "no main window appeared"
    exit 1
fi
sleep 1
check_main_window "$window" "$work/shots"
"$linux_build/bin/paperdesk-catalogue" dump "$disc/data.mdb" --format jsonl >"$work/rows.jsonl"
check_search "$window" "$word" "$(title_hits "$work/rows.jsonl" "$word" | sed -n 1p)" "$work/shots"

"$linux_build/tests/e2e/x11_close_window" "$window" || fail "could not ask the window to close"
code=0
ended "$pid" 30 || { kill "$pid" 2>/dev/null; fail "still running 30 s after closing"; }
wait "$pid" || code=$?
[ "$code" -eq 0 ] && ok "exit code 0 after closing" || fail "exit code $code after closing"

in_root "$root_new" "$work/bare" >"$work/bare.log" 2>&1 &
pid=$!
box=$(wait_for_window '^Application Error$' 60)
if [ -z "$box" ]; then
    kill "$pid" 2>/dev/null || true
    cat "$work/bare.log"
    fail "no start-up error box appeared"
else
    import -window "$box" "$work/shots/error.png"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return 2>/dev/null || true
    code=0
    ended "$pid" 30 || { kill "$pid" 2>/dev/null; fail "still running 30 s after OK"; }
    wait "$pid" || code=$?
    [ "$code" -eq 1 ] && ok "the error box, then exit code 1" || fail "exit code $code after the error box"
fi

if [ -n "$root_old" ]; then
    old=$(libc_version "$root_old")
    echo "== In $(basename "$root_old"), glibc $old"
    if dpkg --compare-versions "$old" lt "$floor"; then
        in_root "$root_old" "$disc" >"$work/old.log" 2>&1 &
        pid=$!
        ended "$pid" 30 || kill "$pid" 2>/dev/null
        code=0
        wait "$pid" || code=$?
        if [ "$code" -ne 0 ] && grep -qF "version \`GLIBC_$floor' not found" "$work/old.log"; then
            ok "glibc $old is refused for GLIBC_$floor"
        else
            fail "under glibc $old (exit $code): $(head -3 "$work/old.log")"
        fi
    else
        echo "note: glibc $old is not older than $floor"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "portable_e2e: $failures failed"
    exit 1
fi
echo "PASS"
