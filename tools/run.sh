#!/usr/bin/env bash
# The main job: sets up, builds and runs the installer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh build
exec build/norvik-setup
