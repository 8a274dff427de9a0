#!/usr/bin/env bash
# Builds the engine's libFuzzer target (clang, AddressSanitizer + UBSan) in
# build/fuzz and runs it. Fails on the first crash, sanitizer report, leak,
# non-finite sample, time-out, memory blow-up, sustained render overload,
# over-long compile, or host command that does not get through.
#
#   bash scripts/fuzz.sh [SECONDS [WORKERS]]    default: 120 s, one worker per core
#
# The corpus grows in build/fuzz/corpus from run to run; a finding is written
# to build/fuzz/findings/ and replays with: build/fuzz/tests/fuzz/brambold_fuzz FILE
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-120}
workers=${2:-$(nproc)}
build=build/fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBRAMBOLD_WITH_PLUGIN=OFF -DBRAMBOLD_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" -j "$workers" --target brambold_fuzz

# Seeds from the script fixtures, the built-in lessons and presets, and the
# fuzz target's own inputs (control programs and hostile shapes), prefixed by
# their folder so that equal names cannot collide.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus" "$build/findings"
for file in tests/scripts/*/*.bmb plugin/docs/lessons/*.bmb plugin/docs/presets/*.bmb \
    tests/fuzz/seeds/*; do
    cp "$file" "$seeds/$(basename "$(dirname "$file")")-$(basename "$file")"
done

# A run renders at most 2048 samples, a few seconds under the sanitizers
# even at the engine's work budget: 60 s means work without bound. Fork mode would skip time-outs and memory blow-ups; here they fail.
# It would also drop a failing seed or corpus entry without notice, so the
# first pass replays them all in one process.
# Scripts up to 64 KB: long texts are where compiles blow up.
options=(-timeout=60 -rss_limit_mb=2048 -max_len=65536 -dict=tests/fuzz/brambold.dict
    -artifact_prefix="$build/findings/")
set +e
{
    "$build/tests/fuzz/brambold_fuzz" "${options[@]}" -runs=0 "$build/corpus" "$seeds" &&
        "$build/tests/fuzz/brambold_fuzz" "${options[@]}" -fork="$workers" \
            -max_total_time="$seconds" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
            "$build/corpus" "$seeds"
} 2>&1 | tee "$build/fuzz.log"
status=${PIPESTATUS[0]}
set -e

if ((status != 0)); then
    finding=$(sed -n "s/.*Test unit written to \(.*\)$/\1/p" "$build/fuzz.log" | tail -n 1)
    echo "fuzz: FAILED (exit $status); reproducer: ${finding:-none written, see $build/fuzz.log}"
    exit 1
fi
echo "fuzz: no finding in $seconds s on $workers workers"
