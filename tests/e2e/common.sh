# Shared by the end-to-end scripts: sourced, not run.

# require_tools TOOL... : skip the test (exit 77) when a tool it drives is missing.
require_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (Debian packages xvfb, xdotool, x11-utils, xdg-utils, file)"
            exit 77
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
