#!/usr/bin/env bash
# The programs of a disc started from its image, as attendees start them: paperdesk-catalogue
# disc makes a disc of twelve generated papers with the real programs and its image; the tree
# extracted from the image then gives
#  - the portable Linux paperdesk, in a virtual X server: its window with its caption, its
#    1000 x 600 client area and its entries drawn; exit code 0 after closing;
#  - paperdesk.exe under Wine, in the same X server: the same window, the same exit code.
# Usage: disc_image_e2e.sh DISC-PROGRAMS LINUX-BUILD WORK
set -euo pipefail

programs=$(realpath "$1")
linux_build=$(realpath "$2")
work=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/wine.sh"
source "$here/window_checks.sh"
export LC_ALL=C.UTF-8
export WINEPREFIX=$work/wineprefix

# The tree extracted from an image is read-only, as a disc is.
[ ! -d "$work" ] || chmod -R u+w "$work"
rm -rf "$work"
mkdir -p "$work/pdfs" "$work/shots/linux" "$work/shots/windows"
cd "$work"

pdfs=()
echo "id,title,aut,pages,exdata,filename" >list.csv
for i in $(seq 1 12); do
    printf 'مقالهٔ شمارهٔ %s دربارهٔ بارهای باد\n' "$i" >"pdfs/p$i.txt"
    pdfs+=("pdfs/p$i.txt" "pdfs/p$i.pdf")
    echo "$i,مقالهٔ شمارهٔ $i دربارهٔ بارهای باد بر گنبدها و طاق‌های بلند در شهرهای کویری ایران,نویسنده $i,4,$([ $((i % 2)) -eq 0 ] && echo yes || echo no),p$i" >>list.csv
done
QT_QPA_PLATFORM=offscreen "$linux_build/tests/support/paperdesk-make-pdf" "${pdfs[@]}" 2>/dev/null
rm pdfs/*.txt
if "$linux_build/bin/paperdesk-catalogue" disc list.csv pdfs -o Velmora --iso velmora.iso \
    --label VELMORA --programs "$programs" --quiet >disc.txt 2>&1; then
    ok "$(cat disc.txt)"
else
    cat disc.txt
    fail "the disc could not be made"
    exit 1
fi
osirrox -indev velmora.iso -extract / extracted >/dev/null 2>&1
[ -x extracted/paperdesk ] && ok "paperdesk is executable in the extracted image" ||
    fail "paperdesk is not executable in the extracted image"

start_virtual_display
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT

# start_and_close NAME SHOTS COMMAND...: the program's window checked, then closed.
start_and_close() {
    local name=$1 shots=$2 pid window code=0
    shift 2
    "$@" >"$work/$name.log" 2>&1 &
    pid=$!
    window=$(wait_for_window '^Velmora\|' 90)
    if [ -z "$window" ]; then
        kill "$pid" 2>/dev/null || true
        head -20 "$work/$name.log"
        fail "$name: no main window appeared"
        return
    fi
    sleep 2
    check_main_window "$window" "$shots"
    "$linux_build/tests/e2e/x11_close_window" "$window" || fail "$name: could not ask the window to close"
    ended "$pid" 30 || { kill "$pid" 2>/dev/null; fail "$name: still running 30 s after closing"; }
    wait "$pid" || code=$?
    [ "$code" -eq 0 ] && ok "$name: exit code 0 after closing" || fail "$name: exit code $code"
}

echo "== The portable Linux program from the image"
start_and_close linux "$work/shots/linux" env HOME="$work" "$work/extracted/paperdesk"

echo "== paperdesk.exe from the image under Wine"
wineserver -k 2>/dev/null || true
"$wine_loader" wineboot --init </dev/null >/dev/null 2>&1 || true
start_and_close windows "$work/shots/windows" "$wine_loader" "$work/extracted/paperdesk.exe"

if [ "$failures" -ne 0 ]; then
    echo "disc_image_e2e: $failures failed"
    exit 1
fi
echo "PASS"
