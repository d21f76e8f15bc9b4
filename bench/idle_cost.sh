#!/usr/bin/env bash
# What the vault costs while nobody touches it, and how fast it runs while somebody does. The
# built program runs under the current X display (start it under scripts/with-display.sh) and is driven into each
# state with xdotool (the end-to-end tests' helpers); in each state the script reads, over the
# measuring period: the lines written to standard output and error (per minute), the CPU time
# used (% of one core, from /proc/<pid>/stat), the frames presented (window repaints, counted by
# the wait_frames tool) and the resident memory at the end. States: set-up screen, locked,
# unlocked browser, the browser while the pointer sweeps over it, the editor on a short note and
# on a 1 MB document, and the window unfocused behind another program's window. Then it types at
# 30 characters/s into the editor after 5 s without input, saves, and checks that the saved
# document grew by exactly what was typed.
# Usage: bench/idle_cost.sh path/to/larkvane [seconds per state, default 10]
# The tools of the end-to-end tests are taken from $E2E_WAIT_FRAMES and $E2E_CLOSE_WINDOW, or
# else from tests/ beside the binary.
# A benchmark, not a test: it reports figures; it stops only when a state can't be reached.
set -euo pipefail

binary=$(realpath "$1")
seconds=${2:-10}
E2E_WAIT_FRAMES=${E2E_WAIT_FRAMES:-$(dirname "$binary")/tests/e2e_wait_frames}
E2E_CLOSE_WINDOW=${E2E_CLOSE_WINDOW:-$(dirname "$binary")/tests/e2e_close_window}
source "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_init "$binary" idle_cost

password='Idle-cost-bench!'
# Each document alone in its folder: its row is the one after "..", however the folder is sorted.
docs="$E2E_WORK/docs"
mkdir -p "$docs/note" "$docs/big"
e2e_write_document "$docs/note/note.txt" "$password" 'a short note'
# 12,375 lines of 79 characters and a line break: 990,000 bytes, just under the editor's capacity.
printf '%s' "$password" | xxd -p -c 256 >"$E2E_WORK/key"
awk 'BEGIN { for (i = 0; i < 12375; ++i) printf "%05d %-73.73s\n", i, "the quick brown fox jumps over the lazy dog while the vault keeps watch ....." }' |
    openssl enc -aes-128-cbc -K "$(cat "$E2E_WORK/key")" -iv 00000000000000000000000000000000 |
    xxd -p | tr -d '\n' | tr 'a-f' 'A-F' >"$docs/big/big.txt"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$E2E_PID/stat"; }
rss_mib() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$E2E_PID/status"; }
lines() { cat "$E2E_WORK/stdout.log" "$E2E_WORK/stderr.log" | wc -l; }

printf '%-30s %10s %14s %9s %8s\n' state lines/min "% of one core" frames/s "RSS MiB"

# Measures the current state. "rest": the pointer rests outside every control and the program is
# left alone for 2 s first; "move": the pointer sweeps the browser column meanwhile.
measure() {
    local name=$1 mode=${2:-rest} hz lines0 ticks0 lines1 ticks1 counted taken counter mover=""
    if [[ $mode == rest ]]; then
        xdotool mousemove --window "$E2E_WINDOW" 1200 790
        sleep 2
    fi
    hz=$(getconf CLK_TCK)
    "$E2E_WAIT_FRAMES" "$E2E_WINDOW" 1000000000 "$seconds" >"$E2E_WORK/frames" 2>/dev/null &
    counter=$!
    if [[ $mode == move ]]; then
        # One xdotool process for the whole sweep, a move every 5 ms: more often than frames come.
        local -a sweep=()
        local i steps
        steps=$(awk -v s="$seconds" 'BEGIN { printf "%d", s / 0.005 + 100 }')
        for ((i = 0; i < steps; ++i)); do
            sweep+=(mousemove --window "$E2E_WINDOW" $((20 + (i * 7) % 240)) $((120 + (i * 3) % 560)) sleep 0.005)
        done
        xdotool "${sweep[@]}" &
        mover=$!
        E2E_HELPER_PIDS+=("$mover")
    fi
    lines0=$(lines); ticks0=$(cpu_ticks)
    wait "$counter" || true
    lines1=$(lines); ticks1=$(cpu_ticks)
    if [[ -n "$mover" ]]; then kill "$mover" 2>/dev/null || true; wait "$mover" 2>/dev/null || true; fi
    read -r counted taken <"$E2E_WORK/frames" || { counted=0; taken=$seconds; }
    awk -v n="$name" -v l=$((lines1 - lines0)) -v t=$((ticks1 - ticks0)) -v s="$taken" -v hz="$hz" \
        -v f="$counted" -v r="$(rss_mib)" \
        'BEGIN { printf "%-30s %10.0f %14.1f %9.1f %8s\n", n, l * 60 / s, 100 * t / hz / s, f / s, r }'
}

