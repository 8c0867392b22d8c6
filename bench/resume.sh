#!/usr/bin/env bash
# Kills a throttled download of a 140 MiB file at about half and starts it again: the restarted
# download keeps the partial file's good blocks and fetches only the rest. Prints
#   resume: file_mb=<MiB> before_kill_mb=<MiB> after_restart_mb=<MiB> missing_mb=<MiB>
# where after_restart_mb counts what the mirrors served after the restart and missing_mb the
# partial file's blocks that did not match their digests.
# Usage: bench/resume.sh   (needs root for the mirrors' ports 80 and 443; mirrors on
# NORVIK_FARM_SUBNET, 127.0.0 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build

# Configured as tools/test.sh configures the plain build, so the mirrors' test CA is trusted.
tools/build.sh "$build" -DNORVIK_SANITIZE= -DNORVIK_CA_BUNDLE="$PWD/$build/test-ca/ca.pem" >/dev/null
cmake --build "$build" -j2 --target norvik_download_bench >/dev/null
python3 bench/resume_bench.py --build "$build" --ca "$PWD/$build/test-ca/ca.pem"
