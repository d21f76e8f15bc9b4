#!/usr/bin/env bash
# The Windows program under Wine with its channel's name taken first: another process
# (E2E_SQUAT_PIPE, tests/win32/tools/squat_pipe.cpp) makes the pipe the vault on the unpacked
# zip's src\Saves would make and answers as a vault would. The vault still starts and holds the
# folder, saying that later starts can't reach it; a second start sends the squatter nothing,
# says why it does not trust it, and fails within a few seconds; the vault keeps running and
# closes normally.
# Usage: test_squatted_channel_windows.sh larkvane-windows-x64.zip
#   (E2E_CLOSE_WINDOW, E2E_WAIT_FRAMES, E2E_SQUAT_PIPE set)
source "$(dirname "$0")/lib.sh"
ZIP=$(realpath "$1")
# A squatter's first start under Wine on a busy machine needs more than the usual room.
E2E_DEADLINE=90
# As for a second start that is answered (test_one_vault_per_folder_windows.sh).
SECOND_START_LIMIT=5

e2e_windows_init windows-squatted-channel
[[ -f "${E2E_SQUAT_PIPE:-}" ]] || e2e_fail "E2E_SQUAT_PIPE does not name the squatter"
(cd "$E2E_WORK" && unzip -q "$ZIP")

SAVES=$(winpath "$E2E_WORK/src/Saves")
SQUAT_LOG=$E2E_WORK/squatter.log

# The vault's window is the one that was not there before it started.
known_windows=" $(xdotool search --onlyvisible --name '^Larkvane' 2>/dev/null | tr '\n' ' ' || true) "
e2e_find_window() { e2e_find_unknown_window; }

"$WINE_RUN" "$E2E_SQUAT_PIPE" "$SAVES" "$(winpath "$SQUAT_LOG")" 300000 \
    >"$E2E_WORK/squatter.out" 2>&1 &
squatter=$!
E2E_HELPER_PIDS+=("$squatter")
squatter_listens() {
    kill -0 "$squatter" 2>/dev/null || e2e_fail "the squatter ended before it listened: $(cat "$E2E_WORK/squatter.out")"
    e2e_has_lines "$SQUAT_LOG" "squatting " 1
}
e2e_until "the squatter did not listen" squatter_listens

(cd "$E2E_WORK" && exec env LARKVANE_WINE_TIMEOUT=300 "$WINE_RUN" larkvane.exe \
    >>"$E2E_WORK/stdout.log" 2>>"$E2E_WORK/stderr.log") &
E2E_PID=$!
e2e_wait_started "$E2E_WORK/stdout.log" 0
e2e_expect_eq "$(grep -F 'cannot reach' "$E2E_WORK/stderr.log" | tr -d '\r')" \
    "Later starts on $SAVES cannot reach this vault (another process holds the name of its channel)" \
    "the vault's line about its channel"

started=$(e2e_now)
status=0
(cd "$E2E_WORK" && exec "$WINE_RUN" larkvane.exe >"$E2E_WORK/second.out" 2>"$E2E_WORK/second.err") || status=$?
e2e_passed "$started" "$SECOND_START_LIMIT" && e2e_fail "the second start took $SECOND_START_LIMIT s or more to end"
printf 'Second start ended after %.1f s\n' "$(awk -v a="$started" -v b="$(e2e_now)" 'BEGIN { print b - a }')"
e2e_expect_eq "$status" 1 "exit status of the second start"
e2e_expect_eq "$(tr -d '\r' <"$E2E_WORK/second.out")" "" "the second start's output"
refusal=$(grep -F 'does not trust' "$E2E_WORK/second.err" | tr -d '\r' || true)
[[ $refusal == "Larkvane is already open on $SAVES, but this start does not trust what answers for it (process "*", which answers on its channel, is not the vault holding the folder (process "*")); it sent nothing and ends." ]] ||
    e2e_fail "the second start's refusal: '$refusal' (standard error: $(cat "$E2E_WORK/second.err"))"
echo "$refusal"
grep -q '^heard' "$SQUAT_LOG" && e2e_fail "the squatter was sent: $(grep '^heard' "$SQUAT_LOG")"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the vault ended"

xdotool windowraise "$E2E_WINDOW"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status of the vault"
echo PASS
