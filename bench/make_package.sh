#!/usr/bin/env bash
# Makes a 140 MiB setup file with the packaging tool from a product as products are made: about
# 90 MiB of the machine's shared libraries, 120 MiB of incompressible media-like data and 24 MiB
# of text tables, with the demo product's main program.
# Usage: bench/make_package.sh BUILD_FOLDER WORK_FOLDER [norvik-package options...]
#   → WORK_FOLDER/setup.exe
set -euo pipefail
build=$1
work=$2
shift 2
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
    --output "$work/setup.exe" --release-date 2024-05-20 "$@" >/dev/null
echo "package: $(( $(stat -c %s "$work/setup.exe") / 1024 / 1024 )) MiB," \
     "product: $(du -sm "$product" | cut -f1) MiB"
rm -rf "$product"
