#!/usr/bin/env bash
# Rebuilds the skin pictures into resources/skin (extra arguments, e.g. --preview DIR, pass on).
set -euo pipefail; cd "$(dirname "$0")/../.."; cmake --build build --target norvik-skin-generator -j2 && build/tools/skin/norvik-skin-generator resources/skin "$@"
