#!/usr/bin/env bash
# Under a window manager (openbox) a size change keeps the vault's one window: maximised, resized
# step by step, and started on a screen smaller than the window (the manager shrinks it at once),
# the window id stays, the vault keeps drawing, takes clicks where its new layout puts things,
# uses little processor time, and ends when the manager closes it.
# Each screen size runs on a display of its own, so the manager never outlives this test's display.
# Usage: test_window_manager.sh <binary> [WIDTHxHEIGHT]
set -euo pipefail

if (($# == 1)); then
    command -v openbox >/dev/null && command -v wmctrl >/dev/null ||
        { echo "FAIL: openbox and wmctrl are needed (scripts/setup.sh --tests)" >&2; exit 1; }
    root=$(cd "$(dirname "$0")/../.." && pwd)
    for screen in 1920x1080 1366x768; do
        echo "--- screen $screen ---"
        LARKVANE_SCREEN="${screen}x24" "$root/scripts/with-display.sh" bash "$0" "$1" "$screen"
    done
    exit 0
fi

source "$(dirname "$0")/lib.sh"
SCREEN=$2
e2e_init "$1" "window_manager_$SCREEN"
SCREEN_W=${SCREEN%x*}
SCREEN_H=${SCREEN#*x}
PASSWORD='Managed-Window16'

openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
E2E_HELPER_PIDS+=("$!")
manager_runs() { wmctrl -m >/dev/null 2>&1; }
e2e_until "openbox did not take the display" manager_runs

# The start without lib.sh's move to the corner: the manager places the window.
(cd "$E2E_WORK" && exec "$E2E_BINARY" >>"$E2E_WORK/stdout.log" 2>>"$E2E_WORK/stderr.log") &
E2E_PID=$!
e2e_until "the window did not appear" e2e_find_window
e2e_wait_for "$E2E_WORK/stdout.log" "Drives found: "
WINDOW=$E2E_WINDOW

# The client window's size as "W H"; fails the test at once when the window is gone (the vault
# re-created it or ended). Called as size=$(size_of) || exit, the failure ends the test itself.
size_of() {
    local info
    if ! info=$(xwininfo -id "$WINDOW" 2>/dev/null); then
        echo "FAIL: the vault's window $WINDOW is gone" >&2
        return 1
    fi
    awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }' <<<"$info"
}
# The vault has exactly its first window, and draws into it.
same_window() {
    local found
    found=$(xdotool search --pid "$E2E_PID" --name 'Larkvane|Vendrel' 2>/dev/null | sort -u | tr '\n' ' ')
    e2e_expect_eq "$found" "$WINDOW " "windows of the vault $1"
    e2e_frames 10
}
# Processor time the vault used over the last two seconds, in percent of one core.
PROCESSOR_USE=0
span_is_quiet() {
    local ticks before after start end
    ticks=$(getconf CLK_TCK)
    before=$(awk '{ print $14 + $15 }' "/proc/$E2E_PID/stat")
    start=$(e2e_now)
    sleep 2  # the span measured, not a wait for anything
    after=$(awk '{ print $14 + $15 }' "/proc/$E2E_PID/stat")
    end=$(e2e_now)
    PROCESSOR_USE=$(awk -v t=$((after - before)) -v hz="$ticks" -v s="$start" -v e="$end" \
        'BEGIN { printf "%d", 100 * t / hz / (e - s) }')
    ((PROCESSOR_USE < 25))
}
# Left alone, the vault settles to its low frame rate within a few seconds (a second after the
# last input, longer while something on screen still moves): far below the endless
# re-creation's steady 80% of a core.
low_processor_use() {
    local start
    start=$(e2e_now)
    until span_is_quiet; do
        e2e_passed "$start" "$E2E_DEADLINE" && e2e_fail "the vault still used $PROCESSOR_USE% of a core $1"
    done
    echo "processor use $1: $PROCESSOR_USE%"
}
fits_screen() {
    local w h size
    size=$(size_of) || exit 1
    read -r w h <<<"$size"
    ((w <= SCREEN_W && h <= SCREEN_H))
}
near_size() {
    local w h size
    size=$(size_of) || exit 1
    read -r w h <<<"$size"
    ((w >= $1 - 12 && w <= $1 + 12 && h >= $2 - 40 && h <= $2 + 12))
}

if ((SCREEN_W < 1480)); then
    # The window is larger than the screen: the manager fits it at once.
    e2e_until "the manager did not fit the window to the screen" fits_screen
    same_window "after the manager fitted it"
    low_processor_use "fitted to the screen"
fi

wmctrl -i -r "$WINDOW" -b add,maximized_vert,maximized_horz
e2e_until "the window was not maximised" near_size "$SCREEN_W" "$((SCREEN_H - 25))"
same_window "after maximising"
low_processor_use "maximised"
e2e_expect_eq "$(xdotool getwindowname "$WINDOW")" "Vendrel v.6" "title after a resize"

# The set-up screen is laid out around the new centre, and clicks land there.
size=$(size_of) || exit 1
read -r width height <<<"$size"
E2E_W2=$((width / 2))
E2E_H2=$((height / 2))
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"
same_window "after set-up and unlock"
[[ "$(e2e_count "$E2E_WORK/stderr.log" "does not match")" == 0 ]] ||
    e2e_fail "a password check failed: $(cat "$E2E_WORK/stderr.log")"

# An edge dragged step by step: every step is followed, the window stays.
wmctrl -i -r "$WINDOW" -b remove,maximized_vert,maximized_horz
for step in "1000 600" "1100 650" "1240 700"; do
    read -r w h <<<"$step"
    wmctrl -i -r "$WINDOW" -e "0,-1,-1,$w,$h"
    e2e_until "the window did not take the size $w x $h" near_size "$w" "$h"
    same_window "after resizing to $w x $h"
done
low_processor_use "after resizing"

# Closed through the manager, as its title bar's close button does.
wmctrl -i -c "$WINDOW"
e2e_until "the program did not end after the manager closed its window" e2e_ended
E2E_STATUS=0
wait "$E2E_PID" || E2E_STATUS=$?
E2E_PID=""
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
