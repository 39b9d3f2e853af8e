#!/usr/bin/env bash
# cmake --install into a scratch folder: exactly the expected files, an installed tree that
# does not lean on the build folder, and desktop files that agree with each other.
#   check-install.sh BUILD
source "$(dirname "$0")/common.sh"

build=$(cd "$1" && pwd)
expected_for "$build"
root=$(install_tree "$build")
usr=$root/usr

list_tree "$usr" >"$scratch/installed.txt"
expect_files "the installed tree" "$scratch/installed.txt"

# The executables are installed executable and find nothing through the build folder.
for program in paperdesk paperdesk-catalogue; do
    [ -x "$usr/bin/$program" ] || fail "bin/$program is not executable"
    if command -v readelf >/dev/null &&
        readelf -d "$usr/bin/$program" | grep -E 'R(UN)?PATH' | grep -F "$build" >/dev/null; then
        fail "bin/$program keeps a run path into the build folder"
    fi
done
"$usr/bin/paperdesk-catalogue" --help >"$scratch/help.txt" || fail "paperdesk-catalogue --help fails"
head -1 "$scratch/help.txt" | grep -q '^usage: paperdesk-catalogue COMMAND' ||
    fail "the installed paperdesk-catalogue does not describe itself"

# The menu starts the installed program, by the icon the theme folders hold.
desktop=$usr/share/applications/$app_id.desktop
exec_line=$(desktop_value "$desktop" Exec)
[ "$exec_line" = paperdesk ] || fail "Exec is '$exec_line', not paperdesk"
icon=$(desktop_value "$desktop" Icon)
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon '$icon'"
[ -n "$(desktop_value "$desktop" 'Name[fa]')" ] || fail "the desktop entry has no Persian name"
categories=";$(desktop_value "$desktop" Categories)"
for category in Office Viewer; do
    [[ $categories == *";$category;"* ]] || fail "the desktop entry is not in the category $category"
done
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"
grep -qF "<icon type=\"stock\">$icon</icon>" "$metainfo" || fail "the metainfo's icon is not $icon"
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -qF "<release version=\"$project_version\"" "$metainfo" ||
    fail "the metainfo has no release $project_version"

# Each fixed-size icon is a PNG of its folder's size (width and height from the IHDR chunk).
for png in "$usr"/share/icons/hicolor/*x*/apps/"$icon".png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    # shellcheck disable=SC2207 # od prints numbers only
    header=($(od -An -v -tu1 -N24 "$png"))
    [ "${header[1]} ${header[2]} ${header[3]}" = "80 78 71" ] || fail "$png is not a PNG"
    width=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
    height=$(((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]))
    [ "${width}x${height}" = "$size" ] || fail "$png is ${width}x${height}, not $size"
done

# The manual page formats without a warning and names every command and option of --help.
man_page=$usr/share/man/man1/paperdesk-catalogue.1.gz
if command -v groff >/dev/null; then
    warnings=$(zcat "$man_page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "the manual page formats with warnings: $warnings"
fi
zcat "$man_page" | sed 's/\\-/-/g' >"$scratch/man.txt"
commands=$(sed -n '/^commands:/,/^$/p' "$scratch/help.txt" | awk 'NF > 1 && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || fail "no commands found in paperdesk-catalogue --help"
for command in $commands; do
    grep -qE "^\.BI? \"?$command\b" "$scratch/man.txt" ||
        fail "the manual page does not describe the command $command"
    "$usr/bin/paperdesk-catalogue" "$command" --help >"$scratch/command-help.txt" ||
        fail "paperdesk-catalogue $command --help fails"
    for option in $(grep -oE '(^|[ [])--?[a-z]+' "$scratch/command-help.txt" | tr -d ' [' | sort -u); do
        grep -qF -- "$option" "$scratch/man.txt" ||
            fail "the manual page does not name $option of $command"
    done
done

if command -v appstreamcli >/dev/null; then
    appstreamcli validate-tree --no-net "$root" >"$scratch/tree.txt" 2>&1 ||
        { cat "$scratch/tree.txt" >&2; fail "appstreamcli rejects the installed tree"; }
fi
echo "installed tree checked: $(wc -l <"$scratch/installed.txt") files"
