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
