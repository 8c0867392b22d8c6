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
product=$work/product
mkdir -p "$product/lib" "$product/media" "$product/text"

# Program code: real shared libraries, cut off at 90 MiB.
budget=$((90 * 1024 * 1024))
while IFS= read -r library; do
    size=$(stat -c %s "$library")
    take=$((size < budget ? size : budget))
    head -c "$take" "$library" >"$product/lib/$(basename "$library")"
    budget=$((budget - take))
    [ "$budget" -gt 0 ] || break
done < <(find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' | sort)
cp "$build/demo-product/Norvik Zentaro Downloader.exe" "$product/"

# Media and compressed assets: incompressible, 120 MiB in files of 4 to 16 MiB.
for size in 16 12 4 8 16 12 4 8 12 8 12 8; do
    head -c $((size * 1024 * 1024)) /dev/urandom >"$product/media/asset-$size-$RANDOM.bin"
done
# Texts: 24 MiB of language tables and help pages.
for language in en de fr es it ja; do
    seq 1 160000 | awk -v l="$language" \
        '{printf "\"%s.key_%d\": \"Text %d of the %s table, shown in dialog %d.\",\n", l, $1, $1*7, l, $1%97}' \
        >"$product/text/$language.json"
done

printf '#!/bin/sh\nexit 0\n' >"$work/uninstall.exe"
"$build/norvik-package" --product "$product" --uninstaller "$work/uninstall.exe" \
    --output "$work/setup.exe" --release-date 2024-05-20 >/dev/null
echo "package: $(( $(stat -c %s "$work/setup.exe") / 1024 / 1024 )) MiB," \
     "product: $(du -sm "$product" | cut -f1) MiB"
rm -rf "$product"
# The extraction's own progress lines are left out.
"$build/bench/norvik_unpack_bench" "$work/setup.exe" "$work" "$rounds" 2>"$work/stderr.log" |
    grep -v '^Temp File : ' || { grep -v '^now pos is' "$work/stderr.log" >&2; exit 1; }
