#!/bin/sh
# The browser writes nothing but the copy the user asks for: a program folder is started from
# (as its working folder too), searched, a paper opened and a copy of another saved elsewhere,
# the window closed; then the folder holds the same names, sizes, modes, times and bytes as
# before, with no new file (no lock file, no settings, no cache). Once with a writable folder,
# once with a read-only one (as an unprivileged user when run as root, since root writes
# anywhere). The paper is "opened" by an xdg-open of the test's own that notes what it got.
# The home folder given to the program is checked to stay empty as well. The folder has an index
# of the papers' text, and one search goes through it.
# Usage: NothingWritten.sh PAPERDESK PAPERDESK-CATALOGUE X11-CLOSE-WINDOW PAPERDESK-MAKE-PDF
set -u

paperdesk=$1
catalogue_tool=$2
close_window=$3
make_pdf=$4

. "$(dirname "$0")/common.sh"
require_tools xvfb-run xdotool dbus-daemon

# Everything about a folder that a write could change: per entry its type, size, mode and
# modification time (a folder's time changes when a file is made in it, even if removed
# again), then the bytes of every file.
snapshot() {
    (cd "$1" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}

# Waits up to $2 tenths of a second for the file $1.
wait_for_file() {
    n=0
    while [ ! -s "$1" ]; do
        [ "$n" -lt "$2" ] || return 1
        sleep 0.1
        n=$((n + 1))
    done
}

# Runs inside the X server: $1 the work folder, $2 the case; the program runs as $3 ("" for
# the current user).
inside() {
    work=$1
    case=$2
    as=$3
    program=$work/program
    cd "$program" || fail "no program folder"
    # A session bus of its own, as a desktop has, started as the program's user: without one,
    # libdbus (where dbus-x11 is installed) launches a bus that writes ~/.dbus/session-bus/.
    # shellcheck disable=SC2086
    bus=$(env HOME="$work/home" $as dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
        fail "could not start a session bus"
    bus_pid=$(printf '%s\n' "$bus" | sed -n 2p)
    trap 'kill "$bus_pid" 2>/dev/null' EXIT
    # shellcheck disable=SC2086
    env HOME="$work/home" PATH="$work/bin:$PATH" \
        DBUS_SESSION_BUS_ADDRESS="$(printf '%s\n' "$bus" | sed -n 1p)" $as "$program/paperdesk" &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Velmora\|' 2>/dev/null |
        head -n 1)
    [ -n "$window" ] || { kill "$pid"; fail "no main window appeared"; }
    sleep 1
    # Search: the field lies at (677, 68), 273 x 24. First a text of the characters a query
    # language would treat specially, then one that lists both papers again.
    xdotool mousemove --window "$window" 813 80 click 1
    xdotool type --delay 20 "50%_[x]\\'\";--"
    xdotool key Return
    sleep 0.5
    # Then in the papers' text too (its box at (443, 60), 96 x 40), and back to the titles alone.
    search_with_paper_text_toggled() {
        xdotool mousemove --window "$window" 490 80 click 1
        xdotool mousemove --window "$window" 813 80 click 1
        xdotool key ctrl+a
        xdotool type --delay 20 "$1"
        xdotool key Return
        sleep 0.5
    }
    search_with_paper_text_toggled 'second body'
    search_with_paper_text_toggled 'paper'
    sleep 0.5
    # Open the first paper by a double click on its entry's texts (the list starts at y 100).
    xdotool mousemove --window "$window" 500 127 click --repeat 2 --delay 80 1
    wait_for_file "$work/opened" 100 || { kill "$pid"; fail "the paper was not handed to xdg-open"; }
    [ "$(cat "$work/opened")" = "file://$program/articles/oral/p1.pdf" ] ||
        { kill "$pid"; fail "xdg-open was given $(cat "$work/opened")"; }
    # Save a copy of the second paper: its entry's save button, then a full path typed.
    xdotool mousemove --window "$window" 29 179 click 1
    dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Save' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] || { kill "$pid"; fail "no save dialog appeared"; }
    sleep 1
    xdotool key ctrl+a
    xdotool type --delay 20 "$work/copies/copy.pdf"
    xdotool key Return
    wait_for_file "$work/copies/copy.pdf" 100 || { kill "$pid"; fail "no copy was saved"; }
    sleep 0.5
    cmp -s "$work/copies/copy.pdf" "$program/articles/poster/p2.pdf" ||
        { kill "$pid"; fail "the copy differs from the paper"; }
    "$close_window" "$window" || { kill "$pid"; fail "could not ask the window to close"; }
    wait "$pid"
    code=$?
    [ "$code" -eq 0 ] || fail "exit code $code after closing the window"
    echo "ok: $case ran"
}

if [ "${1:-}" = --inside ]; then
    close_window=$2
    inside "$3" "$4" "${5:-}"
    exit $?
fi

for case in writable read-only; do
    work=$(mktemp -d)
    trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
    chmod 755 "$work"
    program=$work/program
    mkdir -p "$work/home" "$work/copies" "$work/bin"
    program_folder "$program"
    printf 'The first body\n' >"$work/p1.txt"
    printf 'The second body\n' >"$work/p2.txt"
    QT_QPA_PLATFORM=offscreen "$make_pdf" "$work/p1.txt" "$program/articles/oral/p1.pdf" \
        "$work/p2.txt" "$program/articles/poster/p2.pdf" >/dev/null 2>&1 ||
        fail "could not make the papers"
    cat >"$work/articles.csv" <<'CSV'
id,title,aut,pages,exdata,filename
1,First paper,A. Author,12,true,p1
2,Second paper,B. Author,8,false,p2
CSV
    build_catalogue "$work/articles.csv" "$program"
    "$catalogue_tool" index "$program" >/dev/null || fail "could not index the papers"
    [ -f "$program/data-text.idx" ] || fail "no text index"
    cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s' "\$1" >"$work/opened.part" && mv "$work/opened.part" "$work/opened"
SCRIPT
    chmod 755 "$work/bin/xdg-open"
    as=""
    if [ "$case" = read-only ]; then
        chmod -R a-w "$program"
        if [ "$(id -u)" -eq 0 ]; then
            command -v setpriv >/dev/null 2>&1 ||
                { echo "SKIP: root without setpriv (util-linux) cannot test a read-only folder"; exit 77; }
            chown nobody "$work" "$work/home" "$work/copies"
            as="setpriv --reuid=nobody --regid=nogroup --clear-groups"
            # The sanitizer's suppressions may lie in a checkout that user cannot read.
            case "${LSAN_OPTIONS:-}" in
            *suppressions=*)
                supp=${LSAN_OPTIONS#*suppressions=}
                supp=${supp%%:*}
                cp "$supp" "$work/lsan.supp" && chmod a+r "$work/lsan.supp"
                LSAN_OPTIONS=$(printf '%s' "$LSAN_OPTIONS" |
                    sed "s|suppressions=$supp|suppressions=$work/lsan.supp|")
                export LSAN_OPTIONS
                ;;
            esac
        fi
    fi
    before=$(snapshot "$program")
    # -ac: the unprivileged user of the read-only case may connect too.
    xvfb-run -a -s "-ac -screen 0 1280x1024x24" sh "$0" --inside "$close_window" "$work" "$case" "$as" ||
        exit 1
    after=$(snapshot "$program")
    if [ "$before" != "$after" ]; then
        echo "$before" >"$work/before"
        echo "$after" >"$work/after"
        diff "$work/before" "$work/after"
        fail "$case: the program folder changed"
    fi
    if [ -n "$(ls -A "$work/home")" ]; then
        (cd "$work/home" && find . | sed 's/^/  /')
        fail "$case: files were written into the home folder"
    fi
    echo "ok: $case left the program folder as it was"
    chmod -R u+w "$work"
    rm -rf "$work"
    trap - EXIT
done
echo "PASS"
