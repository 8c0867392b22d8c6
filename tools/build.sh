#!/usr/bin/env bash
# Installs what the project needs from Debian's packages (only what is missing), then configures
# and builds. Usage: tools/build.sh [build-folder [cmake options...]]  (default folder: build)
#        tools/build.sh --packages-only   (installs, builds nothing)
# NORVIK_BUILD_TARGETS, when set, names the targets to build instead of all of them.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build pkg-config ccache
    libcurl4-openssl-dev libssl-dev openssl libboost-dev nlohmann-json3-dev
    libgtk-3-dev fonts-noto-cjk fonts-liberation2
    libgtest-dev libgmock-dev libbenchmark-dev
    7zip nginx python3 xvfb xauth xdotool imagemagick desktop-file-utils xdg-utils libglib2.0-bin aria2 lldb
    xcompmgr openbox xfwm4 dbus weston xwayland clang-14 libfuzzer-14-dev at-spi2-core
    python3-pyatspi dbus-daemon dbus-bin
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "build.sh: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -q -o DPkg::Lock::Timeout=600
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

[ "${1:-}" = "--packages-only" ] && exit 0

build_dir=${1:-build}
shift || true
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -G Ninja "${launcher[@]}" "$@"
targets=()
[ -z "${NORVIK_BUILD_TARGETS:-}" ] || targets=(--target ${NORVIK_BUILD_TARGETS})
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
