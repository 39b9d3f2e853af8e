#!/usr/bin/env bash
# Every performance figure, measured side by side in one run, printed as one table: the figure,
# the peer or baseline it is compared with, and the ratio against its budget.
#   bench/run.sh [SECTION...]   (PAPERDESK_JOBS: build jobs)
# SECTION: dump, startup, portable, search, memory, paint, text, indexing, disc, cold; none: all
# of them but cold, the first start and search from a DVD and from USB sticks (bench/cold.py; a
# few minutes more; needs /dev/fuse). --cold: all of them; --cold-only: cold alone.
# The exit status is 1 when a figure misses its budget, and the misses are listed after the table.
# Needs: cmake, ninja, g++, Qt 6, libbenchmark-dev, mdbtools (mdb-export), python3,
# libpoppler-cpp-dev, poppler-utils (pdftotext).
set -euo pipefail
cd "$(dirname "$0")/.."
sections=(dump startup portable search memory paint text indexing disc cold)
case "${1:-}" in
--cold) set -- "${sections[@]}" ;;
--cold-only) set -- cold ;;
esac
for wanted in "$@"; do
    [[ " ${sections[*]} " == *" $wanted "* ]] ||
        { echo "bench/run.sh: no section '$wanted' (${sections[*]})" >&2; exit 2; }
done
selected=("$@")
want() {
    if [ "${#selected[@]}" -eq 0 ]; then
        [ "$1" != cold ]
    else
        [[ " ${selected[*]} " == *" $1 "* ]]
    fi
}
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAPERDESK_BENCH=ON \
    -DPAPERDESK_TESTS=OFF -DPAPERDESK_GUI=ON >/dev/null
cmake --build "$build" -j "${PAPERDESK_JOBS:-8}" --target make_catalogue paperdesk-catalogue \
    catalogue_bench first_paint memory_probe paint_bench text_bench make_papers \
    paperdesk-render-pictures $(want cold && echo medium_fs) >/dev/null
# The start-up probe once more against the static Qt of the portable Linux program (built once
# per machine by scripts/qt-linux.sh), with the pictures that stand in for Qt Svg there.
portable=build/bench-portable
if want portable || want cold; then
    qt_linux=$(scripts/qt-linux.sh | tail -1)
    if [ ! -d "$portable/pictures" ]; then
        QT_QPA_PLATFORM=offscreen "$build/bin/paperdesk-render-pictures" "$portable/pictures" >/dev/null
    fi
    cmake -S . -B "$portable" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-portable.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$qt_linux" \
        -DQt6_DIR="$qt_linux/lib/cmake/Qt6" -DQT_HOST_PATH=/usr -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Svg=ON \
        -DPAPERDESK_PORTABLE=ON -DPAPERDESK_RENDERED_PICTURES="$PWD/$portable/pictures" \
        -DPAPERDESK_BENCH=ON -DPAPERDESK_TESTS=OFF >/dev/null
    cmake --build "$portable" -j "${PAPERDESK_JOBS:-8}" --target first_paint \
        $(want cold && echo cold_probe) >/dev/null
fi
data=$build/data
tool=$build/bin/paperdesk-catalogue
export QT_QPA_PLATFORM=offscreen

# Program folders with catalogues written by our writer; folder-0 holds an empty one.
for rows in 0 1000 10000 100000; do
    mkdir -p "$data/folder-$rows"
    [ -f "$data/folder-$rows/data.mdb" ] || "$build/bench/make_catalogue" "$rows" "$data/folder-$rows/data.mdb"
done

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

# The least time to the window's first paint, in seconds, over several starts of each folder,
# the folders taken in turn so that a change in the machine's load falls on all of them alike.
# first_paint_of "PROBE FOLDER"...: the same for pairs of a probe and a folder.
first_paint_of() {
    python3 - "$@" <<'PY'
import subprocess, sys, time
runs = [tuple(pair.split(" ", 1)) for pair in sys.argv[1:]]
best = {}
for _ in range(21):
    for run in runs:
        launch = time.monotonic_ns()
        out = subprocess.run([run[0], run[1], str(launch)], capture_output=True, text=True,
                             check=True).stdout.split()
        ms = float(out[-1])
        best[run] = min(ms, best.get(run, ms))
print(" ".join(f"{best[run] / 1000:.6f}" for run in runs))
PY
}
first_paint() {
    local folder pairs=()
    for folder in "$@"; do pairs+=("$build/bench/first_paint $folder"); done
    first_paint_of "${pairs[@]}"
}

