#!/usr/bin/env bash
# What an idle vault costs in each stage: the built program runs under the current X display
# (start it under xvfb-run), is driven into each stage with xdotool and left alone; for each stage
# the script prints the lines written to standard output and error, and the CPU time used, over
# the measuring period, both per minute.
# Usage: bench/idle_cost.sh path/to/larkvane [seconds per stage, default 20]
# A benchmark, not a test: it reports figures and checks nothing.
set -euo pipefail

binary=$(realpath "$1")
seconds=${2:-20}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/larkvane-idle-XXXXXX)
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
[[ -n "${DISPLAY:-}" ]] || { echo "no X display: run under xvfb-run" >&2; exit 1; }

mkdir -p "$work/src/Saves" "$work/docs"
ln -s "$source_dir/src/Textures" "$work/src/Textures"
ln -s "$source_dir/src/Fonts" "$work/src/Fonts"
password='Idle-cost-bench!'
key=$(printf '%s' "$password" | xxd -p -c 256)
printf 'a short note' | openssl enc -aes-128-cbc -K "$key" -iv 00000000000000000000000000000000 |
    xxd -p -c 100000 | tr 'a-f' 'A-F' >"$work/docs/note.txt"

(cd "$work" && exec "$binary" >"$work/out.log" 2>"$work/err.log") &
pid=$!
window=""
for _ in $(seq 1 100); do
    window=$(xdotool search --pid "$pid" --onlyvisible --name 'Larkvane|Vendrel' 2>/dev/null | head -n1 || true)
    [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || { echo "the window did not appear" >&2; exit 1; }
xdotool windowmove --sync "$window" 0 0 >/dev/null 2>&1 || true
xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
sleep 2

click() {
    xdotool mousemove --window "$window" "$1" "$2"; sleep 0.3
    xdotool mousedown 1; sleep 0.3; xdotool mouseup 1; sleep 0.3
}
type_text() { xdotool type --delay 60 -- "$1"; sleep 0.4; }
enter() { xdotool keydown Return; sleep 0.3; xdotool keyup Return; sleep 0.5; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
lines() { cat "$work/out.log" "$work/err.log" | wc -l; }

# Warns when a stage was not reached, so a figure is never read for the wrong stage.
reached() {
    for _ in $(seq 1 50); do
        grep -qF -- "$1" "$work/out.log" && return 0
        sleep 0.1
    done
    echo "warning: '$1' not seen; the next figures may be of another stage" >&2
}

measure() {
    local name=$1
    # Rest the pointer outside every control, then let the stage settle.
    xdotool mousemove --window "$window" 1200 790
    sleep 2
    local lines0 ticks0 lines1 ticks1 hz
    hz=$(getconf CLK_TCK)
    lines0=$(lines); ticks0=$(cpu_ticks)
    sleep "$seconds"
    lines1=$(lines); ticks1=$(cpu_ticks)
    awk -v n="$name" -v l=$((lines1 - lines0)) -v t=$((ticks1 - ticks0)) -v s="$seconds" -v hz="$hz" \
        'BEGIN { printf "%-28s %10.0f lines/min %8.1f %% of one core\n", n, l * 60 / s, 100 * t / hz / s }'
}

measure "set-up screen"
click 890 327; type_text "$password"
click 890 427; type_text "$password"
enter
grep -q "Stage: 1" "$work/src/Saves/saveStage.txt" 2>/dev/null || echo "warning: no vault was created" >&2
measure "locked"
click 640 427; type_text "$password"
enter
reached "Restarting disk scan..."
measure "unlocked browser"
click 140 67; type_text "$work/docs/"; enter
sleep 1
click 120 $((377 + 36 + 10))
reached "Opening file: "
measure "editor open (small note)"
