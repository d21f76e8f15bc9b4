#!/usr/bin/env bash
# Takes the pictures of the program that the README and the software-centre metadata show: the
# built vault on a private virtual display, driven as in the end-to-end tests through set-up,
# unlock, a document open beside the browser, the password generator and the options. Writes
# media/{setup,unlock,editor,generator,options}.png (256 colours, a few dozen kB each).
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build; configured and built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" != --on-display ]]; then
    build=$(realpath -m "${1:-build}")
    scripts/setup.sh --tests
    [[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLARKVANE_TESTS=ON >/dev/null
    cmake --build "$build" -j2 --target larkvane e2e_close_window e2e_wait_frames >/dev/null
    exec scripts/with-display.sh env E2E_CLOSE_WINDOW="$build/tests/e2e_close_window" \
        E2E_WAIT_FRAMES="$build/tests/e2e_wait_frames" "$PWD/scripts/screenshots.sh" --on-display "$build/larkvane"
fi

source tests/e2e/lib.sh
e2e_init "$2" screenshots
media=$E2E_SOURCE_DIR/media
PASSWORD='Lark-vane_2026!X'

# A few documents to browse, encrypted as the vault keeps them.
DOCS="$E2E_WORK/Documents"
mkdir -p "$DOCS/Archive" "$DOCS/Travel"
e2e_write_document "$DOCS/letter to Ana.txt" "$PASSWORD" $'Dear Ana,\n\nthe keys to the boat house are with Mr Olsen at number 12.\nThe alarm code is the year the lighthouse was built, backwards.\n\nSee you in June,\nMarta'
e2e_write_document "$DOCS/accounts.txt" "$PASSWORD" $'Bank: 4471-0098-2210\nInsurance: policy HX-22817'
e2e_write_document "$DOCS/recipes.txt" "$PASSWORD" $'Plum cake\n- 500 g plums\n- 200 g flour'
e2e_write_document "$DOCS/wifi at the cabin.txt" "$PASSWORD" $'Network: Cabin-5G\nPassword: moss-and-pine-47'

# Keeps one picture, reduced to 256 colours: the window has few of its own.
keep() {
    e2e_screenshot "$1"
    convert "$E2E_ARTIFACTS/$1.png" -strip -dither None -colors 256 "PNG8:$media/$1.png"
    echo "media/$1.png: $(stat -c %s "$media/$1.png") bytes"
}

e2e_start
e2e_click $((E2E_W2 + 150)) $((E2E_H2 - 80))
e2e_type "$PASSWORD"
e2e_click $((E2E_W2 + 150)) $((E2E_H2 + 20))
e2e_type "$PASSWORD"
keep setup
e2e_hold Return
e2e_wait_content "$E2E_WORK/src/Saves/saveStage.txt" "Stage: 1"

scans=$(e2e_count "$E2E_WORK/stdout.log" "Restarting disk scan...")
e2e_click $((E2E_W2 - 100)) $((E2E_H2 + 20))
e2e_type "$PASSWORD"
keep unlock
e2e_hold Return
e2e_wait_for "$E2E_WORK/stdout.log" "Restarting disk scan..." $((scans + 1))

e2e_browse_to "$DOCS/"
e2e_click_row "$DOCS" "letter to Ana.txt"
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/letter to Ana.txt"
e2e_move 1200 700
keep editor

e2e_click 140 730
e2e_move 1200 700
keep generator

e2e_click 176 16
e2e_move 1200 700
keep options

e2e_close
