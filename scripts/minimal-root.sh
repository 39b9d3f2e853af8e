#!/usr/bin/env bash
# A minimal Debian root folder without Qt, in which the portable Linux program is tried:
#   scripts/minimal-root.sh RELEASE        prints the root's folder (the last line of its output)
# debootstrap --variant=minbase of RELEASE (bookworm, bullseye) with only the X client libraries
# that every X11 desktop has, made once per machine in the cache (paperdesk_cache_folder), in a
# folder named by the release and a hash of the package list; a lock keeps two runs apart.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

release=$1
paperdesk_install debootstrap
# What the program loads from the system (its NEEDED entries), and nothing of Qt.
packages=libc6,libx11-6,libx11-xcb1,libxcb1,libxcb-randr0,libxcb-render0,libxcb-shape0,libxcb-shm0
packages+=,libxcb-sync1,libxcb-xfixes0,libxcb-xkb1,libxkbcommon0,libxkbcommon-x11-0,libfontconfig1
packages+=,libfreetype6,libdbus-1-3
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
mirror=${mirror:-http://deb.debian.org/debian}
key=$(echo "1 $release $packages $mirror" | sha256sum | cut -c1-12)
cache=$(paperdesk_cache_folder)
root=$cache/rootfs-$release-$key

paperdesk_end_if_cached "Minimal $release root" "$root"
paperdesk_hold_lock "rootfs-$release"
paperdesk_end_if_cached "Minimal $release root" "$root"
[ "$(id -u)" -eq 0 ] || { echo "debootstrap needs root" >&2; exit 77; }

echo "== A minimal $release root without Qt, once into $root" >&2
rm -rf "$root"
debootstrap --variant=minbase --include="$packages" "$release" "$root" "$mirror" \
    >"$cache/rootfs-$release.log" 2>&1 || { tail -20 "$cache/rootfs-$release.log" >&2; exit 1; }
if [ -n "$(find "$root" -name 'libQt*' -print -quit)" ]; then
    echo "the minimal root holds Qt" >&2
    exit 1
fi
echo "$key" >"$root/.complete"
find "$cache" -mindepth 1 -maxdepth 1 -name "rootfs-$release-*" ! -path "$root" -exec rm -rf {} +
echo "$root"
