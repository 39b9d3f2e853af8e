#!/bin/sh
# paperdesk-catalogue disc from a list and generated PDFs to a disc folder and its image:
#  - the folder holds the papers in their places, the catalogue, the index, the programs (the
#    Linux one executable), autorun.inf and the attendees' README.txt (UTF-8 with a BOM);
#  - the image read back: its label, its Rock Ridge names and modes (paperdesk executable),
#    its Joliet names (the Persian one whole); the tree extracted from it passes check, and so
#    does a cp -r of the folder;
#  - folders and images it did not write are refused, each with one line, and left as they
#    were; a list with a problem writes nothing, not even beside the folder.
# The programs are stand-ins: the real ones are tried from an image by scripts/test-windows.sh.
# Usage: disc_e2e.sh PAPERDESK-CATALOGUE PAPERDESK-MAKE-PDF
set -u

# Persian names pass through Qt and the tools as UTF-8.
export LC_ALL=C.UTF-8
catalogue_tool=$1
make_pdf=$2

. "$(dirname "$0")/common.sh"
require_tools xorriso osirrox

work=$(mktemp -d)
# The tree extracted from the image is read-only, as a disc is.
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
# What the tool prints goes beside the folder it works in, which the refusals snapshot.
logs=$work/logs
mkdir -p "$logs" "$work/site"
cd "$work/site" || fail "no work folder"

