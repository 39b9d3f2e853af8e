#!/usr/bin/env bash
# Side-by-side figures, measured in one run: our whole-process CSV dump of a catalogue
# against mdb-export of the same table and against reading the file's bytes.
#   bench/compare.sh [ROWS]   (default 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-100000}
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAPERDESK_BENCH=ON \
    -DPAPERDESK_TESTS=OFF -DPAPERDESK_GUI=OFF >/dev/null
cmake --build "$build" -j "${PAPERDESK_JOBS:-$(nproc)}" --target make_catalogue paperdesk-catalogue >/dev/null
data=$build/data
mkdir -p "$data"
file=$data/catalogue-$rows.mdb
[ -f "$file" ] || "$build/bench/make_catalogue" "$rows" "$file"
tool=$build/bin/paperdesk-catalogue

# The best of several runs of a command, in seconds (the least disturbed by the machine).
best() {
    local runs=$1
    shift
    python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs = int(sys.argv[1]); cmd = sys.argv[2:]
best = None
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    d = time.perf_counter() - t
    best = d if best is None or d < best else best
print(f"{best:.6f}")
PY
}

cat "$file" >/dev/null # warm the page cache
ours=$(best 15 "$tool" dump "$file" --format csv)
bytes=$(best 15 cat "$file")
printf '%-44s %10s %10s %8s\n' figure ours peer ratio
if command -v mdb-export >/dev/null; then
    theirs=$(best 3 mdb-export "$file" articles)
    printf '%-44s %10.4f %10.4f %7.1fx  (budget: at least 10x faster)\n' \
        "dump csv vs mdb-export ($rows rows)" "$ours" "$theirs" \
        "$(python3 -c "print($theirs/$ours)")"
fi
printf '%-44s %10.4f %10.4f %7.2fx  (budget: at most 3x)\n' \
    "dump csv vs cat of the file ($(du -h "$file" | cut -f1))" "$ours" "$bytes" \
    "$(python3 -c "print($ours/$bytes)")"
