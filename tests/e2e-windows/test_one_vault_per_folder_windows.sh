#!/usr/bin/env bash
# One vault per folder, the Windows program under Wine: the zip unpacked into two folders. A
# second start on the first folder ends with status 0 and one line while the first keeps running
# and still saves; once the first is killed (-9), a new start on its folder runs and unlocks; the
# other folder's vault runs beside them all along.
# Usage: test_one_vault_per_folder_windows.sh larkvane-windows-x64.zip   (E2E_CLOSE_WINDOW, E2E_WAIT_FRAMES set)
source "$(dirname "$0")/lib.sh"
ZIP=$(realpath "$1")
# As on Linux, though Wine's start of a process is part of it (about a second here).
SECOND_START_LIMIT=5

e2e_windows_init windows-one-vault
FIRST=$E2E_WORK
OTHER=$E2E_WORK/other
mkdir -p "$OTHER"
(cd "$FIRST" && unzip -q "$ZIP")
(cd "$OTHER" && unzip -q "$ZIP")

# A new vault's window is the one not known yet.
e2e_find_window() { e2e_find_unknown_window; }

start_in() {
    local folder=$1 scans
    scans=$(e2e_count "$folder/stdout.log" "Drives found: ")
    (cd "$folder" && exec env LARKVANE_WINE_TIMEOUT=300 "$WINE_RUN" larkvane.exe \
        >>"$folder/stdout.log" 2>>"$folder/stderr.log") &
    E2E_PID=$!
    e2e_wait_started "$folder/stdout.log" "$scans"
    known_windows+="$E2E_WINDOW "
}

PASSWORD='Quiet#Harbor2026'
start_in "$FIRST"
first_pid=$E2E_PID first_window=$E2E_WINDOW
start_in "$OTHER"
other_pid=$E2E_PID other_window=$E2E_WINDOW
E2E_HELPER_PIDS+=("$other_pid")

started=$(e2e_now)
status=0
(cd "$FIRST" && exec "$WINE_RUN" larkvane.exe >"$E2E_WORK/second.out" 2>"$E2E_WORK/second.err") || status=$?
e2e_passed "$started" "$SECOND_START_LIMIT" && e2e_fail "the second start took $SECOND_START_LIMIT s or more to end"
printf 'Second start ended after %.1f s\n' "$(awk -v a="$started" -v b="$(e2e_now)" 'BEGIN { print b - a }')"
e2e_expect_eq "$status" 0 "exit status of the second start"
e2e_expect_eq "$(tr -d '\r' <"$E2E_WORK/second.out")" \
    "Larkvane is already open on $(winpath "$FIRST/src/Saves"); its window was asked to come to the front." \
    "the second start's output"
kill -0 "$first_pid" 2>/dev/null || e2e_fail "the first vault ended"
kill -0 "$other_pid" 2>/dev/null || e2e_fail "the other folder's vault ended"

# The first vault still works: it saves its master password.
E2E_PID=$first_pid E2E_WINDOW=$first_window
xdotool windowraise "$first_window"   # from under the other window: no window manager does it here
e2e_focus
e2e_create_vault "$PASSWORD"

# Killed as a crash kills it: the Wine process behind the window, at once.
wine_pid=$(xprop -id "$first_window" _NET_WM_PID | sed -n 's/.* = \([0-9]*\)$/\1/p')
[[ -n "$wine_pid" ]] || e2e_fail "the first window names no process"
kill -KILL "$wine_pid"
e2e_until "the first vault did not end after kill -9" e2e_ended
wait "$first_pid" 2>/dev/null || true
known_windows=${known_windows/ $first_window / }   # the server may give its id out again
start_in "$FIRST"
e2e_unlock "$PASSWORD"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status after the kill"

kill -0 "$other_pid" 2>/dev/null || e2e_fail "the other folder's vault ended"
E2E_PID=$other_pid E2E_WINDOW=$other_window
xdotool windowraise "$other_window"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status of the other folder's vault"
echo PASS
