# Checks of the main window from outside it, through the X server, shared by the end-to-end
# scripts of the disc's programs (bash; sourced, not run). DISPLAY names the server. fail
# counts in failures and does not end the script: the caller reports the count at its end.

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

# A virtual X server on a display it picks itself; sets xvfb (its process) and DISPLAY. The
# caller ends it (kill "$xvfb").
start_virtual_display() {
    exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
    xvfb=$!
    local display
    read -r display <&3
    export DISPLAY=:$display
}

# The first window of that name, or nothing when none came in time: a status of its own would end
# a caller under set -e before it says what did not come.
wait_for_window() { # NAME-PATTERN [SECONDS]
    { timeout "${2:-60}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null || true; } |
        head -n 1
}

# Pixels of a box of a window's picture whose colour is the entries' title gold (#F1BF00).
gold_pixels() { # PNG X Y W H
    convert "$1" -crop "$4x$5+$2+$3" +repage txt:- 2>/dev/null |
        awk -F'[(),]' 'NR > 1 { r = $3; g = $4; b = $5; if (r > 200 && g > 150 && g < 215 && b < 70) n++ }
                       END { print n + 0 }'
}

# How many entry rows (52 pixels each, the first title line at y 106) show gold at their title line.
titled_rows() { # PNG
    local n=0 row
    for row in 0 1 2 3 4 5 6 7 8 9; do
        [ "$(gold_pixels "$1" 300 $((104 + row * 52)) 560 16)" -gt 20 ] && n=$((n + 1))
    done
    echo "$n"
}

# The papers of a catalogue (a paperdesk-catalogue dump --format jsonl) whose titles hold WORD:
# their number, then the first one's path under articles, with Windows separators.
title_hits() { # JSONL WORD
    python3 -c '
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
hits = sorted((r for r in rows if sys.argv[2] in (r["title"] or "")), key=lambda r: r["id"])
print(len(hits))
first = hits[0]
print(("oral" if first["exdata"] else "poster") + "\\" + first["filename"].replace("/", "\\") + ".pdf")
' "$1" "$2"
}

# WORD into the search field through the clipboard (typing cannot give every letter), then Return.
search_by_paste() { # WINDOW WORD
    printf "%s" "$2" | xclip -selection clipboard 2>/dev/null
    xdotool mousemove --window "$1" 850 79 click 1
    sleep 0.5
    xdotool key --window "$1" ctrl+v 2>/dev/null
    sleep 0.5
    xdotool key --window "$1" Return 2>/dev/null
    sleep 2
}

ended() { # PID SECONDS: waits for the process to end; false if it is still running then.
    local i
    for i in $(seq $(($2 * 5))); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.2
    done
    return 1
}

# The window as it first appears: its caption, its 1000 x 600 client area, ten entries with
# the title gold at their title lines; its picture in SHOTS/start.png.
check_main_window() { # WINDOW SHOTS
    local name size rows
    name=$(xdotool getwindowname "$1")
    [ "$name" = 'Velmora| مقالههای  پذیرفته شده' ] && ok "caption" || fail "caption is '$name'"
    size=$(xwininfo -id "$1" | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print w "x" h}')
    [ "$size" = 1000x600 ] && ok "client area 1000 x 600" || fail "client area $size"
    import -window "$1" "$2/start.png"
    rows=$(titled_rows "$2/start.png")
    [ "$rows" -ge 9 ] && ok "entries drawn ($rows title lines)" || fail "$rows title lines drawn"
}

# WORD searched (search_by_paste) narrows the list to EXPECTED entries; the picture in
# SHOTS/search.png.
check_search() { # WINDOW WORD EXPECTED SHOTS
    local rows
    search_by_paste "$1" "$2"
    import -window "$1" "$4/search.png"
    rows=$(titled_rows "$4/search.png")
    [ "$rows" -eq "$3" ] && ok "search narrows the list to $rows" ||
        fail "$rows entries after the search, $3 expected"
}