# Clicks into the open document, leaves the program alone for 5 s, types at 30 characters/s,
# saves with Ctrl+S and reports whether the saved text grew by exactly the typed characters.
typing_check() {
    local name=$1 file=$2 x=$3 y=$4 phrase='the first key after a rest counts too 0123456789'
    local before after saves
    e2e_read_document "$file" "$password" >"$E2E_WORK/before.txt"
    e2e_click "$x" "$y"
    xdotool mousemove --window "$E2E_WINDOW" 1200 790
    sleep 5
    xdotool type --delay 33 -- "$phrase"
    saves=$(e2e_count "$E2E_WORK/stdout.log" "Saved at: $file")
    e2e_hold ctrl+s
    e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $file" $((saves + 1))
    e2e_read_document "$file" "$password" >"$E2E_WORK/after.txt"
    before=$(wc -c <"$E2E_WORK/before.txt")
    after=$(wc -c <"$E2E_WORK/after.txt")
    if grep -qF -- "$phrase" "$E2E_WORK/after.txt" && ((after - before == ${#phrase})); then
        printf '%-30s %d characters at 30/s after 5 s idle: none lost\n' "$name" "${#phrase}"
    else
        printf '%-30s %d characters at 30/s after 5 s idle: LOST (the document grew by %d)\n' \
            "$name" "${#phrase}" $((after - before))
    fi
}

# Lists a folder: the path field is emptied (Shift+Backspace) before the path is typed.
browse() {
    e2e_click 140 67
    e2e_key shift+BackSpace
    e2e_type "$1"
    e2e_hold Return
}

# Opens a document of the bench, the n-th time its "Opening file" line is written. The file is
# the row after ".." where the folder is sorted; earlier builds listed folders unsorted, with the
# file first, so row 0 is tried next (after the ".." a miss entered, the folder is listed again).
open_document() {
    local name=$1 n=$2 row start
    for row in 1 0; do
        browse "$docs/$name/"
        e2e_click 120 $((377 + 36 * row + 10))
        start=$(e2e_now)
        until e2e_passed "$start" 3; do
            e2e_has_lines "$E2E_WORK/stdout.log" "Opening file: $docs/$name/$name.txt" "$n" && return 0
            sleep 0.05
        done
        e2e_screenshot "missed-$name-row-$row"
    done
    e2e_fail "$name.txt did not open (screenshots in $E2E_ARTIFACTS)"
}

e2e_start
measure "set-up screen"
e2e_create_vault "$password"
measure "locked"
e2e_unlock "$password"
measure "unlocked browser"
browse "$docs/"
measure "browser, pointer moving" move
open_document note 1
measure "editor, short note"
open_document big 1
measure "editor, 1 MB document"

# Another program's window takes the focus, the vault's editor on the 1 MB document behind it.
xmessage -title larkvane-bench-other -geometry 300x120+1560+200 "another program" &
E2E_HELPER_PIDS+=($!)
other=""
find_other() { other=$(xdotool search --name larkvane-bench-other 2>/dev/null | head -n1 || true); [[ -n "$other" ]]; }
e2e_until "the other window did not appear" find_other
xdotool windowfocus --sync "$other" >/dev/null 2>&1 || xdotool windowfocus "$other"
measure "unfocused"
e2e_focus

open_document note 2
typing_check "typing, short note" "$docs/note/note.txt" 900 600
open_document big 2
typing_check "typing, 1 MB document" "$docs/big/big.txt" 900 300
