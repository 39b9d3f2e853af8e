#!/bin/sh
# The browser started on damaged catalogues, in a virtual X server: for each damage the
# "Application Error" box appears within 20 seconds and alone (no main window), its text names
# the error's kind, the catalogue file and the problem; after OK the program ends with exit
# code 1 within 10 seconds. The box's text is read by a probe preloaded into the program,
# which writes the text of every box it makes to standard error.
# Usage: DamagedCatalogues.sh PAPERDESK DAMAGED-CATALOGUES BOX-PROBE
set -u

paperdesk=$1
make_damaged=$2
probe=$3

. "$(dirname "$0")/common.sh"
require_tools xvfb-run xdotool

# The damage, and the part of the message that names it. The long authors text of the second
# paper lies in a chain of long-value pages; value-past-end touches only that row's value and
# gives that row's error.
cases='truncated-at-page|refers to page 13, beyond the end of the file (13 pages)
truncated-mid-page|beyond the end of the file (13 pages)
zero-length|cannot be read: not a Jet database
not-jet|cannot be read: not a Jet database
damaged-definition|damaged table definition on page 7: 32767 columns
damaged-row|damaged data page 10: row 1 lies outside the page
looping-chain|damaged long value: its chain of pages loops
usage-past-end|the usage map of the table definition on page 7 refers to page 1014, beyond the end of the file
value-past-end|damaged row 1 on page 10 of table articles: a long value chain refers to page 1014'

# Runs inside the X server: $1 the program folder, $2 the part of the message expected.
inside() {
    folder=$1
    expected=$2
    start_probed "$folder" "$probe"
    box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Application Error$' 2>/dev/null |
        head -n 1)
    [ -n "$box" ] || { kill "$pid"; fail "no start-up error box within 20 s"; }
    if [ -n "$(xdotool search --onlyvisible --name 'Velmora' 2>/dev/null)" ]; then
        kill "$pid"
        fail "the main window is mapped beside the error box"
    fi
    xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
    xdotool key Return
    waited=0
    while kill -0 "$pid" 2>/dev/null; do
        [ "$waited" -lt 100 ] || { kill "$pid"; fail "still running 10 s after OK"; }
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$pid"
    code=$?
    [ "$code" -eq 1 ] || fail "exit code $code after the start-up error"
    text=$(sed -n '/^message box: Application Error$/,/^end of message box$/p' "$folder/stderr")
    case $text in
    *"Exception EOleException in module paperdesk at "*) ;;
    *) fail "the box does not name the error's kind and module: $text" ;;
    esac
    case $text in
    *"The catalogue $folder/data.mdb "*"$expected"*) ;;
    *) fail "the box does not name the file and '$expected': $text" ;;
    esac
}

if [ "${1:-}" = --inside ]; then
    work=$2
    probe=$3
    echo "$cases" | while IFS='|' read -r name expected; do
        ( inside "$work/$name" "$expected" ) || { echo "in case $name"; exit 1; }
        echo "ok: $name"
    done
    exit $?
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
made=$("$make_damaged" "$work") || fail "could not write the damaged catalogues"
for name in $(echo "$cases" | cut -d'|' -f1); do
    echo "$made" | grep -qx "$name" || fail "no damaged catalogue $name"
    cp "$paperdesk" "$work/$name/paperdesk"
done
xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" --inside "$work" "$probe" || exit 1
echo "PASS"
