#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under a virtual X display,
# then builds the unit and frame tests with AddressSanitizer + UndefinedBehaviorSanitizer and
# runs them too.  Set LARKVANE_SKIP_SANITIZE=1 to skip the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

export LARKVANE_SOURCE_DIR="$PWD"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp")

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLARKVANE_TESTS=ON -DLARKVANE_BENCH=ON >/dev/null
cmake --build build -j2 >/dev/null
"${xvfb[@]}" ctest --test-dir build --output-on-failure

if [[ "${LARKVANE_SKIP_SANITIZE:-0}" != 1 ]]; then
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLARKVANE_SANITIZE=ON -DLARKVANE_TESTS=ON \
          -DLARKVANE_BENCH=OFF >/dev/null
    cmake --build build-asan -j2 --target unit_tests frame_tests >/dev/null
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    "${xvfb[@]}" ctest --test-dir build-asan --output-on-failure -L 'unit|frame'
fi
