#!/usr/bin/env bash
# paperdesk.exe as a Windows user meets it, under Wine in a virtual X server:
#  - the executable's resources: the program icon, the version information and the application
#    manifest (tests/windows/check_resources.py);
#  - the program folder on a Wine drive, in a folder named with Persian letters and spaces;
#  - the window's caption and its 1000 x 600 client area; the entries drawn (the title colour
#    at the title lines);
#  - a Persian word pasted into the search field (xdotool cannot type it into Wine) and Return
#    narrow the list to the papers whose titles hold it;
#  - the open button reaches ShellExecuteW with the paper's path: the prefix's ".pdf" type runs
#    open_recorder.exe, which writes down its command line;
#  - the first click, on the open button of an entry whose paper is missing, and a click on the
#    only checked box show their message boxes above the window;
#  - a copy saved through the system's save dialog is byte for byte the paper; a typed
#    "copy2.txt" is saved as copy2.pdf, a name holding a quote is refused with a message, and
#    the title "Version 2.0 of the Velmora Corpus" accepted as proposed is saved whole;
#  - a folder without data.mdb gives the "Application Error" box and exit code 1;
#  - a damaged index of the papers' text gives the plain box, owned by the window, at every start;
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

source "$root/scripts/wine.sh"
source "$root/tests/e2e/window_checks.sh"
export WINEPREFIX=$work/wineprefix

