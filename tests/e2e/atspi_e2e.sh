#!/bin/sh
# The window as a screen reader sees it: the browser runs in a virtual X server with a private
# session bus and the accessibility bus, and atspi_tree.py walks its tree through AT-SPI.
# Usage: atspi_e2e.sh PAPERDESK PAPERDESK-CATALOGUE PAPERDESK-MAKE-PDF
set -u

paperdesk=$1
catalogue_tool=${2:-}
make_pdf=${3:-}
here=$(dirname "$0")
launcher=/usr/libexec/at-spi-bus-launcher
# pyatspi is Debian's: its own interpreter, whatever another python3 comes first on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

. "$here/common.sh"

# Runs on the private session bus: $1 is the program folder.
on_bus() {
    "$launcher" --launch-immediately &
    bus=$!
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1/paperdesk" &
    pid=$!
    timeout 90 "$python" "$here/atspi_tree.py" "$pid"
    code=$?
    kill "$pid" "$bus" 2>/dev/null
    wait "$pid" 2>/dev/null
    return $code
}

case "${1:-}" in
--inside)
    exec dbus-run-session -- sh "$0" --on-bus "$2"
    ;;
--on-bus)
    on_bus "$2"
    exit $?
    ;;
esac

require_tools xvfb-run dbus-run-session xdotool "$python"
if [ ! -x "$launcher" ] || ! "$python" -c 'import pyatspi' 2>/dev/null; then
    absent_tool "AT-SPI is not installed (Debian packages at-spi2-core, python3-pyatspi)"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$work/program
program_folder "$folder"
cat >"$work/articles.csv" <<'CSV'
id,title,aut,pages,exdata,filename
1,First paper,A. Author,12,false,p1
2,Second paper,B. Author,8,true,gone
3,Third paper,C. Author,4,true,p3
CSV
build_catalogue "$work/articles.csv" "$folder"
# The papers' text, for the paper text box; the second paper stays missing.
printf 'A first paper about nothing much.\n' >"$work/p1.txt"
printf 'The corpus of Velmora holds quokka sightings.\n' >"$work/p3.txt"
QT_QPA_PLATFORM=offscreen "$make_pdf" "$work/p1.txt" "$folder/articles/poster/p1.pdf" \
    "$work/p3.txt" "$folder/articles/oral/p3.pdf" 2>/dev/null || fail "could not write the papers"
"$catalogue_tool" index "$folder" >/dev/null 2>&1
[ -f "$folder/data-text.idx" ] || fail "could not index the papers"

xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" --inside "$folder" || exit 1
echo "PASS"