rows=()
row() { rows+=("$1|$2|$3|$4|$5|$6"); }

# 1. Reading: the whole-process CSV dump against mdb-export and against the file's bytes.
if want dump; then
    for n in 1000 10000 100000; do
        file=$data/folder-$n/data.mdb
        cat "$file" >/dev/null # the page cache warm for every reader alike
        ours=$(best 15 "$tool" dump "$file" --format csv)
        bytes=$(best 15 cat "$file")
        if command -v mdb-export >/dev/null; then
            theirs=$(best 3 mdb-export "$file" articles)
            row "dump --format csv, $n papers" "$ours" "mdb-export" "$theirs" \
                "$(python3 -c "print($theirs/$ours)")" "$([ "$n" = 100000 ] && echo "faster by >= 10" || echo "-")"
        fi
        row "dump --format csv, $n papers" "$ours" "cat ($(du -h "$file" | cut -f1))" "$bytes" \
            "$(python3 -c "print($ours/$bytes)")" "$([ "$n" = 100000 ] && echo "<= 3" || echo "-")"
    done
fi

# 2. Start-up to the first paint of the window, 100,000 papers against an empty catalogue.
if want startup; then
    read -r empty screen full < <(first_paint "$data/folder-0/" "$data/folder-1000/" \
        "$data/folder-100000/")
    row "start-up to first paint, 100000 papers" "$full" "empty catalogue" "$empty" \
        "$(python3 -c "print($full/$empty)")" "<= 1.5"
    # The same against 1,000 papers, a screen full of entries as well: what the catalogue's size
    # costs, apart from the first drawing of the entries' text.
    row "start-up to first paint, 100000 papers" "$full" "1000 papers" "$screen" \
        "$(python3 -c "print($full/$screen)")" "-"
    # And on fewer cores (the first ones this process may use), where the listing no longer hides
    # behind the building of the window.
    usable=$(nproc)
    for cores in 2 4; do
        [ "$usable" -gt "$cores" ] || continue
        cpus=$(python3 -c "import os; print(','.join(map(str, sorted(os.sched_getaffinity(0))[:$cores])))")
        read -r empty full < <(taskset -pc "$cpus" "$BASHPID" >/dev/null &&
            first_paint "$data/folder-0/" "$data/folder-100000/")
        row "start-up to first paint, 100000, $cores cores" "$full" "empty catalogue, $cores cores" \
            "$empty" "$(python3 -c "print($full/$empty)")" "-"
    done
fi

# The portable program against the one linked to the machine's Qt: both on X11, in a virtual X
# server, since the portable one has only the X11 plug-in.
if want portable; then
    exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
    xvfb=$!
    read -r display <&3
    read -r linked static < <(DISPLAY=:$display QT_QPA_PLATFORM=xcb first_paint_of \
        "$build/bench/first_paint $data/folder-100000/" "$portable/bench/first_paint $data/folder-100000/")
    kill "$xvfb"
    row "start-up to first paint, 100000, portable, X11" "$static" "linked to Debian's Qt, X11" \
        "$linked" "$(python3 -c "print($static/$linked)")" "<= 1.2"
fi

# 3. Search against reading the table alone, in process (Google Benchmark; the repetitions of
# all the figures interleaved, so that a change in the machine's load falls on all alike).
if want search; then
    json=$(mktemp)
    "$build/bench/catalogue_bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
        --benchmark_format=json --benchmark_out="$json" >/dev/null 2>&1
    while IFS='|' read -r n search read matched; do
        row "search both fields ($matched matched), $n" "$search" "read of the table" "$read" \
            "$(python3 -c "print($search/$read)")" "$([ "$n" = 100000 ] && echo "<= 1.5" || echo "-")"
    done < <(python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
med = {b["run_name"]: b for b in runs if b.get("aggregate_name") == "median"}
for n in (1000, 10000, 100000):
    s, r = med[f"BM_Search/{n}"], med[f"BM_ReadTable/{n}"]
    scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}[s["time_unit"]]
    print(f"{n}|{s['real_time'] * scale:.6f}|{r['real_time'] * scale:.6f}|{s['matched'] * 100:.0f}%")
