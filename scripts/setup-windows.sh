#!/usr/bin/env bash
# Installs whatever the Windows cross-build needs that is missing: mingw-w64, the tools that fetch
# and unpack Debian source packages, ImageMagick for the program's icon, NSIS for the installer,
# and with --tests Wine (64-bit only: no i386 multiarch) and
# the X tools the Windows tests drive it with.
# Usage: scripts/setup-windows.sh [--tests]
set -euo pipefail

packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 cmake make ccache dpkg-dev xz-utils
          ca-certificates debian-archive-keyring zip fonts-inconsolata fonts-dejavu-extra
          fonts-dejavu-core fonts-droid-fallback fonts-nanum fonts-symbola imagemagick nsis)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(wine wine64 xvfb xauth xdotool xclip openssl xxd unzip g++ libx11-dev libxdamage-dev)
fi

"$(dirname "$0")/install-packages.sh" "${packages[@]}"
