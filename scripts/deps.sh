# Sourced by ./test and ./run: installs the Debian packages a task needs, saying what it installs.
# Usage: paperdesk_install PACKAGE...

paperdesk_install() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing with apt-get: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    # Another install running at the same time holds the dpkg lock: wait for it, not fail.
    local lock=(-o DPkg::Lock::Timeout=600)
    "${sudo[@]}" apt-get "${lock[@]}" update -qq
    "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# The per-machine cache of what is built once from Debian's sources (Qt for Windows): PAPERDESK_QT_CACHE, default /var/cache/paperdesk as root, else ~/.cache/paperdesk.
paperdesk_cache_folder() {
    if [ -n "${PAPERDESK_QT_CACHE:-}" ]; then
        echo "$PAPERDESK_QT_CACHE"
    elif [ "$(id -u)" -eq 0 ]; then
        echo /var/cache/paperdesk
    else
        echo "${XDG_CACHE_HOME:-$HOME/.cache}/paperdesk"
    fi
}

# paperdesk_end_if_cached WHAT PREFIX: when PREFIX holds a finished build (its .complete), says
# so on stderr, prints PREFIX and ends the script.
paperdesk_end_if_cached() {
    if [ -f "$2/.complete" ]; then
        echo "$1: $2 (cached)" >&2
        echo "$2"
        exit 0
    fi
}

# paperdesk_hold_lock NAME: holds an exclusive lock on the cache file NAME.lock until the
# calling script ends, so that two builds of the same thing on this machine cannot collide.
paperdesk_hold_lock() {
    local cache
    cache=$(paperdesk_cache_folder)
    mkdir -p "$cache"
    exec 8>"$cache/$1.lock"
    if ! flock -n 8; then
        echo "Waiting for another build holding $cache/$1.lock" >&2
        flock 8
    fi
}

