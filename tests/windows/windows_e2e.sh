#!/usr/bin/env bash
# paperdesk.exe as a Windows user meets it, under Wine in a virtual X server:
#  - the executable holds the program icon as a resource (what Explorer shows);
#  - the program folder on a Wine drive, in a folder named with Persian letters and spaces;
#  - the window's caption and its 1000 x 600 client area; the entries drawn (the title colour
#    at the title lines);
#  - a Persian word pasted into the search field (xdotool cannot type it into Wine) and Return
#    narrow the list to the papers whose titles hold it;
#  - the open button reaches ShellExecuteW with the paper's path: the prefix's ".pdf" type runs
#    open_recorder.exe, which writes down its command line;
#  - a copy saved through the system's save dialog is byte for byte the paper;
#  - a folder without data.mdb gives the "Application Error" box and exit code 1;
#  - the program folder is unchanged afterwards.
# Usage: windows_e2e.sh PAPERDESK.EXE OPEN_RECORDER.EXE LINUX_BUILD WORK
set -euo pipefail

exe=$(realpath "$1")
recorder=$(realpath "$2")
linux_build=$(realpath "$3")
work=$(realpath -m "$4")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

word='امنیت'
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

source "$root/scripts/wine.sh"
source "$root/tests/e2e/window_checks.sh"
export WINEPREFIX=$work/wineprefix

# Explorer shows the program icon from the executable's own resources.
if x86_64-w64-mingw32-windres -i "$exe" -O rc 2>/dev/null | grep -q 'RT_GROUP_ICON'; then
    ok "the executable holds the program icon"
else
    fail "the executable holds no icon resource"
fi

rm -rf "$work/drive" "$work/out" "$work/shots"
mkdir -p "$work/drive" "$work/out" "$work/shots"

# The virtual X server, on a display it picks itself.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r display <&3
export DISPLAY=:$display
cleanup() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
"$wine_loader" wineboot --init </dev/null >/dev/null 2>&1 || true
ln -sfn "$work/drive" "$WINEPREFIX/dosdevices/q:"

# The demo disc in "Q:\دیسک همایش ۱۴۰۳\", and one without a catalogue beside it.
folder_name='دیسک همایش ۱۴۰۳'
folder=$work/drive/$folder_name
"$root/scripts/windows-disc.sh" --exe "$exe" "$folder" >/dev/null
bare=$work/drive/'بدون فهرست'
mkdir -p "$bare"
cp "$folder/paperdesk.exe" "$bare/"
snapshot() { (cd "$1" && find . -printf '%y %m %s %p\n' | sort && find . -type f -exec sha256sum {} + | sort); }
snapshot "$folder" >"$work/before.txt"

# The ".pdf" type of the prefix runs the recorder.
cp "$recorder" "$work/drive/open_recorder.exe"
record=$work/out/opened.txt
export PAPERDESK_OPEN_RECORD="Z:${record//\//\\}"
reg() { "$wine_loader" reg add "$@" /f >/dev/null 2>&1; }
reg 'HKCU\Software\Classes\.pdf' /ve /d PaperDeskTest.Document
reg 'HKCU\Software\Classes\PaperDeskTest.Document\shell\open\command' /ve \
    /d '"Q:\open_recorder.exe" "%1"'
reg 'HKLM\Software\Classes\.pdf' /ve /d PaperDeskTest.Document
reg 'HKLM\Software\Classes\PaperDeskTest.Document\shell\open\command' /ve \
    /d '"Q:\open_recorder.exe" "%1"'


# The papers whose titles hold the word, in id order, from the Linux tool.
"$linux_build/bin/paperdesk-catalogue" dump "$folder/data.mdb" --format jsonl >"$work/rows.jsonl"
expected=$(title_hits "$work/rows.jsonl" "$word")
expected_rows=$(echo "$expected" | sed -n 1p)
first_paper=$(echo "$expected" | sed -n 2p)

