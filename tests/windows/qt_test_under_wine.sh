#!/bin/sh
# Runs a Qt Test executable under Wine on the offscreen platform and prints its report.
# Usage: qt_test_under_wine.sh offscreen|own WINE TEST.EXE [ARGS...]
# (own: the test chooses its platform itself.)
platform=$1
wine=$2
test=$3
shift 3
[ "$platform" = own ] || set -- -platform offscreen "$@"
report=$(mktemp)
trap 'rm -f "$report"' EXIT
# Wine names the build machine's / as Z:.
windows_report="Z:$(printf '%s' "$report" | sed 's|/|\\|g')"
"$wine" "$test" -o "$windows_report,txt" "$@" </dev/null
code=$?
cat "$report"
exit $code