PY
    )
    rm -f "$json"
fi

# 4. Memory: resident bytes per entry against twice its three lines' UTF-16 bytes plus 64.
if want memory; then
    read -r count added utf16 < <("$build/bench/memory_probe" "$data/folder-100000/")
    row "memory per entry, $count entries (bytes)" "$added" "2 x UTF-16 of 3 lines + 64" \
        "$(python3 -c "print(2*$utf16+64)")" "$(python3 -c "print($added/(2*$utf16+64))")" "<= 1"
fi

# 5. Painting: a full repaint at 1000 x 500, scrolled to the middle, 100,000 against 100.
if want paint; then
    json=$(mktemp)
    "$build/bench/paint_bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
        --benchmark_format=json --benchmark_out="$json" >/dev/null 2>&1
    read -r few many < <(python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
med = {b["run_name"]: b["real_time"] * 1e-6 for b in runs if b.get("aggregate_name") == "median"}
print(f"{med['BM_RepaintList/100']:.6f} {med['BM_RepaintList/100000']:.6f}")
PY
    )
    rm -f "$json"
    row "repaint 1000x500, 100000 entries" "$many" "100 entries" "$few" \
        "$(python3 -c "print($many/$few)")" "<= 1.2"
fi

# 6. The text index, written by IndexWriter for 2,000 papers and for 10,000 (each run: the time
# and the peak memory are figures of their own), then searched: each search through the index
# against the fastest of the plain scans of the same folded texts in memory that can answer it
# (Google Benchmark, medians of 9 interleaved repetitions), against 100 ms, and per thousand
# papers against the same search of the 10,000 papers' index.
if want text; then
    declare -A write_seconds write_peak
    for n in 2000 10000; do
        mkdir -p "$data/text-$n"
        read -r "write_seconds[$n]" "write_peak[$n]" < <("$build/bench/text_bench" write \
            "$data/text-$n/data-text.idx.new" "$n")
        mv "$data/text-$n/data-text.idx.new" "$data/text-$n/data-text.idx"
    done
    index=$data/text-2000/data-text.idx
    searches() { # index, json
        "$build/bench/text_bench" search "$1" --benchmark_repetitions=9 --benchmark_min_time=0.2 \
            --benchmark_enable_random_interleaving=true --benchmark_format=json \
            --benchmark_out="$2" >/dev/null 2>&1
    }
    json=$(mktemp)
    json10=$(mktemp)
    searches "$index" "$json"
    searches "$data/text-10000/data-text.idx" "$json10"
    while IFS='|' read -r figure ours peer theirs ratio budget; do
        row "$figure" "$ours" "$peer" "$theirs" "$ratio" "$budget"
    done < <(python3 - "$json" "$json10" <<'PY'
import json, sys
scans = {"ScanUtf32Search": "UTF-32, std::search", "ScanUtf16Like": "UTF-16, LikePattern",
         "ScanUtf8Memmem": "UTF-8, memmem"}
def medians(path):
    runs = json.load(open(path))["benchmarks"]
    return runs, {b["run_name"]: b for b in runs if b.get("aggregate_name") == "median"}
runs, med = medians(sys.argv[1])
_, med10 = medians(sys.argv[2])
for t in range(sum(name.startswith("Index/") for name in med)):
    ours = med[f"Index/{t}"]
    text = next(b["label"] for b in runs if b["run_name"] == f"Index/{t}" and "label" in b)
    name = f"text search \"{text}\" ({ours['matched']:.0f} of 2000)"
    seconds = ours["real_time"] * 1e-3
    peers = [b for n, b in med.items() if n.startswith("Scan") and n.endswith(f"/{t}")]
    if "%" not in text and "_" not in text:
        fastest = min(peers, key=lambda b: b["real_time"])
        peer = scans[fastest["run_name"].split("/")[0]]
        theirs = fastest["real_time"] * 1e-3
        print(f"{name}|{seconds:.6f}|scan {peer}|{theirs:.6f}|{theirs / seconds}|faster by >= 10")
    print(f"{name}|{seconds:.6f}|100 ms|0.1|{seconds / 0.1}|<= 1")
    per = med10[f"Index/{t}"]["real_time"] * 1e-3 / 10
    print(f"  the same, 10000, per 1000 papers|{per:.6f}|2000, per 1000 papers|{seconds / 2:.6f}|"
          f"{per / (seconds / 2)}|<= 1.2")
PY
    )
    rm -f "$json" "$json10"

    # 7. The size of the index against the UTF-8 bytes of the folded texts it holds; the writer's
    # peak memory (the whole process's, which holds one paper's text at a time) and time a paper,
    # 10,000 papers against 2,000.
    for n in 2000 10000; do
        read -r folded bytes < <("$build/bench/text_bench" size "$data/text-$n/data-text.idx")
        row "index of $n papers' text (bytes)" "$bytes" "folded text, UTF-8" "$folded" \
            "$(python3 -c "print($bytes/$folded)")" "<= 3"
    done
    row "index writer peak, 10000 papers (bytes)" "${write_peak[10000]}" "2000 papers" \
        "${write_peak[2000]}" "$(python3 -c "print(${write_peak[10000]}/${write_peak[2000]})")" "<= 1.2"
    row "index writer, 10000 papers, per 1000" "$(python3 -c "print(${write_seconds[10000]}/10)")" \
        "2000 papers, per 1000" "$(python3 -c "print(${write_seconds[2000]}/2)")" \
        "$(python3 -c "print(${write_seconds[10000]}/5/${write_seconds[2000]})")" "<= 1.2"
