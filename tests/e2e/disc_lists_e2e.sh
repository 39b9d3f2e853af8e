#!/bin/sh
# paperdesk-catalogue disc from the list of papers as spreadsheets save it: the same three
# papers from a CSV in UTF-8 with commas, in Windows-1256 with semicolons (Excel's CSV on a
# Persian Windows: one note says how it was read), in UTF-16 with tabs and Persian headers
# (Excel's Unicode text), and from an XLSX and an ODS that LibreOffice saved. Each disc passes
# check and its catalogue holds the Persian title as it was written.
# Usage: disc_lists_e2e.sh PAPERDESK-CATALOGUE PAPERDESK-MAKE-PDF
set -u

export LC_ALL=C.UTF-8
catalogue_tool=$1
make_pdf=$2

. "$(dirname "$0")/common.sh"
require_tools iconv
command -v soffice >/dev/null 2>&1 ||
    absent_tool "LibreOffice is not installed (Debian package libreoffice-writer)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || fail "no work folder"

mkdir -p pdfs programs
printf 'Wind loads on domes\n' >one.txt
printf 'بار باد بر گنبدها\n' >two.txt
printf 'Masonry vaults revisited\n' >three.txt
QT_QPA_PLATFORM=offscreen "$make_pdf" one.txt pdfs/p001.pdf two.txt pdfs/p002.pdf \
    three.txt pdfs/p003.pdf >/dev/null 2>&1 || fail "the PDFs could not be made"
printf '#!/bin/sh\n' >programs/paperdesk
printf 'MZ stand-in\n' >programs/paperdesk.exe
printf 'notices\n' >programs/NOTICES.txt

# The Persian title and authors have only letters Windows-1256 holds.
title='بار باد بر گنبدها'
cat >utf8.csv <<CSV
ID,Title,Authors,Type,Pages,File
1,Wind loads on domes,A. Rahimi,oral,8,p001.pdf
2,$title,م. رحمان,poster,6,p002.pdf
3,Masonry vaults revisited,C. Karimi,oral,4,p003.pdf
CSV
tr ',' ';' <utf8.csv | iconv -f UTF-8 -t WINDOWS-1256 >cp1256.csv || fail "no Windows-1256 list"
{
    printf '\377\376'
    printf 'شماره\tعنوان\tنویسندگان\tنوع ارائه\tصفحات\tنام فایل\r\n1\tWind loads on domes\tA. Rahimi\tشفاهی\t8\tp001\r\n2\t%s\tم. رحمان\tپوستر\t6\tp002\r\n3\tMasonry vaults revisited\tC. Karimi\tشفاهی\t4\tp003\r\n' "$title" |
        iconv -f UTF-8 -t UTF-16LE
} >utf16.txt || fail "no UTF-16 list"
# LibreOffice keeps its profile here, not in the home folder.
for format in xlsx ods; do
    soffice -env:UserInstallation="file://$work/office" --headless --infilter=CSV:44,34,76,1 \
        --convert-to "$format" --outdir "$work" utf8.csv >/dev/null 2>&1
    [ -f "utf8.$format" ] || fail "LibreOffice saved no $format"
done

for list in utf8.csv cp1256.csv utf16.txt utf8.xlsx utf8.ods; do
    status=0
    "$catalogue_tool" disc "$list" pdfs -o "disc-$list" --programs programs --quiet \
        >out.txt 2>err.txt || status=$?
    [ "$status" -eq 0 ] || { cat out.txt err.txt; fail "$list: exit status $status"; }
    grep -q "disc-$list: 3 papers (2 oral, 1 poster), check: 3 rows checked, 0 problems" out.txt ||
        { cat out.txt err.txt; fail "$list: no summary of three papers"; }
    if [ "$list" = cp1256.csv ]; then
        grep -q "read as Windows-1256" out.txt err.txt ||
            { cat out.txt err.txt; fail "$list: no line saying how it was read"; }
    elif grep -q "read as" out.txt err.txt; then
        cat out.txt err.txt
        fail "$list: a note on its encoding"
    fi
    "$catalogue_tool" dump "disc-$list/data.mdb" --format csv >dump.txt ||
        fail "$list: the catalogue cannot be dumped"
    grep -q "^2,$title," dump.txt ||
        { cat dump.txt; fail "$list: the Persian title is not in the catalogue as written"; }
    [ -f "disc-$list/articles/poster/p002.pdf" ] && [ -f "disc-$list/articles/oral/p001.pdf" ] ||
        fail "$list: the papers are not in their folders"
    echo "ok: $list makes a disc of three papers"
done
