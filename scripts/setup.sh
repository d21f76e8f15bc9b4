#!/usr/bin/env bash
# Installs whatever Larkvane needs that is missing, and puts the fonts in place.
# Usage: scripts/setup.sh [--tests] [--package]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config libsfml-dev libstb-dev libcrypto++-dev libglib2.0-dev
          libx11-dev libgl-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra fonts-inconsolata
          fonts-droid-fallback fonts-nanum fonts-symbola xdg-utils
          dpkg-dev xz-utils ca-certificates debian-archive-keyring)
# The clipboard reads other programs' text through XCB on Xlib's connection, so it can wipe the replies.
packages+=(libx11-xcb-dev)
if [[ " $* " == *" --tests "* ]]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-xkb-utils libgl1-mesa-dri
               imagemagick openssl xxd xclip python3 python3-pil python3-dbusmock dbus
               libxdamage-dev x11-utils openbox wmctrl
               clang libclang-rt-14-dev)
fi
# The Debian package: its dependencies, icons, compressed documents, and the checks on it
# (lintian, the menu entry's and the software-centre metadata's validators).
if [[ " $* " == *" --package "* ]]; then
    packages+=(dpkg-dev file imagemagick gzip desktop-file-utils lintian appstream)
fi

scripts/install-packages.sh "${packages[@]}"

# Dear ImGui with 32-bit characters, built once from Debian's source into a cache outside the clone.
scripts/imgui-deps.sh linux >/dev/null

# The editor and the panels use a monospace font (Inconsolata) and a bold sans (DejaVu Sans Condensed Bold);
# what they lack comes from DejaVu Sans, Droid Sans Fallback (Chinese, Japanese), Nanum Gothic
# (Korean) and Symbola (emoji, symbols), in that order (ui/FallbackFonts.h).
mkdir -p src/Fonts src/Saves
link_font() {
    local target=$1 name=$2
    if [[ "$(readlink "src/Fonts/$name" 2>/dev/null)" != "$target" ]]; then
        ln -sfn "$target" "src/Fonts/$name"
    fi
}
link_font /usr/share/fonts/truetype/inconsolata/Inconsolata.otf consolas.ttf
link_font /usr/share/fonts/truetype/inconsolata/Inconsolata.otf consolas.TTF
link_font /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf thick3.ttf
link_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf DejaVuSans.ttf
link_font /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf DroidSansFallbackFull.ttf
link_font /usr/share/fonts/truetype/nanum/NanumGothic.ttf NanumGothic.ttf
link_font /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf Symbola_hint.ttf