fi

# 8. Indexing: the organiser's `index` over a program folder of 2,000 PDFs against pdftotext run
# over the same PDFs, one process per PDF, as many at once as the command's threads read papers
# (its default: one per core), the text written to /dev/null. Best of 3, the two run in turn;
# the page cache warm for both. The PDFs are drawn again when make_papers is newer than them.
if want indexing; then
    papers=$data/papers-2000
    [ "$papers/data.mdb" -nt "$build/bench/make_papers" ] ||
        "$build/bench/make_papers" "$papers" 2000 >/dev/null 2>&1
    jobs=${PAPERDESK_INDEX_JOBS:-$(python3 -c "import os; print(os.cpu_count())")}
    cat "$papers"/articles/*/*.pdf >/dev/null
    read -r ours theirs < <(python3 - "$tool" "$papers" "$jobs" <<'PY'
import concurrent.futures, glob, subprocess, sys, time
tool, folder, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3])
pdfs = sorted(glob.glob(f"{folder}/articles/*/*.pdf"))
def index():
    subprocess.run([tool, "index", folder, "--jobs", str(jobs)], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
def pdftotext():
    def one(pdf):
        subprocess.run(["pdftotext", pdf, "/dev/null"], check=True)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(one, pdfs))
best = {}
for _ in range(3):
    for run in (index, pdftotext):
        t = time.perf_counter()
        run()
        d = time.perf_counter() - t
        best[run] = min(d, best.get(run, d))
print(f"{best[index]:.6f} {best[pdftotext]:.6f}")
PY
    )
    row "index FOLDER, 2000 PDFs, $jobs threads" "$ours" "pdftotext per PDF, $jobs at once" "$theirs" \
        "$(python3 -c "print($ours/$theirs)")" "<= 1.5"
    read -r folded bytes < <("$build/bench/text_bench" size "$papers/data-text.idx")
    row "index of 2000 PDFs' text (bytes)" "$bytes" "folded text, UTF-8" "$folded" \
        "$(python3 -c "print($bytes/$folded)")" "<= 3"
fi

