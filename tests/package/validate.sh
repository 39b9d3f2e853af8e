#!/usr/bin/env bash
# Runs the freedesktop validator of a desktop entry or an AppStream metainfo file; skips when
# the validator is not installed. Hints and pedantic notes pass; warnings and errors fail.
#   validate.sh desktop FILE | validate.sh metainfo FILE
source "$(dirname "$0")/common.sh"

kind=$1
file=$2
[ -f "$file" ] || fail "$file does not exist"
case "$kind" in
desktop)
    command -v desktop-file-validate >/dev/null || skip "desktop-file-validate is not installed"
    status=0
    desktop-file-validate "$file" >"$scratch/out" 2>&1 || status=$?
    cat "$scratch/out"
    [ "$status" -eq 0 ] || fail "desktop-file-validate rejects $file"
    if grep -E ': (error|warning): ' "$scratch/out" >/dev/null; then
        fail "desktop-file-validate warns about $file"
    fi
    ;;
metainfo)
    command -v appstreamcli >/dev/null || skip "appstreamcli is not installed"
    # --no-net: the check must not depend on the network; --explain says why on failure.
    appstreamcli validate --no-net --explain "$file" || fail "appstreamcli rejects $file"
    ;;
*)
    fail "unknown kind '$kind'"
    ;;
esac
