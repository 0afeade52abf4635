#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, builds the Release plug-in and installs its
# bundle into ~/.vst3, where VST3 hosts look. Run from anywhere, as root (or with sudo rights).
#   KALUSTRA_EDITION=-1 tools/build-and-install.sh   builds and installs another edition instead.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALUSTRA_BUILD_DIR:-$here/build-release}"
edition="${KALUSTRA_EDITION:-3}"

source "$here/tools/packages.sh"
install_packages "${build_packages[@]}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DKALUSTRA_EDITION="$edition" -DKALUSTRA_ALL_EDITIONS=OFF \
      -DKALUSTRA_BUILD_TESTS=OFF -DKALUSTRA_BUILD_BENCH=OFF
cmake --build "$build" --parallel "$(nproc)"
cmake --install "$build"

echo "Installed: $(ls -d "$HOME"/.vst3/*.vst3 | tr '\n' ' ')"