# paperdesk_qt_source VERSION: the source of Debian's qt6-base VERSION, fetched and unpacked
# once into the cache and shared by the Qt builds for Windows and for Linux; prints its folder.
paperdesk_qt_source() {
    local cache dir
    cache=$(paperdesk_cache_folder)
    dir=$cache/source-qt6-base-$1
    # Called in $(...), where a failing command does not end the script: each step is checked.
    (
        paperdesk_hold_lock "source-qt6-base-$1"
        [ -f "$dir/.complete" ] && exit 0
        paperdesk_ensure_deb_src || exit 1
        rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
        echo "Fetching the source of qt6-base $1" >&2
        apt-get source -qq --download-only "qt6-base=$1" >&2 &&
            dpkg-source --no-check -x qt6-base_*.dsc qtbase >/dev/null || exit 1
        rm -f ./*.tar.* ./*.dsc
        touch .complete
    ) || return 1
    echo "$dir/qtbase"
}

# paperdesk_host_qt: sets host_version, the Debian version of the installed host Qt
# (qt6-base-dev), whose source the Qt builds are made from, and qt_version, Qt's own version.
paperdesk_host_qt() {
    host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    qt_version=${host_version%%+*}
    qt_version=${qt_version%%-*}
}

# paperdesk_build_qtbase SOURCE BUILD PREFIX TOOLCHAIN JOBS OPTION...: configures qtbase into
# BUILD (its logs beside it), builds it and installs it into PREFIX; on failure shows the log.
paperdesk_build_qtbase() {
    local source=$1 build=$2 prefix=$3 toolchain=$4 jobs=$5
    shift 5
    echo "Configuring qtbase" >&2
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$build-configure.log" 2>&1 ||
        { tail -40 "$build-configure.log" >&2; return 1; }
    echo "Building qtbase ($jobs jobs)" >&2
    cmake --build "$build" -j "$jobs" >"$build.log" 2>&1 ||
        { grep -B2 -A10 'error' "$build.log" | head -60 >&2; return 1; }
    cmake --install "$build" >/dev/null
}

# paperdesk_finish_qt PREFIX KEY PATTERN: marks the build in PREFIX finished and removes the
# builds of other versions or options (folders beside it named like PATTERN): they are not
# used again.
paperdesk_finish_qt() {
    echo "$2" >"$1/.complete"
    find "$(dirname "$1")" -mindepth 1 -maxdepth 1 -name "$3" ! -path "$1" -exec rm -rf {} +
}

# apt-get source needs deb-src lines of the archive the machine installs from: added, when the
# machine has none, for each deb entry it has.
paperdesk_ensure_deb_src() {
    if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
        return 0
    fi
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    local list=/etc/apt/sources.list.d/paperdesk-deb-src.sources
    echo "Adding deb-src entries for the machine's own archive: $list" >&2
    {
        local file
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] || continue
            # Each deb822 stanza of type deb, as deb-src.
            awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /(^|\n)Types:[^\n]*deb([ \n]|$)/ {
                     gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file"
        done
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb \(.*\)$/Types: deb-src\nURIs-line: \1\n/p' /etc/apt/sources.list |
                awk '/^URIs-line:/ { n = split($0, a, " "); printf "URIs: %s\nSuites: %s\nComponents:", a[2], a[3];
                                      for (i = 4; i <= n; i++) printf " %s", a[i]; printf "\n"; next } { print }'
        fi
    } | "${sudo[@]}" tee "$list" >/dev/null
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# npm comes with some builds of nodejs and as its own package with Debian's.
paperdesk_install_npm() {
    command -v npm >/dev/null 2>&1 || paperdesk_install npm
}

# What building and running the program needs; Qt's translations give its own texts (the
# boxes' buttons, the save dialog) in the user's language. zlib compresses the texts that the
# index of the papers' text keeps.
PAPERDESK_BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config python3 unicode-data nlohmann-json3-dev
    zlib1g-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev libvulkan-dev
    fonts-noto-ui-core fonts-noto-core libxcb1-dev qt6-translations-l10n
)
# paperdesk-catalogue takes the papers' text with poppler-cpp (not in the Windows build).
PAPERDESK_BUILD_PACKAGES+=(libpoppler-cpp-dev)
# It reads the organiser's XLSX and ODS lists with QuaZip (not in the Windows build either).
PAPERDESK_BUILD_PACKAGES+=(libquazip1-qt6-dev)
# What the tests add: test frameworks, the format oracles, an X server for end-to-end tests,
# clang for the fuzzer, clang-format for the layout of the code, the validators of the desktop
# files, FUSE for a file with a bad sector, a session bus and AT-SPI for the window as a screen
# reader reads it; the benchmarks' peers (mdb-export, pdftotext).
PAPERDESK_TEST_PACKAGES=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-14-dev clang-format
    mdbtools nodejs xvfb xauth xdotool x11-utils libx11-dev twm xdg-utils file imagemagick
    desktop-file-utils appstream dpkg-dev libfuse3-dev fuse3
    dbus at-spi2-core python3-pyatspi poppler-utils
)
# The papers' text is tested on PDFs that the programs papers come from write at test time:
# LibreOffice Writer headless, XeLaTeX with xepersian (in TeX Live's Arabic-script collection)
# and its faces.
PAPERDESK_TEST_PACKAGES+=(libreoffice-writer texlive-xetex texlive-lang-arabic fonts-dejavu-core)
# paperdesk-catalogue disc writes its image with xorriso, whose osirrox the tests read it back
# with.
PAPERDESK_TEST_PACKAGES+=(xorriso)
# What the Windows build and its tests under Wine add: the cross compiler, Wine, the sources Qt
# for Windows is built from (apt-get source needs dpkg-dev), zlib for Windows, GoogleTest's sources, and
# the virtual X server, xdotool and xclip for the end-to-end run, xorriso for the disc image.
PAPERDESK_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 wine dpkg-dev perl
    build-essential libz-mingw-w64-dev
    googletest nlohmann-json3-dev unicode-data cmake ninja-build python3
    xvfb xauth xdotool xclip x11-utils imagemagick qt6-translations-l10n xorriso
)

# What the portable Linux program's static Qt and its tests add: the X client libraries it is
# built against (the small xcb-util ones are linked in, the rest are on every X11 desktop),
# D-Bus and the AT-SPI headers for the screen reader bridge and ibus, and debootstrap for the minimal roots it is tried in.
PAPERDESK_PORTABLE_PACKAGES=(
    build-essential cmake ninja-build dpkg-dev perl libfontconfig-dev libfreetype-dev
    libx11-dev libx11-xcb-dev libxcb1-dev libxcb-icccm4-dev libxcb-image0-dev
    libxcb-keysyms1-dev libxcb-render-util0-dev libxcb-util-dev libxcb-xkb-dev
    libxcb-xinput-dev libxcb-randr0-dev libxcb-shape0-dev libxcb-shm0-dev libxcb-sync-dev
    libxcb-xfixes0-dev libxcb-render0-dev libxkbcommon-dev libxkbcommon-x11-dev libdbus-1-dev
    libatspi2.0-dev
    debootstrap xvfb xauth xdotool xclip x11-utils imagemagick
    # lld links the portable program in start-up order (cmake/PortableLinux.cmake).
    lld
)

# paperdesk_stage_json DIR: nlohmann-json is header-only and its CMake package relocatable: it is
# staged in DIR, so that a cross build finds it without searching the build machine's
# /usr/include.
paperdesk_stage_json() {
    if [ ! -f "$1/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ]; then
        mkdir -p "$1/include" "$1/share/cmake"
        cp -r /usr/include/nlohmann "$1/include/"
        cp -r /usr/share/cmake/nlohmann_json "$1/share/cmake/"
    fi
}