# The program, started by its Windows path as Explorer would.
(cd "$work" && exec "$wine_loader" "Q:\\$folder_name\\paperdesk.exe" >/dev/null 2>&1) &
pid=$!
window=$(wait_for_window '^Velmora\|' 90)
if [ -z "$window" ]; then
    fail "no main window appeared"
    exit 1
fi
sleep 2
check_main_window "$window" "$work/shots"

# The search: the word through the clipboard, then Return.
check_search "$window" "$word" "$expected_rows" "$work/shots"

# The open button of the first entry.
xdotool mousemove --window "$window" 81 127 click 1
for _ in $(seq 50); do [ -s "$record" ] && break; sleep 0.2; done
want="Q:\\$folder_name\\articles\\$first_paper"
if [ -s "$record" ] && grep -qF "\"$want\"" "$record"; then
    ok "ShellExecuteW opened $want"
else
    fail "the viewer got '$(cat "$record" 2>/dev/null)', expected $want"
fi

# The save button: the system's dialog, the target typed in, Return.
target=$work/out/copy.pdf
xdotool mousemove --window "$window" 28 127 click 1
dialog=$(wait_for_window '^Save' 30)
if [ -z "$dialog" ]; then
    fail "no save dialog appeared"
else
    sleep 1
    import -window "$dialog" "$work/shots/dialog.png"
    # The name field (left of the type box, at the dialog's foot) clicked, and the target
    # pasted over the proposed name: Wine's dialog loses keys typed with xdotool.
    set -- $(xwininfo -id "$dialog" | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print w, h}')
    printf '%s' "Z:${target//\//\\}" | xclip -selection clipboard
    xdotool mousemove --window "$dialog" $(($1 - 280)) $(($2 - 46)) click 1
    sleep 0.3
    xdotool key End 2>/dev/null
    xdotool key --repeat 300 --delay 2 BackSpace 2>/dev/null
    xdotool key ctrl+v 2>/dev/null
    sleep 0.5
    import -window root "$work/shots/typed.png"
    xdotool key Return 2>/dev/null
    for _ in $(seq 50); do [ -f "$target" ] && break; sleep 0.2; done
    sleep 0.5
    if cmp -s "$target" "$folder/articles/${first_paper//\\//}"; then
        ok "the saved copy is the paper"
    else
        fail "no identical copy at $target"
    fi
fi

# Closing the window ends the program with exit code 0.
# (WM_DELETE_WINDOW, as a window manager's close button sends it.)
"$linux_build/tests/e2e/x11_close_window" "$window" || fail "could not ask the window to close"
code=0
ended "$pid" 30 || { kill "$pid" 2>/dev/null; fail "still running 30 s after closing"; }
wait "$pid" || code=$?
[ "$code" -eq 0 ] && ok "exit code 0 after closing" || fail "exit code $code after closing"

# No catalogue: the system's error box, then exit code 1.
(cd "$work" && exec "$wine_loader" "Q:\\بدون فهرست\\paperdesk.exe" >/dev/null 2>&1) &
pid=$!
box=$(wait_for_window '^Application Error$' 60)
if [ -z "$box" ]; then
    fail "no start-up error box appeared"
    kill "$pid" 2>/dev/null || true
else
    import -window "$box" "$work/shots/error.png"
    [ -z "$(xdotool search --onlyvisible --name '^Velmora' 2>/dev/null)" ] ||
        fail "the main window is mapped beside the error box"
    xdotool key --window "$box" Return 2>/dev/null
    code=0
    ended "$pid" 30 || { kill "$pid" 2>/dev/null; fail "still running 30 s after OK"; }
    wait "$pid" || code=$?
    [ "$code" -eq 1 ] && ok "the error box, then exit code 1" || fail "exit code $code after the error box"
fi

snapshot "$folder" >"$work/after.txt"
if cmp -s "$work/before.txt" "$work/after.txt"; then
    ok "the program folder is unchanged"
else
    fail "the program folder changed:"
    diff "$work/before.txt" "$work/after.txt" | head -10
fi

if [ "$failures" -ne 0 ]; then
    echo "windows_e2e: $failures failed"
    exit 1
fi
echo "windows_e2e: all passed"
