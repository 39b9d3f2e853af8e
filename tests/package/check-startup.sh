#!/usr/bin/env bash
# The installed browser started as the menu starts it, by its desktop entry's Exec line, with
# a working folder that holds a good catalogue: the installed executable has no data.mdb
# beside it, so it shows the start-up error box instead of a window and ends with status 1
# once the box is answered. Runs in its own X server; skips without Xvfb or xdotool.
#   check-startup.sh BUILD
source "$(dirname "$0")/common.sh"

if [ "${PAPERDESK_IN_X:-}" != 1 ]; then
    command -v xvfb-run >/dev/null || skip "xvfb-run is not installed"
    command -v xdotool >/dev/null || skip "xdotool is not installed"
    build=$(cd "$1" && pwd)
    root=$(install_tree "$build")
    # A catalogue that must not be read: the menu's working folder is not the program folder.
    home=$scratch/home
    mkdir -p "$home/articles/oral"
    printf 'id,title,aut,pages,exdata,filename\n1,Wrong catalogue,Nobody,1,yes,p1\n' >"$scratch/rows.csv"
    "$root/usr/bin/paperdesk-catalogue" build "$scratch/rows.csv" -o "$home/data.mdb" >/dev/null
    PAPERDESK_IN_X=1 INSTALLED_ROOT=$root MENU_HOME=$home \
        xvfb-run -a -s "-screen 0 1280x800x24" "$here/check-startup.sh"
    exit
fi

# In the X server.
exec_line=$(desktop_value "$INSTALLED_ROOT/usr/share/applications/$app_id.desktop" Exec)
cd "$MENU_HOME"
PATH=$INSTALLED_ROOT/usr/bin:$PATH HOME=$MENU_HOME XDG_RUNTIME_DIR=$scratch \
    $exec_line >"$scratch/app.log" 2>&1 &
app=$!

box=
for _ in $(seq 100); do
    box=$(xdotool search --name '^Application Error$' 2>/dev/null | head -1) || true
    [ -n "$box" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$box" ]; then
    kill "$app" 2>/dev/null || true
    cat "$scratch/app.log" >&2
    fail "no start-up error box appeared"
fi
if xdotool search --onlyvisible --name 'Velmora' >/dev/null 2>&1; then
    kill "$app" 2>/dev/null || true
    fail "the main window is shown although the catalogue is missing"
fi
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
    kill "$app"
    fail "the program goes on after the start-up error box is answered"
fi
status=0
wait "$app" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status after the start-up error, not 1"
echo "start-up error box shown, exit status 1"
