#!/usr/bin/env bash
# scripts/windows-disc.sh writes a folder afresh, so it must refuse one that it did not write:
# an organiser's folder with files in it, a demo disc of its own with a file added, a disc of
# paperdesk-catalogue disc, and a file where the folder should be, are left exactly as they
# were and the script ends with status 2 before it builds anything.
#   check-demo-folder.sh SOURCE
source "$(dirname "$0")/common.sh"

script=$1/scripts/windows-disc.sh
mkdir -p "$scratch/programs" "$scratch/organiser/articles"
echo "the organiser's catalogue" >"$scratch/organiser/data.mdb"
echo "not a folder" >"$scratch/file"
mkdir -p "$scratch/demo" "$scratch/disc"
printf 'windows-disc.sh demo disc\nfile data.mdb\n' >"$scratch/demo/.paperdesk-demo"
echo "the demo's catalogue" >"$scratch/demo/data.mdb"
echo "added by the organiser" >"$scratch/demo/notes.txt"
printf 'paperdesk-catalogue disc\nfile data.mdb\n' >"$scratch/disc/.paperdesk-disc"
echo "a disc's catalogue" >"$scratch/disc/data.mdb"
snapshot() { (cd "$scratch" && find "$1" -printf '%y %s %p\n' | sort && find "$1" -type f -exec sha256sum {} +); }
for target in organiser demo disc file; do
    before=$(snapshot "$target")
    status=0
    "$script" --programs "$scratch/programs" "$scratch/$target" >"$scratch/out.txt" 2>&1 || status=$?
    after=$(snapshot "$target")
    [ "$status" -eq 2 ] || { cat "$scratch/out.txt" >&2; fail "$target: exit status $status, not 2"; }
    [ "$before" = "$after" ] || fail "$target was changed"
    grep -q 'not overwritten' "$scratch/out.txt" || fail "$target: no reason given"
done
echo "folders it did not write are refused and left alone"
