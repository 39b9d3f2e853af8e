# Sourced by the package tests: failing, skipping and a scratch folder, the installed tree.
set -euo pipefail

# shellcheck shell=bash
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck disable=SC2034 # for the scripts that source this
app_id=org.velmora.PaperDesk

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# CTest counts exit status 77 as skipped. The package tests skip only for want of a tool that
# ./test installs: where the run requires them all (PAPERDESK_REQUIRE_TOOLS=1, as CI sets),
# that fails.
skip() {
    [ "${PAPERDESK_REQUIRE_TOOLS:-}" = 1 ] && fail "$* (PAPERDESK_REQUIRE_TOOLS=1)"
    echo "SKIP: $*"
    exit 77
}

scratch=$(mktemp -d)
cleanup_scratch() { rm -rf "$scratch"; }
trap cleanup_scratch EXIT

# The files of an installed tree under PREFIX_DIR, one relative path a line, sorted.
list_tree() { # prefix_dir
    (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

# The files BUILD installs, into $scratch/expected.txt: the programs of a disc too when the
# build carries them (PAPERDESK_DISC_PROGRAMS).
expected_for() { # build
    {
        cat "$here/expected-files.txt"
        if grep -q '^PAPERDESK_DISC_PROGRAMS:PATH=.' "$1/CMakeCache.txt"; then
            cat "$here/expected-disc-files.txt"
        fi
    } | LC_ALL=C sort >"$scratch/expected.txt"
}

# Fails unless the listed files are exactly the expected ones (of expected_for).
expect_files() { # what, listing file
    if ! diff -u "$scratch/expected.txt" "$2" >"$scratch/files.diff"; then
        cat "$scratch/files.diff" >&2
        fail "$1 does not hold the expected files (- expected, + found)"
    fi
}

# Installs BUILD into a fresh folder under /usr, as the package does; echoes the folder.
install_tree() { # build
    local root=$scratch/root
    rm -rf "$root"
    DESTDIR=$root cmake --install "$1" --prefix /usr >"$scratch/install.log" 2>&1 ||
        { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
    echo "$root"
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() { # file, key
    awk -v key="$2" '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && index($0, key "=") == 1 {
            print substr($0, length(key) + 2); exit
        }' "$1"
}
