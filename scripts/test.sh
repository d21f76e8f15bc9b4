#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under a virtual X display,
# then builds the unit and frame tests with AddressSanitizer + UndefinedBehaviorSanitizer and
# runs them too.  Set LARKVANE_SKIP_SANITIZE=1 to skip the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

export LARKVANE_SOURCE_DIR="$PWD"
display=(scripts/with-display.sh)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLARKVANE_TESTS=ON -DLARKVANE_BENCH=ON >/dev/null
cmake --build build -j2 >/dev/null
"${display[@]}" ctest --test-dir build --output-on-failure

if [[ "${LARKVANE_SKIP_SANITIZE:-0}" != 1 ]]; then
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLARKVANE_SANITIZE=ON -DLARKVANE_TESTS=ON \
          -DLARKVANE_BENCH=OFF >/dev/null
    cmake --build build-asan -j2 --target unit_tests frame_tests >/dev/null
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    "${display[@]}" ctest --test-dir build-asan --output-on-failure -L 'unit|frame'
fi

# Fault injection: every durable write failing at each of its steps through a failing stand-in,
# on a full tmpfs, a read-only mount and under a file-size limit (the mounts need root, as in CI;
# skipped with the reason otherwise), and a save killed at 200 random moments. Prints the fault
# table. The sanitizer build runs the table once more, without the timing-bound kill test.
build/tests/fault_tests
if [[ "${LARKVANE_SKIP_SANITIZE:-0}" != 1 ]]; then
    cmake --build build-asan -j2 --target fault_tests >/dev/null
    build-asan/tests/fault_tests --gtest_filter='DurableWriteFaults.*'
fi

# Fuzzing, part of the sanitizer pass: each libFuzzer target (clang, ASan + UBSan) runs from its
# seed corpus for LARKVANE_FUZZ_SECONDS (default 30); a crash or a broken property fails the run.
# Set LARKVANE_SKIP_FUZZ=1 to skip it. Longer campaigns: scripts/fuzz.sh TARGET SECONDS.
if [[ "${LARKVANE_SKIP_SANITIZE:-0}" == 1 || "${LARKVANE_SKIP_FUZZ:-0}" == 1 ]]; then
    echo "Fuzzing skipped: LARKVANE_SKIP_SANITIZE or LARKVANE_SKIP_FUZZ is 1"
else
    scripts/fuzz.sh all "${LARKVANE_FUZZ_SECONDS:-30}"
fi

# The Windows program, cross-built with mingw-w64 (libraries cached outside the clone), and its
# tests under Wine. Set LARKVANE_SKIP_WINDOWS=1 to leave them out.
if [[ "${LARKVANE_SKIP_WINDOWS:-0}" == 1 ]]; then
    echo "Windows tests skipped: LARKVANE_SKIP_WINDOWS is 1"
else
    scripts/test-windows.sh
fi

# The Debian package: made with scripts/package.sh (which leaves build/ configured for the
# program alone), checked with desktop-file-validate and lintian, installed, run from an empty
# home through first run, restart and unlock, then removed and purged. Needs root for apt-get,
# as in CI; skipped with the reason otherwise.
scripts/with-display.sh \
    env E2E_CLOSE_WINDOW="$PWD/build/tests/e2e_close_window" E2E_WAIT_FRAMES="$PWD/build/tests/e2e_wait_frames" \
    tests/package/test_package.sh build
