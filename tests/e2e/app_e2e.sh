#!/bin/sh
# The browser as a user starts it, in a virtual X server without a window manager:
#  - with a catalogue: the window appears with its caption and a 1000 x 600 client area,
#    centred on the screen; closing it ends the program with exit code 0;
#  - without data.mdb: the "Application Error" box appears, no main window is mapped, and
#    after OK the program ends with exit code 1;
#  - under a window manager (twm, when installed): the window is centred by its outer size,
#    frame included.
# Usage: app_e2e.sh PAPERDESK PAPERDESK-CATALOGUE X11-CLOSE-WINDOW
set -u

paperdesk=$1
catalogue_tool=$2
close_window=$3

. "$(dirname "$0")/common.sh"
require_tools xvfb-run xdotool xwininfo

caption='Velmora| مقالههای  پذیرفته شده'
screen_width=1280
screen_height=1024

# Waits up to 20 seconds for a mapped window whose name matches the regular expression $1.
wait_for_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Prints "x y width height" of a window's outer box (its border included) from xwininfo.
outer_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} /Border width:/ {b=$NF}
        END {print x, y, w + 2 * b, h + 2 * b}'
}

# Whether $1 is within one pixel of $2.
about() {
    [ "$1" -ge $(($2 - 1)) ] && [ "$1" -le $(($2 + 1)) ]
}

# Runs inside the X server: $1 is the program folder, $2 the case.
inside() {
    folder=$1
    case=$2
    if [ "$case" = framed ]; then
        twm -f /dev/null >/dev/null 2>&1 &
        manager=$!
        sleep 1
    fi
    "$folder/paperdesk" &
    pid=$!
    if [ "$case" = framed ]; then
        window=$(wait_for_window '^Velmora\|')
        [ -n "$window" ] || { kill "$pid" "$manager"; fail "no main window appeared"; }
        sleep 1 # the frame arrives after the window is mapped
        frame=$(xwininfo -id "$window" -tree | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        set -- $(outer_geometry "$frame")
        fx=$1 fy=$2 fw=$3 fh=$4
        kill "$pid" "$manager"
        [ "$fh" -gt 600 ] || fail "no frame around the window ($fw x $fh)"
        about "$fx" $(((screen_width - fw) / 2)) && about "$fy" $(((screen_height - fh) / 2)) ||
            fail "frame $fw x $fh placed at $fx,$fy"
    elif [ "$case" = window ]; then
        window=$(wait_for_window '^Velmora\|')
        [ -n "$window" ] || { kill "$pid"; fail "no main window appeared"; }
        name=$(xdotool getwindowname "$window")
        [ "$name" = "$caption" ] || { kill "$pid"; fail "caption is '$name'"; }
        info=$(xwininfo -id "$window")
        width=$(echo "$info" | sed -n 's/^ *Width: //p')
        height=$(echo "$info" | sed -n 's/^ *Height: //p')
        x=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
        y=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
        [ "$width x $height" = "1000 x 600" ] || { kill "$pid"; fail "client area $width x $height"; }
        expected_x=$(((screen_width - 1000) / 2))
        expected_y=$(((screen_height - 600) / 2))
        [ "$x,$y" = "$expected_x,$expected_y" ] || { kill "$pid"; fail "placed at $x,$y"; }
        "$close_window" "$window" || { kill "$pid"; fail "could not ask the window to close"; }
        wait "$pid"
        code=$?
        [ "$code" -eq 0 ] || fail "exit code $code after closing the window"
    else
        box=$(wait_for_window '^Application Error$')
        [ -n "$box" ] || { kill "$pid"; fail "no start-up error box appeared"; }
        if [ -n "$(xdotool search --onlyvisible --name 'Velmora' 2>/dev/null)" ]; then
            kill "$pid"
            fail "the main window is mapped beside the error box"
        fi
        xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
        xdotool key Return
        wait "$pid"
        code=$?
        [ "$code" -eq 1 ] || fail "exit code $code after the start-up error"
    fi
    echo "ok: $case"
}

if [ "${1:-}" = --inside ]; then
    shift
    close_window=$1
    inside "$2" "$3"
    exit $?
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

with=$work/with-catalogue
without=$work/without-catalogue
program_folder "$with"
program_folder "$without"
cat >"$work/articles.csv" <<'CSV'
id,title,aut,pages,exdata,filename
2,Second paper,B. Author,8,true,p2
1,First paper,A. Author,12,false,p1
CSV
build_catalogue "$work/articles.csv" "$with"

cases="window error"
if command -v twm >/dev/null 2>&1; then
    cases="$cases framed"
else
    echo "note: twm is not installed; centring by the outer size is not checked"
fi
for case in $cases; do
    if [ "$case" = error ]; then folder=$without; else folder=$with; fi
    xvfb-run -a -s "-screen 0 ${screen_width}x${screen_height}x24" \
        sh "$0" --inside "$close_window" "$folder" "$case" || exit 1
done
echo "PASS"
