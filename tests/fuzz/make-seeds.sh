#!/usr/bin/env bash
# Rewrites the committed fuzz seeds in tests/fuzz/corpus with the project's own tools: setup files
# and their manifests from the packaging tool, values files from the key store, 7-Zip's own
# output on archives the packaging tool made. Run tools/fuzz.sh once first (it configures the
# build folder). Usage: tests/fuzz/make-seeds.sh [build-folder]  (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${1:-build-fuzz}
corpus=tests/fuzz/corpus
cmake --build "$build_dir" -j"$(nproc)" --target norvik-package norvik_fuzz_seed_maker
package=$build_dir/norvik-package
seven_zip=$(command -v 7zz || command -v 7z)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in ini_reader key_store_values manifest report_answer seven_zip_output setup_file; do
    rm -rf "${corpus:?}/$target"
    mkdir -p "$corpus/$target"
done

# A tiny product with fixed times, so the same tools make the same bytes.
mkdir -p "$work/product/bin" "$work/product/lang"
printf 'Norvik Zentaro Downloader\n' >"$work/product/readme.txt"
printf '#!/bin/sh\necho runs\n' >"$work/product/bin/Norvik Zentaro Downloader.exe"
printf 'language=de\n' >"$work/product/lang/de.ini"
printf '#!/bin/sh\nrm -rf "$(dirname "$0")"\n' >"$work/uninstall.exe"
find "$work/product" "$work/uninstall.exe" -exec touch -d 2026-01-01T00:00:00Z {} +
common=(--product "$work/product" --uninstaller "$work/uninstall.exe" --release-date 2026-01-01)
"$package" "${common[@]}" --output "$corpus/setup_file/x86.exe" \
    --manifest "$corpus/manifest/x86.cfg" --mirror http://127.0.0.2/download/NorvikSetup.exe \
    --mirror https://127.0.0.3/download/NorvikSetup.exe \
    --mirror https://cdn.zentaro.example/download/cdn.zentaro.example-setup.exe
"$package" "${common[@]}" --x64 --output "$corpus/setup_file/x64.exe" \
    --manifest "$corpus/manifest/x64.cfg" --mirror http://dl1.zentaro.example:8080/download/x64.exe
"$package" "${common[@]}" --7z-switch -psecret --output "$work/encrypted.exe"
cp resources/manifest/norvik_zentaro_downloader.cfg "$corpus/manifest/deployment.cfg"

# The archive inside a setup file: the header's offset at byte 32, the archive's offset and size
# at bytes 16 and 20 of the header.
archive_of() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
header = struct.unpack_from("<i", data, 32)[0]
offset, size = struct.unpack_from("<ii", data, header + 16)
open(sys.argv[2], "wb").write(data[offset:offset + size])
PY
}
# Run inside the work folder, so the output names no temporary path.
console_output() {
    rm -rf "$work/out"
    (cd "$work" && "$seven_zip" x "$1" -oout -bsp1 </dev/null 2>&1 || true) >"$2"
}
archive_of "$corpus/setup_file/x86.exe" "$work/clean.7z"
console_output clean.7z "$corpus/seven_zip_output/clean.txt"
archive_of "$work/encrypted.exe" "$work/encrypted.7z"
console_output encrypted.7z "$corpus/seven_zip_output/password.txt"
python3 - "$work/clean.7z" "$work/damaged.7z" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for i in range(40, 60):
    data[i] ^= 0xFF
open(sys.argv[2], "wb").write(data)
PY
console_output damaged.7z "$corpus/seven_zip_output/damaged.txt"
"$build_dir/tests/fuzz/norvik_fuzz_seed_maker" "$corpus/key_store_values"

# The debug settings file as the README shows it, and one forcing a language.
cat >"$corpus/ini_reader/debug_settings.ini" <<'INI'
[root]
setup_test_mode=1       ; logs "Test Mode : true"
show_info_view=1        ; opens the download info view beside the setup window
setup_test_language=1031 ; forces a UI language by its language id (1031 = German)
INI
printf '[ROOT]\r\nsetup_test_language = 0x804\r\n[other]\r\nshow_info_view=1\r\n' \
    >"$corpus/ini_reader/hex_language.ini"

# The statistics service's answers (as the report test service gives them) and a report text.
printf '{"result":{"res":true}}' >"$corpus/report_answer/accepted.json"
printf '{"result":{"res":false}}' >"$corpus/report_answer/refused.json"
cp tests/telemetry/fixtures/start_report.json "$corpus/report_answer/start_report.json"

du -sh "$corpus"/*
