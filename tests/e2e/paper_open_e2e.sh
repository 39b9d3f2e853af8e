#!/bin/sh
# Opening papers as a user does, through the desktop's real launcher xdg-open, in a virtual X
# server: a temporary XDG configuration makes a script the PDF viewer, and the script records
# the file it was given.
#  - Tab from the search field into the list selects the first entry: Return, then the menu
#    key's first item, open its paper, and Ctrl+S asks where to save it;
#  - a click on an entry's open button hands that paper's path to the viewer;
#  - a double click on another entry's title hands that entry's paper, whose name holds a space
#    and Persian letters, unchanged; one on empty list space below hands it again;
#  - a missing paper shows a message box and starts no viewer (xdg-open would report success);
#    the box's title, as the window manager reads it, is empty (Qt would give it the program's
#    name);
#  - the window is still usable afterwards and closes with exit code 0.
# Usage: paper_open_e2e.sh PAPERDESK PAPERDESK-CATALOGUE X11-CLOSE-WINDOW
set -u

paperdesk=$1
catalogue_tool=$2
close_window=$3

. "$(dirname "$0")/common.sh"
require_tools xvfb-run xdotool xwininfo xprop xdg-open file

# The first entry's open button and the second entry's title, from the window's top left
# corner: the list starts 100 below it, entries are 52 high, the open button's picture lies
# 58 to 105 from the entry's left edge.
open_button_x=81
open_button_y=$((100 + 26))
second_title_x=500
second_title_y=$((100 + 52 + 10))
third_open_button_y=$((100 + 2 * 52 + 26))
empty_space_y=$((100 + 400))
search_field_x=850
search_field_y=79

# Waits up to 10 seconds until file $1 has $2 lines.
wait_for_lines() {
    tries=0
    while [ "$(cat "$1" 2>/dev/null | wc -l)" -lt "$2" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || return 1
        sleep 0.1
    done
}

# Waits up to 10 seconds for a window of the program other than the main window; prints it.
other_window() {
    tries=0
    while [ "$tries" -lt 100 ]; do
        other=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -v "^$window\$" |
            head -n 1)
        [ -n "$other" ] && { echo "$other"; return 0; }
        tries=$((tries + 1))
        sleep 0.1
    done
}

# Waits up to 10 seconds until window $1 is no longer shown.
gone() {
    tries=0
    while xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || return 1
        sleep 0.1
    done
}

# Runs inside the X server: $1 is the program folder, $2 the viewer's record.
inside() {
    folder=$1
    record=$2
    "$folder/paperdesk" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velmora\|' 2>/dev/null |
        head -n 1)
    [ -n "$window" ] || { kill "$pid"; fail "no main window appeared"; }
    info=$(xwininfo -id "$window")
    x=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')

    # The keyboard: the list reached by Tab from the search field.
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool mousemove --sync $((x + search_field_x)) $((y + search_field_y)) click 1
    xdotool key --delay 100 Tab Return
    wait_for_lines "$record" 1 || { kill "$pid"; fail "Return after Tab into the list started no viewer"; }
    xdotool key --delay 200 Menu Down Return
    wait_for_lines "$record" 2 || { kill "$pid"; fail "the menu key's open item started no viewer"; }
    xdotool key ctrl+s
    dialog=$(other_window)
    [ -n "$dialog" ] || { kill "$pid"; fail "Ctrl+S after Tab into the list asked nothing"; }
    xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
    xdotool key Escape
    gone "$dialog" || { kill "$pid"; fail "the save dialog stayed after Escape"; }

    xdotool mousemove --sync $((x + open_button_x)) $((y + open_button_y)) click 1
    wait_for_lines "$record" 3 || { kill "$pid"; fail "the open button started no viewer"; }

    xdotool mousemove --sync $((x + second_title_x)) $((y + second_title_y)) \
        click --repeat 2 --delay 80 1
    wait_for_lines "$record" 4 || { kill "$pid"; fail "the double click started no viewer"; }

    # Empty list space below the entries: the entry that the last double click selected.
    xdotool mousemove --sync $((x + second_title_x)) $((y + empty_space_y)) \
        click --repeat 2 --delay 80 1
    wait_for_lines "$record" 5 || { kill "$pid"; fail "the double click on empty space started no viewer"; }

    xdotool mousemove --sync $((x + open_button_x)) $((y + third_open_button_y)) click 1
    box=$(other_window)
    [ -n "$box" ] || { kill "$pid"; fail "the missing paper showed no message"; }
    titles=$(xprop -id "$box" _NET_WM_NAME WM_NAME)
    [ "$titles" = "$(printf '%s\n%s' '_NET_WM_NAME(UTF8_STRING) = ' 'WM_NAME(STRING) = ')" ] ||
        { kill "$pid"; fail "the message box has a title: $titles"; }
    xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
    xdotool key Return
    sleep 1
    [ "$(wc -l <"$record")" -eq 5 ] || { kill "$pid"; fail "a viewer was started for the missing paper"; }

    "$close_window" "$window" || { kill "$pid"; fail "could not ask the window to close"; }
    wait "$pid"
    code=$?
    [ "$code" -eq 0 ] || fail "exit code $code after closing the window"
}

if [ "${1:-}" = --inside ]; then
    close_window=$2
    inside "$3" "$4"
    exit $?
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folder=$work/program
program_folder "$folder"
cat >"$work/articles.csv" <<'CSV'
id,title,aut,pages,exdata,filename
1,First paper,A. Author,12,false,p1
2,Second paper,B. Author,8,true,p 2 مقاله
3,Third paper,C. Author,4,true,gone
CSV
build_catalogue "$work/articles.csv" "$folder"
first="$folder/articles/poster/p1.pdf"
second="$folder/articles/oral/p 2 مقاله.pdf"
for paper in "$first" "$second"; do
    printf '%%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%%%EOF\n' >"$paper"
done

# The viewer: a desktop entry for application/pdf, the default in mimeapps.list.
record=$work/opened.txt
mkdir -p "$work/data/applications" "$work/config"
cat >"$work/viewer.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$record"
EOF
chmod +x "$work/viewer.sh"
cat >"$work/data/applications/paperdesk-test-viewer.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Recording viewer
Exec=$work/viewer.sh %f
MimeType=application/pdf;
EOF
cat >"$work/config/mimeapps.list" <<EOF
[Default Applications]
application/pdf=paperdesk-test-viewer.desktop
EOF

# No desktop session: xdg-open takes its generic way through the XDG configuration.
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_DATA_DIRS=/usr/share \
    XDG_CONFIG_DIRS=/etc/xdg \
    xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" --inside "$close_window" "$folder" "$record" || exit 1

expected=$(printf '%s\n%s\n%s\n%s\n%s' "$first" "$first" "$first" "$second" "$second")
[ "$(cat "$record")" = "$expected" ] || fail "the viewer was given: $(cat "$record")"
echo "PASS"