# Everything about a folder that a write could change.
snapshot() {
    (cd "$1" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}

persian='مقاله‌ای با نامی بلند برای دیدن نام‌های بلند جولیت در ویندوز'
mkdir -p pdfs/session programs
printf 'Wind loads on domes\n' >one.txt
printf 'بارهای باد بر گنبدها\n' >two.txt
printf 'Masonry vaults revisited\n' >three.txt
QT_QPA_PLATFORM=offscreen "$make_pdf" one.txt pdfs/p001.pdf two.txt "pdfs/session/$persian.pdf" \
    three.txt pdfs/p003.pdf >/dev/null 2>&1 || fail "the PDFs could not be made"
chmod 600 pdfs/p001.pdf
cat >list.csv <<CSV
id,title,aut,pages,exdata,filename
1,Wind loads on domes,A. Rahimi,8,yes,p001
2,بارهای باد بر گنبدها,مریم رحیمی,6,no,$persian
3,Masonry vaults revisited,C. Karimi,4,yes,p003
CSV
printf '#!/bin/sh\necho paperdesk\n' >programs/paperdesk
chmod 644 programs/paperdesk
printf 'MZ stand-in\n' >programs/paperdesk.exe
printf 'notices\n' >programs/NOTICES.txt

# The image is named with a leading '-': a name, never an option of xorriso.
status=0
"$catalogue_tool" disc list.csv pdfs -o Velmora --iso ./-velmora.iso --label 'VELMORA 2027' \
    --programs programs --jobs 2 >"$logs/out.txt" 2>"$logs/err.txt" || status=$?
[ "$status" -eq 0 ] || { cat "$logs/out.txt" "$logs/err.txt"; fail "disc: exit status $status"; }
# The estimate of a first search from slow media, as check gives it, then the summary.
[ "$(wc -l <"$logs/out.txt")" -eq 2 ] &&
    head -1 "$logs/out.txt" | grep -q "^the first search of the papers' text takes about" ||
    { cat "$logs/out.txt"; fail "disc printed more than the first search's estimate and its summary"; }
grep -q '^disc .*/Velmora: 3 papers (2 oral, 1 poster), check: 3 rows checked, 0 problems; image .*/-velmora.iso: .* MB, fits a CD' "$logs/out.txt" ||
    fail "summary: $(cat "$logs/out.txt")"
grep -q 'papers copied' "$logs/err.txt" || fail "no progress lines on a standard error that is no terminal"
echo "ok: a disc and its image in one run, with one summary line"
# On a terminal, one line redrawn in place, cleared before the summary.
if command -v script >/dev/null 2>&1; then
    script -qec "'$catalogue_tool' disc list.csv pdfs -o tty --programs programs" /dev/null \
        >"$logs/tty.txt" 2>&1 || { cat "$logs/tty.txt"; fail "disc on a terminal failed"; }
    grep -q "$(printf '\r\033\\[K')3 papers copied, [0-9] of 3 papers indexed" "$logs/tty.txt" ||
        fail "no progress line on a terminal: $(cat -A "$logs/tty.txt")"
    grep -q "$(printf '\033\\[K')the first search of the papers' text" "$logs/tty.txt" &&
        grep -q "^disc .*/tty: 3 papers" "$logs/tty.txt" ||
        fail "the progress line is not cleared before the estimate and the summary"
    rm -rf tty
    echo "ok: one progress line on a terminal, cleared before what check and disc say"
fi

for file in data.mdb data-text.idx NOTICES.txt paperdesk.exe articles/oral/p001.pdf \
    articles/oral/p003.pdf "articles/poster/$persian.pdf"; do
    [ -f "Velmora/$file" ] || fail "the disc lacks $file"
done
[ -x Velmora/paperdesk ] || fail "paperdesk is not executable on the disc"
[ "$(stat -c %a Velmora/articles/oral/p001.pdf)" = 644 ] || fail "a paper is not readable by all"
printf '[autorun]\r\nopen=paperdesk.exe\r\nicon=paperdesk.exe,0\r\nlabel=VELMORA 2027\r\n' >"$logs/autorun.expected"
cmp -s "$logs/autorun.expected" Velmora/autorun.inf || fail "autorun.inf: $(cat -A Velmora/autorun.inf)"
[ "$(head -c 3 Velmora/README.txt | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
    fail "README.txt does not start with a UTF-8 byte order mark"
for phrase in 'paperdesk.exe' './paperdesk' 'chmod +x paperdesk' 'ویندوز' 'لینوکس'; do
    grep -qF -- "$phrase" Velmora/README.txt || fail "README.txt does not say '$phrase'"
done
echo "ok: the folder holds the papers, the programs, autorun.inf and README.txt"

# The image as Linux reads it (Rock Ridge) and as Windows does (Joliet).
xorriso -indev ./-velmora.iso -pvd_info 2>/dev/null | grep -q "^Volume Id *: VELMORA 2027$" ||
    fail "the image's label is not VELMORA 2027"
xorriso -indev ./-velmora.iso -find / -exec lsdl -- 2>/dev/null >"$logs/rockridge.txt"
grep -q "^-r-xr-xr-x .* '/paperdesk'$" "$logs/rockridge.txt" || fail "paperdesk is not executable in the image"
grep -q "^-r--r--r-- .* '/articles/poster/$persian.pdf'$" "$logs/rockridge.txt" ||
    fail "the image lacks the Persian paper under its Rock Ridge name"
grep -q "/.paperdesk-disc'" "$logs/rockridge.txt" && fail "the image holds the folder's marker"
xorriso -read_fs norock -indev ./-velmora.iso -find / 2>/dev/null >"$logs/joliet.txt"
for name in "/articles/poster/$persian.pdf" /paperdesk.exe /autorun.inf /README.txt /data-text.idx; do
    grep -qxF "'$name'" "$logs/joliet.txt" || fail "the image's Joliet tree lacks $name"
done
echo "ok: the image's label, Rock Ridge modes and Joliet names"

osirrox -indev ./-velmora.iso -extract / extracted >/dev/null 2>&1 || fail "the image cannot be extracted"
[ -x extracted/paperdesk ] || fail "paperdesk extracted from the image is not executable"
chmod -R u+w extracted
"$catalogue_tool" check extracted >"$logs/check.txt" 2>&1 || { cat "$logs/check.txt"; fail "check fails on the image's tree"; }
echo "ok: the tree extracted from the image passes check"

# A plain copy has new file times in the order cp writes them: here the papers come out newer
# than the index, which check judges by what it was made from, not by file times.
cp -r Velmora copy
find copy/articles -type f -exec touch -d "@$(($(date +%s) + 60))" {} +
"$catalogue_tool" check copy >"$logs/copy.txt" 2>&1 ||
    { cat "$logs/copy.txt"; fail "a cp -r of the disc fails check"; }
echo "ok: a cp -r of the disc passes check"
# A disc that lost its programs on the way is no disc an attendee can start.
rm copy/paperdesk.exe
chmod a-x copy/paperdesk
status=0
"$catalogue_tool" check copy >"$logs/copy.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q "^this disc has no paperdesk.exe" "$logs/copy.txt" &&
    grep -q "^warning: paperdesk cannot be run from here" "$logs/copy.txt" ||
    { cat "$logs/copy.txt"; fail "check does not miss the disc's programs"; }
echo "ok: check names a disc program that is missing or cannot be run"

# What the command did not write is left alone: each refusal is one line and one summary.
mkdir organiser && echo "the organiser's own" >organiser/notes.txt
echo x >Velmora/added.txt
echo "an image of another" >other.iso
refused() { # WHAT EXPECTED-LINE ARGS...
    what=$1 expected=$2
    shift 2
    before=$(snapshot .)
    status=0
    "$catalogue_tool" disc list.csv pdfs --programs programs --quiet "$@" >"$logs/out.txt" 2>"$logs/err.txt" || status=$?
    [ "$status" -eq 1 ] || { cat "$logs/out.txt" "$logs/err.txt"; fail "$what: exit status $status, not 1"; }
    [ "$before" = "$(snapshot .)" ] || fail "$what: something was written"
    grep -q -- "$expected" "$logs/out.txt" || { cat "$logs/out.txt"; fail "$what: no line '$expected'"; }
    [ "$(wc -l <"$logs/out.txt")" -eq 2 ] || { cat "$logs/out.txt"; fail "$what: more than one line and the summary"; }
    echo "ok: $what is refused, nothing written"
}
refused "a foreign folder" "organiser is not empty and no disc of paperdesk-catalogue (notes.txt)" -o organiser
refused "a disc with a file added" "Velmora holds files that paperdesk-catalogue disc did not write (added.txt)" -o Velmora
rm Velmora/added.txt
refused "a foreign image" "other.iso exists and is no image of this disc" -o Velmora --iso other.iso
refused "a file where the folder should be" "other.iso exists and is not a folder" -o other.iso
printf '4,Missing,D,1,no,gone\n' >>list.csv
refused "a list naming a missing PDF" "^row 5: " -o fresh
# With --allow-missing that paper is left off, with its line, and the others make the disc.
"$catalogue_tool" disc list.csv pdfs -o fewer --programs programs --quiet --allow-missing \
    >"$logs/out.txt" 2>&1 || { cat "$logs/out.txt"; fail "--allow-missing: no disc"; }
grep -q "^row 5: " "$logs/out.txt" && grep -q "fewer: 3 papers" "$logs/out.txt" ||
    { cat "$logs/out.txt"; fail "--allow-missing: the missing paper is not named, or not left off"; }
rm -rf fewer
echo "ok: --allow-missing leaves the missing paper off, with its line"
sed -i '$d' list.csv
cp pdfs/p003.pdf pdfs/p005.pdf
printf '4,%s,D,1,no,p005\n' "$(printf 'ت%.0s' $(seq 1 300))" >>list.csv
refused "a title longer than the catalogue holds" "^row 5: the title has 300 characters; the catalogue holds 255" -o fresh
sed -i '$d' list.csv
rm pdfs/p005.pdf
# Joliet holds 103 characters a name: Windows would not find a paper named longer.
long=$(printf 'x%.0s' $(seq 1 104))
cp pdfs/p003.pdf "pdfs/$long.pdf"
printf '4,Long,D,1,no,%s\n' "$long" >>list.csv
refused "a name too long for the image" "^row 5: the name $long.pdf is longer than 103 characters" -o fresh --iso fresh.iso
sed -i '$d' list.csv
rm "pdfs/$long.pdf"

# A failure once the disc is being made (a paper the index cannot read) leaves the previous
# disc and its image as they were, and nothing beside them.
printf '%%PDF-1.4\nnot a real paper\n%%%%EOF\n' >pdfs/p004.pdf
printf '4,Broken,D,1,no,p004\n' >>list.csv
before=$(snapshot Velmora; sha256sum ./-velmora.iso)
status=0
"$catalogue_tool" disc list.csv pdfs -o Velmora --iso ./-velmora.iso --label VELMORA \
    --programs programs --quiet >"$logs/out.txt" 2>"$logs/err.txt" || status=$?
[ "$status" -eq 1 ] || { cat "$logs/out.txt" "$logs/err.txt"; fail "a broken paper: exit status $status"; }
[ "$before" = "$(snapshot Velmora; sha256sum ./-velmora.iso)" ] || fail "a failed run changed the previous disc"
[ -z "$(ls -A | grep '^\.')" ] || fail "a failed run left $(ls -A | grep '^\.') beside the disc"
echo "ok: a run that fails midway leaves the previous disc as it was"
rm pdfs/p004.pdf
sed -i '$d' list.csv

# Its own disc and image are written anew, the image still its own after a run without one.
"$catalogue_tool" disc list.csv pdfs -o Velmora --programs programs --quiet >"$logs/out.txt" 2>&1 ||
    { cat "$logs/out.txt"; fail "the disc could not be written anew without its image"; }
"$catalogue_tool" disc list.csv pdfs -o Velmora --iso ./-velmora.iso --label VELMORA --programs programs \
    --quiet >"$logs/out.txt" 2>"$logs/err.txt" || { cat "$logs/out.txt" "$logs/err.txt"; fail "the disc could not be written anew"; }
[ ! -s "$logs/err.txt" ] || { cat "$logs/err.txt"; fail "--quiet still wrote progress"; }
[ -z "$(ls -A | grep '^\.')" ] || fail "something was left beside the disc: $(ls -A)"
echo "ok: its own disc and image are written anew"
echo "PASS"
