#!/bin/sh
# The browser started beside a damaged index of the papers' text, in a virtual X server without
# a window manager: at every start the plain box appears on the screen within 20 seconds, owned
# by the main window (its transient parent, so that a window manager keeps it above the window
# rather than under it), and its text names the index file (and, for an index of the format
# before, says to write it again); after OK the window goes on. The box's text is read by the
# probe preloaded into the program, which writes the text of every box it makes to standard
# error.
# Usage: DamagedIndex.sh PAPERDESK PAPERDESK-DEMO PAPERDESK-CATALOGUE BOX-PROBE
set -u

paperdesk=$1
demo=${2:-}
catalogue_tool=${3:-}
probe=${4:-}

. "$(dirname "$0")/common.sh"
require_tools xvfb-run xdotool xprop

# The damage: each case's index made from a well-made one ($1) into $2.
damage() {
    case $3 in
    random-bytes) head -c 88061 /dev/urandom >"$2" ;;
    cut-to-40000) head -c 40000 "$1" >"$2" ;;
    cut-to-100) head -c 100 "$1" >"$2" ;;
    cut-to-20) head -c 20 "$1" >"$2" ;;
    empty) : >"$2" ;;
    zeroed-head)
        cp "$1" "$2"
        dd if=/dev/zero of="$2" bs=64 count=1 conv=notrunc 2>/dev/null
        ;;
    old-format) # the version of the format before, at offset 8
        cp "$1" "$2"
        printf '\003' | dd of="$2" bs=1 seek=8 conv=notrunc 2>/dev/null
        ;;
    esac
}
# The first case twice: the box comes at every start, not only at the first.
cases='random-bytes random-bytes cut-to-40000 cut-to-100 cut-to-20 empty zeroed-head old-format'

# Runs inside the X server: $1 the program folder.
inside() {
    folder=$1
    start_probed "$folder" "$probe"
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velmora' 2>/dev/null |
        head -n 1)
    [ -n "$window" ] || { kill "$pid"; fail "no main window within 20 s"; }
    box=
    waited=0
    while [ -z "$box" ] && [ "$waited" -lt 200 ]; do
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            [ "$id" = "$window" ] || box=$id
        done
        sleep 0.1
        waited=$((waited + 1))
    done
    [ -n "$box" ] || { kill "$pid"; fail "no message box on the screen within 20 s"; }
    owner=$(xprop -id "$box" WM_TRANSIENT_FOR | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    if [ "$(printf '%d' "${owner:-0}")" -ne "$window" ]; then
        kill "$pid"
        fail "the box is not owned by the main window (transient for '${owner:-nothing}')"
    fi
    xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
    xdotool key Return
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the program ended after the box"
    [ -n "$(xdotool search --onlyvisible --name '^Velmora' 2>/dev/null)" ] ||
        { kill "$pid"; fail "the main window went with the box"; }
    kill "$pid"
    wait "$pid" 2>/dev/null
    boxes=$(grep -c '^message box: ' "$folder/stderr")
    [ "$boxes" -eq 1 ] || fail "$boxes message boxes"
    text=$(sed -n '/^message box: /,/^end of message box$/p' "$folder/stderr")
    case $text in
    *data-text.idx*) ;;
    *) fail "the box does not name the index: $text" ;;
    esac
    # An index of another format is no damage: the box says to write it again.
    case $folder:$text in
    *old-format:*'دوباره ساخته'*) ;;
    *old-format:*) fail "the box does not say to write the index again: $text" ;;
    *:*'دوباره ساخته'*) fail "a damaged index is said to be of another format: $text" ;;
    esac
}

if [ "${1:-}" = --inside ]; then
    work=$2
    probe=$3
    n=0
    for name in $cases; do
        n=$((n + 1))
        ( inside "$work/$n-$name" ) || { echo "in case $name"; exit 1; }
        echo "ok: $name"
    done
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$demo" "$work/made" >/dev/null 2>&1 || fail "could not write the demo folder"
"$catalogue_tool" index "$work/made" >/dev/null 2>&1 || fail "could not index the demo folder"
n=0
for name in $cases; do
    n=$((n + 1))
    folder=$work/$n-$name
    mkdir -p "$folder"
    cp -r "$work/made/data.mdb" "$work/made/articles" "$folder/"
    damage "$work/made/data-text.idx" "$folder/data-text.idx" "$name"
    cp "$paperdesk" "$folder/paperdesk"
done
xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" --inside "$work" "$probe" || exit 1
echo "PASS"
