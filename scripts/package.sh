#!/usr/bin/env bash
# Installs what is missing and makes the Debian package build/larkvane_<version>_amd64.deb
# (CPack DEB): a Release build of the program alone, its pictures, font links, launcher, menu
# entry, icons and software-centre metadata, with build/larkvane_<version>_amd64.deb.sha256 beside it.
# Usage: scripts/package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --package

build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLARKVANE_TESTS=OFF -DLARKVANE_BENCH=OFF \
      -DLARKVANE_FUZZ=OFF -DLARKVANE_SANITIZE=OFF -DLARKVANE_PACKAGE=ON >/dev/null
cmake --build "$build" -j2 --target larkvane larkvane_package_files >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/larkvane_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || { echo "package.sh: $deb was not made" >&2; exit 1; }
# Its checksum beside it, for sha256sum -c in the same folder.
(cd "$(dirname "$deb")" && sha256sum "$(basename "$deb")" >"$(basename "$deb").sha256")
echo "$deb"
