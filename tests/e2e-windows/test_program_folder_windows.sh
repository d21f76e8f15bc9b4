#!/usr/bin/env bash
# The Windows program started from another working folder, as a shortcut with another "Start in"
# starts it, and with no standard output or error (as Explorer starts a desktop program): it
# finds its own src\Saves, writes nothing where it was started, and its diagnostics go to
# src\Saves\larkvane.log. A second start from yet another folder hands over to it and says so in
# the same log.
# Usage: test_program_folder_windows.sh larkvane-windows-x64.zip   (E2E_CLOSE_WINDOW, E2E_WAIT_FRAMES set)
source "$(dirname "$0")/lib.sh"
ZIP=$(realpath "$1")

e2e_windows_init windows-program-folder
VAULT=$E2E_WORK/vault
ELSEWHERE=$E2E_WORK/elsewhere
mkdir -p "$VAULT" "$ELSEWHERE/second"
(cd "$VAULT" && unzip -q "$ZIP")
LOG=$VAULT/src/Saves/larkvane.log

e2e_find_window() {
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during start-up"
    E2E_WINDOW=$(xdotool search --onlyvisible --name '^Larkvane' 2>/dev/null | head -n1 || true)
    [[ -n "$E2E_WINDOW" ]]
}
log_has() { [[ -f $LOG ]] && grep -qF "$1" "$LOG"; }

# Started by a Windows program as Explorer starts it (ShellExecuteExW, through start), so it gets no
# standard handles; closed descriptors would not do, as Wine reuses them. /wait keeps start until
# the program ends, with its exit status.
(cd "$ELSEWHERE" && exec env LARKVANE_WINE_TIMEOUT=300 "$WINE_RUN" start /wait /unix "$VAULT/larkvane.exe" \
    >/dev/null 2>&1) &
E2E_PID=$!
e2e_until "the window did not appear" e2e_find_window
e2e_until "no drive scan in $LOG" log_has "Drives found: "
[[ ! -e $ELSEWHERE/src ]] || e2e_fail "the program made src in the folder it was started in"

# A second start, from another folder: it hands over to the running vault of the program's folder.
status=0
(cd "$ELSEWHERE/second" && exec "$WINE_RUN" start /wait /unix "$VAULT/larkvane.exe" >/dev/null 2>&1) || status=$?
e2e_expect_eq "$status" 0 "exit status of the second start"
saves=$VAULT/src/Saves
e2e_until "the second start's line is not in the log" log_has "Larkvane is already open on Z:${saves//\//\\};"
[[ ! -e $ELSEWHERE/second/src ]] || e2e_fail "the second start made src in its folder"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
cp "$LOG" "$E2E_ARTIFACTS/" 2>/dev/null || true
echo PASS