# 9. Indexing's memory: the peak of the organiser's `index` (the process that writes the index:
# its poppler readers are processes of their own, each within --paper-memory) for 2,000 PDFs and for 20,000
# (the 2,000 drawn, each copied nine times: as many grams a paper), polled from /proc. The writer
# spills its grams in sorted runs past 48 MiB (vectors that double, the sort's buffer and the
# window of read papers on top), so that its memory does not grow with the papers: 20,000
# within 1.2 times 2,000, and within a fixed 160 MiB.
if want indexing; then
    papers=$data/papers-2000
    jobs=${PAPERDESK_INDEX_JOBS:-$(python3 -c "import os; print(os.cpu_count())")}
    papers20=$data/papers-20000
    [ "$papers20/data.mdb" -nt "$build/bench/make_papers" ] ||
        "$build/bench/make_papers" "$papers20" 20000 2000 >/dev/null 2>&1
    peak_of() { # folder: the index command's own peak resident bytes
        python3 - "$tool" "$1" "$jobs" <<'PY'
import subprocess, sys, time
tool, folder, jobs = sys.argv[1], sys.argv[2], sys.argv[3]
run = subprocess.Popen([tool, "index", folder, "--jobs", jobs], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
peak = 0
while run.poll() is None:
    try:
        with open(f"/proc/{run.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    peak = max(peak, int(line.split()[1]) * 1024)
    except OSError:
        pass
    time.sleep(0.02)
if run.returncode:
    sys.exit(f"index exited {run.returncode}")
print(peak)
PY
    }
    peak2=$(peak_of "$papers")
    peak20=$(peak_of "$papers20")
    row "index peak, 20000 PDFs, $jobs threads (bytes)" "$peak20" "2000 PDFs" "$peak2" \
        "$(python3 -c "print($peak20/$peak2)")" "<= 1.2"
    row "index peak, 20000 PDFs, $jobs threads (bytes)" "$peak20" "bound: 160 MiB" "$((160 << 20))" \
        "$(python3 -c "print($peak20/(160 << 20))")" "<= 1"
fi

# 10. The organiser's disc: `disc` from a list and the 2,000 PDFs of 8 to a checked folder
# (the programs stand-ins), against pdftotext over the same PDFs as in 8 plus a `cp -r` of them;
# best of 3, the two run in turn, the page cache warm. Then the peak memory of the largest
# process of `disc` and of `index` (the paper readers included), shown for scale.
if want disc; then
    papers=$data/papers-2000
    [ "$papers/data.mdb" -nt "$build/bench/make_papers" ] ||
        "$build/bench/make_papers" "$papers" 2000 >/dev/null 2>&1
    jobs=${PAPERDESK_INDEX_JOBS:-$(python3 -c "import os; print(os.cpu_count())")}
    work=$data/disc-work
    rm -rf "$work" && mkdir -p "$work/programs"
    "$tool" dump "$papers/data.mdb" --format csv >"$work/list.csv"
    printf '#!/bin/sh\n' >"$work/programs/paperdesk"
    printf 'MZ\n' >"$work/programs/paperdesk.exe"
    printf 'notices\n' >"$work/programs/NOTICES.txt"
    cat "$papers"/articles/*/*.pdf >/dev/null
    read -r ours theirs disc_peak index_peak < <(python3 - "$tool" "$papers" "$jobs" "$work" <<'PY'
import concurrent.futures, glob, os, resource, shutil, subprocess, sys, time
tool, folder, jobs, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
pdfs = sorted(glob.glob(f"{folder}/articles/*/*.pdf"))
def disc():
    subprocess.run([tool, "disc", f"{work}/list.csv", f"{folder}/articles", "-o", f"{work}/disc",
                    "--programs", f"{work}/programs", "--jobs", str(jobs), "--quiet"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
def peers():
    def one(pdf):
        subprocess.run(["pdftotext", pdf, "/dev/null"], check=True)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(one, pdfs))
    subprocess.run(["cp", "-r", f"{folder}/articles", f"{work}/copy"], check=True)
def clean():
    for name in ("disc", "copy"):
        shutil.rmtree(f"{work}/{name}", ignore_errors=True)
best = {}
for _ in range(3):
    for run in (disc, peers):
        clean()
        t = time.perf_counter()
        run()
        d = time.perf_counter() - t
        best[run] = min(d, best.get(run, d))
clean()
def peak(command):
    # A fresh child of its own, so that its figure is not an earlier child's.
    out = subprocess.run([sys.executable, "-c",
        "import resource, subprocess, sys; subprocess.run(sys.argv[1:], check=True,"
        " stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL);"
        " print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024)", *command],
        check=True, capture_output=True, text=True)
    return int(out.stdout)
disc_peak = peak([tool, "disc", f"{work}/list.csv", f"{folder}/articles", "-o", f"{work}/disc",
                  "--programs", f"{work}/programs", "--jobs", str(jobs), "--quiet"])
clean()
index_peak = peak([tool, "index", folder, "--jobs", str(jobs)])
print(f"{best[disc]:.6f} {best[peers]:.6f} {disc_peak} {index_peak}")
PY
    )
    rm -rf "$work"
    row "disc LIST PAPERS, 2000 PDFs, $jobs threads" "$ours" "pdftotext as in 8, then cp -r" \
        "$theirs" "$(python3 -c "print($ours/$theirs)")" "<= 1.3"
    row "disc, largest process's peak (bytes)" "$disc_peak" "index FOLDER's, 2000 PDFs" \
        "$index_peak" "$(python3 -c "print($disc_peak/$index_peak)")" "-"
fi

# 11. From a slow medium, cold (bench/cold.py; bench/README.md says how to read these rows): the
# portable program's start-up and first actions on each medium's profile, against what the
# medium needs for the bytes and requests they made, and against `cat` of the same files.
if want cold; then
    mkdir -p "$data/text-2000"
    [ -f "$data/text-2000/data.mdb" ] || "$build/bench/make_catalogue" 2000 "$data/text-2000/data.mdb"
    # Written again by a newer writer: an index of an older format would not be read.
    if [ ! "$data/text-2000/data-text.idx" -nt "$build/bench/text_bench" ]; then
        "$build/bench/text_bench" write "$data/text-2000/data-text.idx.new" 2000 >/dev/null
        mv "$data/text-2000/data-text.idx.new" "$data/text-2000/data-text.idx"
    fi
    while IFS='|' read -r figure ours peer theirs ratio budget; do
        row "$figure" "$ours" "$peer" "$theirs" "$ratio" "$budget"
    done < <(python3 bench/cold.py "$build/bench/medium_fs" "$portable/bench/cold_probe" "$data")
fi

# The table: times in ms, memory and sizes in bytes.
python3 - "${rows[@]}" <<'PY'
import sys
missed = []
print(f"| {'figure':<44} | {'ours':>10} | {'compared with':<28} | {'theirs':>10} | {'ratio':>7} | {'budget':<15} |")
print(f"|{'-'*46}|{'-'*12}|{'-'*30}|{'-'*12}|{'-'*9}|{'-'*17}|")
for line in sys.argv[1:]:
    figure, ours, peer, theirs, ratio, budget = line.split("|")
    ours, theirs, ratio = float(ours), float(theirs), float(ratio)
    if "bytes" in figure:
        a, b = f"{ours:.0f}", f"{theirs:.0f}"
    else:
        a, b = f"{ours * 1000:.1f} ms", f"{theirs * 1000:.1f} ms"
    verdict = budget  # "-": shown for scale, no budget
    if budget != "-":
        limit = float(budget.split()[-1])
        ok = ratio >= limit if budget.startswith("faster") else ratio <= limit
        verdict += " ok" if ok else " MISSED"
        if not ok:
            missed.append(f"{figure} against {peer}: {ratio:.2f}x, budget {budget}")
    print(f"| {figure:<44} | {a:>10} | {peer:<28} | {b:>10} | {ratio:>6.2f}x | {verdict:<15} |")
if missed:
    print(f"\n{len(missed)} figure(s) MISSED their budget:", *missed, sep="\n  ", file=sys.stderr)
    sys.exit(1)
PY
