#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz and runs them.
# Usage: scripts/fuzz.sh TARGET SECONDS     one target (see fuzz/CMakeLists.txt), e.g. document 3600
#        scripts/fuzz.sh all SECONDS        every target in turn, SECONDS each
# A target starts from its committed seeds (fuzz/corpus/TARGET) and from what earlier runs here
# added (build-fuzz/corpus/TARGET). A crash, a sanitizer report or a broken property keeps the
# input in build-fuzz/crashes/ and fails the script; replay it with
#   build-fuzz/fuzz/fuzz_TARGET build-fuzz/crashes/TARGET-crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# != 2)) || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/fuzz.sh TARGET|all SECONDS" >&2
    exit 2
fi
all_targets=($(sed -n '/^set(LARKVANE_FUZZ_TARGETS/,/^)/{/^set(/d;/^)/d;s/^ *\([a-z_]*\).*/\1/p}' fuzz/CMakeLists.txt))
if [[ $1 == all ]]; then
    targets=("${all_targets[@]}")
elif [[ " ${all_targets[*]} " == *" $1 "* ]]; then
    targets=("$1")
else
    echo "unknown fuzz target '$1'; targets: ${all_targets[*]}" >&2
    exit 2
fi
seconds=$2

if ! command -v clang++ >/dev/null; then
    echo "clang++ is missing; scripts/setup.sh --tests installs it with libFuzzer" >&2
    exit 1
fi
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKVANE_FUZZ=ON \
      -DLARKVANE_TESTS=OFF -DLARKVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}" >/dev/null

# Readable stack traces where Debian's symbolizer is installed.
if [[ -z "${ASAN_SYMBOLIZER_PATH:-}" ]]; then
    for s in "$(command -v llvm-symbolizer || true)" /usr/lib/llvm-*/bin/llvm-symbolizer; do
        [[ -x "$s" ]] && export ASAN_SYMBOLIZER_PATH="$s" && break
    done
fi
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Targets that need files work in scratch folders made here, so a crash leaves nothing in /tmp.
export TMPDIR="$PWD/$build/fuzz-tmp"
mkdir -p "$TMPDIR" "$build/crashes"

final_stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -1; }
passed=0
failed=0
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t"
    log="$build/fuzz-$t.log"
    status=0
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$PWD/$build/crashes/$t-" "$build/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
    runs=$(final_stat number_of_executed_units "$log")
    rate=$(final_stat average_exec_per_sec "$log")
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
    if ((status == 0)) && [[ -n "$runs" ]]; then
        echo "fuzz $t: ${runs} runs in ${seconds} s (${rate}/s), ${edges:-?} edges, $(ls "$build/corpus/$t" | wc -l) inputs kept in $build/corpus/$t: ok"
        passed=$((passed + 1))
    else
        echo "fuzz $t: FAILED (exit $status) after ${runs:-?} runs; log $log"
        tail -n 60 "$log"
        ls -1 "$build/crashes/$t-"* 2>/dev/null || true
        failed=$((failed + 1))
    fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
