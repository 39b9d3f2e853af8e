#!/bin/sh
# Builds the catalogue fuzzer and the text index fuzzer with clang and runs the first for N
# seconds (default 60) and, at the same time, the second for half as long; each one's output
# goes to its log in build/fuzz and its last lines are shown (all of it on a finding).
#   fuzz/run.sh [SECONDS [FORKS]]
# With FORKS (a number above 1) libFuzzer runs that many worker processes side by side and
# goes on past findings (a campaign); without, one process that stops at the first finding
# (the CI run).
# Seeds: catalogues of the project's writer and damaged copies of them (fuzz/make_seeds.cpp),
# and files of the minimal reference writer (../shared/tools/minjet4.py), made into
# fuzz/corpus-run/ (ignored by git), which also collects what the runs find (findings/ there:
# inputs that crashed, hung or leaked); the shared Jet samples, when present, are read as a
# second corpus and never copied.
# Needs: clang, cmake, python3 (Debian: clang cmake python3).
set -eu
seconds=${1:-60}
forks=${2:-1}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
shared=${PAPERDESK_SHARED_DIR:-$(dirname "$root")/shared}
build="$root/build/fuzz"
corpus="$here/corpus-run"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DPAPERDESK_FUZZ=ON \
    -DPAPERDESK_WERROR="${PAPERDESK_WERROR:-OFF}" -DPAPERDESK_GUI=OFF -DPAPERDESK_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target catalogue_fuzzer catalogue_fuzz_seeds index_fuzzer \
    index_fuzz_seeds -j8

index_corpus="$here/corpus-index"
mkdir -p "$corpus/findings" "$index_corpus/findings"
"$build/fuzz/catalogue_fuzz_seeds" "$corpus"
"$build/fuzz/index_fuzz_seeds" "$index_corpus"
if [ -f "$shared/tools/minjet4.py" ]; then
    for rows in 1 3 5 7; do
        [ -f "$corpus/seed-minjet4-$rows.mdb" ] ||
            python3 "$shared/tools/minjet4.py" "$corpus/seed-minjet4-$rows.mdb" "$rows" >/dev/null
    done
    [ -f "$corpus/seed-minjet4-plain.mdb" ] ||
        python3 "$shared/tools/minjet4.py" "$corpus/seed-minjet4-plain.mdb" 5 \
            '{"compress": false}' >/dev/null
fi
samples=""
if [ -d "$shared/jet-samples" ]; then
    samples="$shared/jet-samples"
fi
campaign=""
if [ "$forks" -gt 1 ]; then
    campaign="-fork=$forks -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
fi

# Inputs are cut to 64 KiB: enough for the header, the catalogue and a few tables. An input
# taking 10 s is a hang; 2 GB of memory, or one allocation of 512 MB, is a finding too.
# shellcheck disable=SC2086
"$build/fuzz/catalogue_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -artifact_prefix="$corpus/findings/" \
    -print_final_stats=1 $campaign "$corpus" $samples >"$build/catalogue_fuzzer.log" 2>&1 &
catalogue_fuzzer=$!
trap 'kill "$catalogue_fuzzer" 2>/dev/null || true' INT TERM

# The text index: its seeds are up to 4 MiB (and a little), for the hostile ones need many entries. The
# reader's memory is a small multiple of the file's size, a search's work one of the texts'
# sizes: 30 s, 1 GB or one allocation of 512 MB is a finding, as each hostile seed was before the
# reader bounded them (it held over 1 GB at open for the 4 MiB of many papers after one key, and
# took hours for one stream of 64 MiB named by every paper). 30 s, since the instrumented build
# folds text some hundred times slower than a release build, and a search may fold eight times
# the texts' compressed bytes. The sanitizer's quarantine is kept small, since the corpus of
# inputs of some MiB takes much of that gigabyte.
index_seconds=$((seconds / 2 > 10 ? seconds / 2 : 10))
index_status=0
# shellcheck disable=SC2086
ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32} "$build/fuzz/index_fuzzer" \
    -max_total_time="$index_seconds" -max_len=5242880 -timeout=30 -rss_limit_mb=1024 \
    -malloc_limit_mb=512 -artifact_prefix="$index_corpus/findings/" -print_final_stats=1 \
    $campaign "$index_corpus" >"$build/index_fuzzer.log" 2>&1 ||
    index_status=$?
catalogue_status=0
wait "$catalogue_fuzzer" || catalogue_status=$?

# The run's figures, or the whole report of a finding.
show() { # name status
    echo "== $1: exit status $2"
    if [ "$2" -eq 0 ]; then
        tail -n 12 "$build/$1.log"
    else
        tail -n 150 "$build/$1.log"
    fi
}
show catalogue_fuzzer "$catalogue_status"
show index_fuzzer "$index_status"
[ "$catalogue_status" -eq 0 ] && [ "$index_status" -eq 0 ]
