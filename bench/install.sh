#!/usr/bin/env bash
# Times one whole install, from the press of the main button to the finished page, of a 140 MiB
# package from five loopback mirrors each held to 20 MB/s, phase by phase (mirror check,
# download, verification, unpack, registration, and the fixed waits apart), against aria2c
# fetching the same file (Metalink with the per-MiB MD5s, five mirrors) plus `7zz x` of it;
# alternating, ROUNDS times. The last line reads
#   install: ours=<seconds> peer=<seconds> ratio=<ours/peer> waits=<seconds of the fixed waits>
# (medians; ours excludes the waits). The last round's log lines, timed, are kept in
# build/install-bench-trace.txt.
# Usage: bench/install.sh [rounds]   (default 3; needs root for the mirrors' ports 80 and 443;
# mirrors on NORVIK_FARM_SUBNET, 127.0.0 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=build
subnet=${NORVIK_FARM_SUBNET:-127.0.0}

# Configured as tools/test.sh configures the plain build, so the mirrors' test CA is trusted.
tools/build.sh "$build" -DNORVIK_SANITIZE= -DNORVIK_CA_BUNDLE="$PWD/$build/test-ca/ca.pem" >/dev/null
cmake --build "$build" -j2 --target norvik-package norvik_demo_product norvik_install_bench >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/norvik-install-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mirrors=()
for host in 2 3 4 5 6; do
    mirrors+=(--mirror "https://$subnet.$host/download/NorvikSetup.exe")
done
bench/make_package.sh "$build" "$work" --manifest "$work/manifest.cfg" "${mirrors[@]}"
mv "$work/setup.exe" "$work/NorvikSetup.exe"
python3 bench/install_bench.py --bench "$build/bench/norvik_install_bench" \
    --ca "$PWD/$build/test-ca/ca.pem" --package "$work/NorvikSetup.exe" \
    --manifest "$work/manifest.cfg" --subnet "$subnet" --work "$work" --rounds "$rounds" \
    --trace "$build/install-bench-trace.txt"
