#!/usr/bin/env bash
# Makes a 140 MiB setup file with the packaging tool (shared libraries, media-like random data
# and text, as a product carries them), then times UnpackSetupFile against a plain `7zz x` of
# the same archive, alternating. The last line reads
#   unpack: ours=<seconds> 7zz=<seconds> ratio=<ours/7zz>
# Usage: bench/unpack.sh [build-folder] [rounds]   (defaults: build, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-5}

cmake --build "$build" -j2 --target norvik-package norvik_demo_product norvik_unpack_bench >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/norvik-unpack-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
bench/make_package.sh "$build" "$work"
# The extraction's own progress lines are left out.
"$build/bench/norvik_unpack_bench" "$work/setup.exe" "$work" "$rounds" 2>"$work/stderr.log" |
    grep -v '^Temp File : ' || { grep -v '^now pos is' "$work/stderr.log" >&2; exit 1; }
