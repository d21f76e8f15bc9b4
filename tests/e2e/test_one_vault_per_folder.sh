#!/usr/bin/env bash
# One vault per folder. A second start on a folder whose vault runs ends within 5 s with status 0
# and one line on standard output, and the running vault's window asks for attention; the first
# keeps running and still saves. Once the first is killed (-9), a new start on its folder runs and
# unlocks. A vault on another folder runs beside them all along.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" one_vault_per_folder

PASSWORD='Lark-vane_2026!X'
FIRST=$E2E_WORK
OTHER=$E2E_WORK/other
mkdir -p "$OTHER/src/Saves"
ln -s "$E2E_SOURCE_DIR/src/Textures" "$OTHER/src/Textures"
ln -s "$E2E_SOURCE_DIR/src/Fonts" "$OTHER/src/Fonts"

# Without a window manager the windows carry no process id: a new vault's window is the one
# that is not known yet.
known_windows=" "
e2e_find_window() {
    local window
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during start-up"
    for window in $(xdotool search --onlyvisible --name '^Larkvane' 2>/dev/null || true); do
        if [[ $known_windows != *" $window "* ]]; then
            E2E_WINDOW=$window
            return 0
        fi
    done
    return 1
}

# Starts a vault in a folder and waits for its window; E2E_PID and E2E_WINDOW are then its own.
start_in() {
    local folder=$1 scans
    scans=$(e2e_count "$folder/stdout.log" "Drives found: ")
    (cd "$folder" && exec "$E2E_BINARY" >>"$folder/stdout.log" 2>>"$folder/stderr.log") &
    E2E_PID=$!
    e2e_wait_started "$folder/stdout.log" "$scans"
    known_windows+="$E2E_WINDOW "
}

# The window asks for attention: the focus request of a program whose window is not in front.
asks_for_attention() {
    xprop -id "$1" WM_HINTS | grep -qi urgen
}

start_in "$FIRST"
first_pid=$E2E_PID first_window=$E2E_WINDOW
asks_for_attention "$first_window" && e2e_fail "the first window asks for attention before anything asked for it"

# The other folder's vault starts normally, and takes the focus.
start_in "$OTHER"
other_pid=$E2E_PID other_window=$E2E_WINDOW
E2E_HELPER_PIDS+=("$other_pid")

# The second start on the first folder.
started=$(e2e_now)
status=0
(cd "$FIRST" && exec timeout -k 1 10 "$E2E_BINARY" >"$E2E_WORK/second.out" 2>"$E2E_WORK/second.err") || status=$?
e2e_passed "$started" 5 && e2e_fail "the second start took 5 s or more to end"
e2e_expect_eq "$status" 0 "exit status of the second start"
e2e_expect_eq "$(cat "$E2E_WORK/second.out")" \
    "Larkvane is already open on $(realpath "$FIRST/src/Saves"); its window was asked to come to the front." \
    "the second start's output"
[[ ! -s "$E2E_WORK/second.err" ]] || e2e_fail "the second start wrote errors: $(cat "$E2E_WORK/second.err")"
e2e_until "the first vault's window did not ask for attention" asks_for_attention "$first_window"
kill -0 "$first_pid" 2>/dev/null || e2e_fail "the first vault ended"
kill -0 "$other_pid" 2>/dev/null || e2e_fail "the other folder's vault ended"

# The first vault still works: it saves its master password.
E2E_PID=$first_pid E2E_WINDOW=$first_window
xdotool windowraise "$first_window"   # from under the other window: no window manager does it here
e2e_focus
e2e_create_vault "$PASSWORD"

# Killed: the lock goes with it, and a new start on its folder runs and unlocks the vault.
kill -KILL "$first_pid"
e2e_until "the first vault did not end after kill -9" e2e_ended
wait "$first_pid" 2>/dev/null || true
known_windows=${known_windows/ $first_window / }   # the server may give its id out again
start_in "$FIRST"
e2e_unlock "$PASSWORD"
grep -q "already open" "$FIRST/stdout.log" && e2e_fail "a start after the kill found the folder taken"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status after the kill"

kill -0 "$other_pid" 2>/dev/null || e2e_fail "the other folder's vault ended"
E2E_PID=$other_pid E2E_WINDOW=$other_window
xdotool windowraise "$other_window"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status of the other folder's vault"
echo "PASS"
