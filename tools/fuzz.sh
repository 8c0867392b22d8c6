#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang-14, ASan+UBSan) into build-fuzz and runs each
# for a while on its committed seeds plus what earlier runs found (kept in build-fuzz/corpus).
# Usage: tools/fuzz.sh [seconds-per-target [target...]]  (default 60 s, every target)
#        tools/fuzz.sh --build-only                        (builds the targets, runs nothing)
# One line per target, then the last line: fuzz: targets=<n> execs=<total> crashes=<n>
# A crash's input lands in build-fuzz/crashes/<target>/; the script then exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build_dir=build-fuzz

tools/build.sh --packages-only
# Cached objects serve any clone of the repository.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Light optimisation and line tables only keep the build short; assertions stay on.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build_dir" -G Ninja "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DNORVIK_FUZZ=ON -DNORVIK_BUILD_TESTS=OFF -DNORVIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target norvik_fuzzers
[ "$seconds" = --build-only ] && exit 0

targets=0
total_execs=0
crashes=0
names=("$@")
[ ${#names[@]} -gt 0 ] || mapfile -t names < <(ls tests/fuzz/corpus)
for name in "${names[@]}"; do
    seeds=tests/fuzz/corpus/$name
    program=$build_dir/tests/fuzz/norvik_fuzz_$name
    corpus=$build_dir/corpus/$name
    found=$build_dir/crashes/$name
    log=$build_dir/logs/$name.log
    rm -rf "$found"
    mkdir -p "$corpus" "$found" "$(dirname "$log")"
    options=()
    [ -f "tests/fuzz/$name.dict" ] && options+=(-dict="tests/fuzz/$name.dict")
    # Standard output is the targets' own chatter; libFuzzer and the sanitizers write to stderr.
    status=0
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -close_fd_mask=1 -artifact_prefix="$found/" "${options[@]}" "$corpus" "$seeds" \
        2>"$log" || status=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
    count=$(find "$found" -type f | wc -l)
    if [ "$status" -ne 0 ] && [ "$count" -eq 0 ]; then
        echo "fuzz: $name ended with status $status and left no input; see $log" >&2
        count=1
    fi
    targets=$((targets + 1))
    total_execs=$((total_execs + ${execs:-0}))
    crashes=$((crashes + count))
    echo "fuzz: $name execs=${execs:-0} ${coverage:-cov: 0 ft: 0} corpus=$(find "$corpus" -type f | wc -l) crashes=$count"
done
echo "fuzz: targets=$targets execs=$total_execs crashes=$crashes"
[ "$crashes" -eq 0 ]
