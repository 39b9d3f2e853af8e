# Shared by the end-to-end scripts: sourced, not run.

# absent_tool MESSAGE: skips the test (exit 77) for want of a tool that ./test installs, or
# fails it where the run requires them all (PAPERDESK_REQUIRE_TOOLS=1, as CI sets).
absent_tool() {
    [ "${PAPERDESK_REQUIRE_TOOLS:-}" = 1 ] && fail "$1 (PAPERDESK_REQUIRE_TOOLS=1)"
    echo "SKIP: $1"
    exit 77
}

# require_tools TOOL... : absent_tool when a tool the test drives is missing.
require_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            absent_tool "$tool is not installed (Debian packages xvfb, xdotool, x11-utils, xdg-utils, file)"
        fi
    done
}

fail() {
    echo "FAIL: $*"
    exit 1
}

# start_probed FOLDER PROBE: starts FOLDER/paperdesk with the message box probe preloaded, its
# standard error in FOLDER/stderr; sets pid. The probe comes after a sanitizer's runtime, which
# asks to be first.
start_probed() {
    LD_PRELOAD="$2" ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" \
        "$1/paperdesk" 2>"$1/stderr" &
    pid=$!
}

# program_folder FOLDER: a program folder as a disc lays it out, without its catalogue: the
# browser ($paperdesk) and the empty paper folders articles/oral and articles/poster.
program_folder() {
    mkdir -p "$1/articles/oral" "$1/articles/poster" || fail "could not make $1"
    cp "$paperdesk" "$1/paperdesk" || fail "could not copy the browser into $1"
}

# build_catalogue CSV FOLDER: FOLDER/data.mdb built from the organiser's CSV by $catalogue_tool.
build_catalogue() {
    "$catalogue_tool" build "$1" -o "$2/data.mdb" >/dev/null || fail "could not build the catalogue"
}
