#!/usr/bin/env bash
# Times the downloader against aria2c on five loopback mirrors serving a 140 MiB file, first at
# loopback speed, then with one mirror trickling at 8 KiB/s per connection, then a 1 GiB file at
# loopback speed, then with the mirrors far away (the farm's relay: round trips of 40, 80, 120,
# 160 and 200 ms, 4 MB/s each), then with each mirror held to 20 MB/s; each tool runs ROUNDS
# times (the 1 GiB file at most 3), alternating. The slow scenario ends with
#   download-slow: ours=<s> aria2c=<s> ratio=<ours/aria2c>
# the 1 GiB one with
#   download-mem: file_mb=<n> anon_peak_mb=<MB> ours=<s> aria2c=<s> ratio=<ours/aria2c>
# the far one with a line giving the mirror check's time, then
#   download-wan: ours=<s> aria2c=<s> ratio=<ours/aria2c> share=<% of the mirrors' 20 MB/s>
# and the last line reads
#   download: ours=<s> aria2c=<s> ratio=<ours/aria2c> share=<% of the mirrors' rate> peak_mb=<MB>
# Usage: bench/download.sh [rounds [scenarios]]   (default 5 rounds of every scenario;
# scenarios: a comma list of loopback,slow,mem,wan,limited; needs root for the mirrors' ports 80 and
# 443; mirrors on NORVIK_FARM_SUBNET, 127.0.0 by default; NORVIK_BENCH_SCHEME=http for plain HTTP)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
scenarios=${2:-loopback,slow,mem,wan,limited}
build=build

# Configured as tools/test.sh configures the plain build, so the mirrors' test CA is trusted.
tools/build.sh "$build" -DNORVIK_SANITIZE= -DNORVIK_CA_BUNDLE="$PWD/$build/test-ca/ca.pem" >/dev/null
cmake --build "$build" -j2 --target norvik_download_bench >/dev/null
python3 bench/download_bench.py --build "$build" --ca "$PWD/$build/test-ca/ca.pem" \
    --rounds "$rounds" --scheme "${NORVIK_BENCH_SCHEME:-https}" --scenarios "$scenarios"
