#!/usr/bin/env bash
# Builds the Windows program and its tests (scripts/build-windows.sh --tests) and runs them under
# Wine on a virtual X display through ctest: the unit tests that hold on Windows, the Win32
# layers' tests, the frame tests, and the end-to-end test of the unpacked zip. Wine runs in a
# private prefix under the cache folder, made once; its server is ended at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

start=$SECONDS
scripts/build-windows.sh --tests
echo "Windows build: $((SECONDS - start)) s"

cache=${LARKVANE_WINDOWS_CACHE:-$HOME/.cache/larkvane-windows}
# A prefix of its own (WINEPREFIX) keeps two runs on one machine from ending each other's Wine.
export WINEPREFIX=${WINEPREFIX:-$cache/wine-prefix} WINEDEBUG=-all
stop_wine() { timeout 30 wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

# The end-to-end test drives the window with the Linux build's X tools; made here when missing.
tools=build-windows/host-tools
mkdir -p "$tools"
for tool in close_window wait_frames; do
    if [[ ! -x $tools/$tool || tests/e2e/tools/$tool.cpp -nt $tools/$tool ]]; then
        g++ -O2 -Wall -Wextra -o "$tools/$tool" "tests/e2e/tools/$tool.cpp" -lXdamage -lX11
    fi
done
export E2E_CLOSE_WINDOW=$root/$tools/close_window E2E_WAIT_FRAMES=$root/$tools/wait_frames

start=$SECONDS
cmake/wine-run.sh   # makes the prefix on first use (wineboot -i)
# The prefix is kept between runs; what earlier runs left in its temporary folder is not.
find "$WINEPREFIX"/drive_c/users/*/Temp -mindepth 1 -maxdepth 1 -exec rm -rf {} + 2>/dev/null || true
echo "Wine prefix ready: $((SECONDS - start)) s"

start=$SECONDS
scripts/with-display.sh ctest --test-dir build-windows --output-on-failure
echo "Windows tests: $((SECONDS - start)) s"
