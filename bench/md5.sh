#!/usr/bin/env bash
# Builds the MD5 benchmark if needed, runs it and prints, as its last line,
#   md5: ours=<MB/s> openssl=<MB/s> ratio=<ours/openssl>
# Usage: bench/md5.sh [build-folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
    tools/build.sh "$build_dir" >&2
fi
cmake --build "$build_dir" --target norvik_md5_bench -j2 >&2

result=$(mktemp)
trap 'rm -f "$result"' EXIT
"$build_dir/bench/norvik_md5_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$result" \
    --benchmark_out_format=json >&2

python3 - "$result" <<'PY'
import json, sys
rates = {}
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run.get("aggregate_name") == "median":
        rates[run["run_name"]] = run["bytes_per_second"] / 1e6
ours = rates["BM_Md5Ours/min_time:1.000"]
openssl = rates["BM_Md5Openssl/min_time:1.000"]
print(f"md5: ours={ours:.1f} openssl={openssl:.1f} ratio={ours / openssl:.2f}")
PY
