#!/bin/sh
# Builds the Jet reader fuzzer with clang and runs it for N seconds (default 60).
# Seeds: files of the project's writer (fuzz/make_seeds.cpp) and of the minimal reference writer
# (../shared/tools/minjet4.py), made into fuzz/corpus-run/ (ignored by git), which also
# collects what the run finds (findings/ there: inputs that crashed); the shared Jet samples,
# when present, are read as a second corpus and never copied.
# Needs: clang, cmake, python3 (Debian: clang cmake python3).
set -eu
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
shared=${PAPERDESK_SHARED_DIR:-$(dirname "$root")/shared}
build="$root/build/fuzz"
corpus="$here/corpus-run"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DPAPERDESK_FUZZ=ON \
    -DPAPERDESK_GUI=OFF -DPAPERDESK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target jet_reader_fuzzer jet_fuzz_seeds -j8

mkdir -p "$corpus/findings"
"$build/fuzz/jet_fuzz_seeds" "$corpus"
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

# Inputs are cut to 64 KiB: enough for the header, the catalogue and a few tables.
# shellcheck disable=SC2086
exec "$build/fuzz/jet_reader_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$corpus/findings/" -print_final_stats=1 \
    "$corpus" $samples