# Explorer shows the program icon and the version details from the executable's own
# resources; its manifest asks for common controls 6 and per-monitor DPI awareness.
version=$(sed -n 's/^project(PaperDesk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if problems=$(python3 "$here/check_resources.py" "$exe" "$version"); then
    ok "the executable's icon, version $version and manifest"
else
    fail "the executable's resources: $(echo $problems)"
fi

rm -rf "$work/drive" "$work/out" "$work/shots"
mkdir -p "$work/drive" "$work/out" "$work/shots"

# The virtual X server, on a display it picks itself.
start_virtual_display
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
# The paper of the first entry listed goes missing (the disc as a user may have copied it).
missing=$(python3 -c '
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
first = min(rows, key=lambda r: r["id"])
print(("oral" if first["exdata"] else "poster") + "/" + first["filename"] + ".pdf")
' "$work/rows.jsonl")
rm "$folder/articles/$missing"
snapshot "$folder" >"$work/before.txt"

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

# Windows shown now, top first, as the X server stacks them.
shown_windows() {
    local id
    for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
        if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
            printf '%d\n' "$id"
        fi
    done
}
# Clicks at the window's X Y and waits for a message box above it; closes it with Return.
box_after_click() { # X Y WHAT
    local before after box i
    before=$(shown_windows)
    xdotool mousemove --window "$window" "$1" "$2" click 1
    for i in $(seq 50); do
        after=$(shown_windows)
        box=$(comm -13 <(echo "$before" | sort) <(echo "$after" | sort) | head -n 1)
        [ -n "$box" ] && break
        sleep 0.2
    done
    if [ -z "$box" ]; then
        fail "$3 showed no box"
        return
    fi
    sleep 0.5
    # Above the window: before it in the list, top first.
    if [ "$(shown_windows | grep -n -x -e "$box" -e "$window" | head -n 1 | cut -d: -f2)" = "$box" ]; then
        ok "$3 showed its box above the window"
    else
        fail "$3 showed its box behind the window"
    fi
    import -window root "$work/shots/box-$2.png"
    xdotool key --window "$box" Return 2>/dev/null || true
    for i in $(seq 50); do shown_windows | grep -q -x "$box" || break; sleep 0.2; done
}
# The first click: the open button of the first entry, whose paper is missing.
box_after_click 81 127 "the open button of a missing paper"
# The only checked box, the title box, unchecked by a click.
box_after_click 650 80 "a click on the only checked box"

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

# The save button of the first entry, its name typed into the system's dialog (nothing: the
# proposal kept), Return.
save_as() { # NAME
    local dialog
    xdotool mousemove --window "$window" 28 127 click 1
    dialog=$(wait_for_window '^Save' 30)
    if [ -z "$dialog" ]; then
        fail "no save dialog appeared"
        return 1
    fi
    sleep 1
    if [ -n "$1" ]; then
        # The name field (left of the type box, at the dialog's foot) clicked, and the name
        # pasted over the proposed one: Wine's dialog loses keys typed with xdotool.
        set -- "$1" $(xwininfo -id "$dialog" | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print w, h}')
        printf '%s' "$1" | xclip -selection clipboard
        xdotool mousemove --window "$dialog" $(($2 - 280)) $(($3 - 46)) click 1
        sleep 0.3
        xdotool key End 2>/dev/null
        xdotool key --repeat 300 --delay 2 BackSpace 2>/dev/null
        xdotool key ctrl+v 2>/dev/null
        sleep 0.5
    fi
    xdotool key Return 2>/dev/null
}
# Waits for file $1; true when it is the paper $2 byte for byte.
saved_as() {
    for _ in $(seq 50); do [ -f "$1" ] && break; sleep 0.2; done
    sleep 0.5
    cmp -s "$1" "$2"
}
out_windows="Z:${work//\//\\}\\out"
paper="$folder/articles/${first_paper//\\//}"
target=$work/out/copy.pdf
if save_as "Z:${target//\//\\}"; then
    import -window root "$work/shots/typed.png"
    saved_as "$target" "$paper" && ok "the saved copy is the paper" || fail "no identical copy at $target"
fi
# A typed name of another type: the extension rule, not the dialog's .pdf after it. The
# dialog starts in the folder of the last copy.
if save_as "copy2.txt"; then
    if saved_as "$work/out/copy2.pdf" "$paper" && [ ! -e "$work/out/copy2.txt.pdf" ]; then
        ok "a typed copy2.txt is saved as copy2.pdf"
    else
        fail "a typed copy2.txt gave: $(ls "$work/out" | tr '\n' ' ')"
    fi
fi
# A name holding a quote, which no Windows file can hold: a message, and nothing written.
listing=$(find "$work" -name '*.pdf' -newer "$target" | sort)
before_box=$(shown_windows)
if save_as "$out_windows\\quoted \"name\" e"; then
    box=""
    for _ in $(seq 50); do
        box=$(comm -13 <(echo "$before_box" | sort) <(shown_windows | sort) | head -n 1)
        [ -n "$box" ] && ! xdotool getwindowname "$box" 2>/dev/null | grep -q '^Save' && break
        box=""
        sleep 0.2
    done
    sleep 1
    if [ -n "$box" ] && [ "$(find "$work" -name '*.pdf' -newer "$target" | sort)" = "$listing" ]; then
        ok "a name holding a quote is refused with a message"
    else
        fail "a name holding a quote: box '$box', new files: $(find "$work" -name '*.pdf' -newer "$target")"
    fi
    import -window root "$work/shots/quoted.png"
    [ -z "$box" ] || xdotool key --window "$box" Return 2>/dev/null || true
    sleep 0.5
fi

# A title with a full stop, accepted as proposed: saved whole.
printf '%s' 'Version 2.0' | xclip -selection clipboard
xdotool mousemove --window "$window" 850 79 click 1
sleep 0.5
xdotool key --window "$window" ctrl+a ctrl+v Return 2>/dev/null || true
sleep 2
if save_as ""; then
    version_paper="$folder/articles/oral/corpus-v2.0.pdf"
    if saved_as "$work/out/Version 2.0 of the Velmora Corpus.pdf" "$version_paper"; then
        ok "the proposed title with a full stop is saved whole"
    else
        fail "the proposed title with a full stop gave: $(ls "$work/out" | tr '\n' ' ')"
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

# A damaged index of the papers' text: at every start the plain box, owned by the main window
# (an unowned box can end up under the window activated after it); after OK the window goes on.
damaged_name='فهرست آسیب دیده'
damaged=$work/drive/$damaged_name
mkdir -p "$damaged"
cp -r "$folder/data.mdb" "$folder/articles" "$folder/paperdesk.exe" "$damaged/"
head -c 88061 /dev/urandom >"$damaged/data-text.idx"
for run in 1 2; do
    (cd "$work" && exec "$wine_loader" "Q:\\$damaged_name\\paperdesk.exe" >/dev/null 2>&1) &
    pid=$!
    window=$(wait_for_window '^Velmora\|' 90)
    owned=
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
            owner=$(xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null |
                sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p' || true)
            [ -n "$window" ] && [ -n "$owner" ] && [ "$((owner))" -eq "$window" ] && owned=$id
        done
        [ -n "$owned" ] && break
        sleep 0.2
    done
    if [ -z "$window" ] || [ -z "$owned" ]; then
        fail "start $run beside a damaged index: no message box owned by the window"
        wineserver -k 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        continue
    fi
    import -window root "$work/shots/damaged-index-$run.png"
    xdotool windowfocus "$owned" 2>/dev/null
    xdotool key --window "$owned" Return 2>/dev/null
    sleep 1
    if [ -n "$(xdotool search --onlyvisible --name '^Velmora' 2>/dev/null)" ]; then
        ok "start $run beside a damaged index: the box, owned by the window, then the window"
    else
        fail "start $run beside a damaged index: the window went with the box"
    fi
    "$linux_build/tests/e2e/x11_close_window" "$window" 2>/dev/null || true
    ended "$pid" 30 || kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
done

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
