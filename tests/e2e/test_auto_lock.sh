#!/usr/bin/env bash
# The vault locks itself after the idle minute also while another program's window has focus and
# the pointer moves over that window; given focus back it shows the unlock screen, and the
# password opens it again.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" auto_lock

PASSWORD='Idle-Vault#2026x'
printf 'App lock (min): 1\n' >"$E2E_WORK/src/Saves/AFKTimerPreferences.txt"
# Welcome line and prompt of the unlock screen: WxH+X+Y.
UNLOCK_TEXTS=360x75+500+300

e2e_start
e2e_wait_for "$E2E_WORK/stdout.log" "App lock (min): 1"
e2e_create_vault "$PASSWORD"
e2e_screenshot unlock_screen
e2e_unlock "$PASSWORD"
e2e_screenshot unlocked
IFS=, read -r r g b <<<"$(e2e_pixel unlocked 100 364)"
((r > 150 && g > 150 && b > 150)) || e2e_fail "the vault did not open (pixel $r,$g,$b)"
difference=$(e2e_difference unlock_screen unlocked "$UNLOCK_TEXTS")
((difference > 100)) || e2e_fail "the open vault still shows the unlock texts"

# Another program's window, right of the vault's, takes the focus; the pointer crosses it.
xmessage -title larkvane-e2e-other -geometry 300x120+1560+200 "another program" &
E2E_HELPER_PIDS+=($!)
other_window() {
    other=$(xdotool search --onlyvisible --name '^larkvane-e2e-other$' 2>/dev/null | head -n1 || true)
    [[ -n "$other" ]]
}
e2e_until "the other program's window did not appear" other_window
xdotool windowfocus --sync "$other"
left=$(e2e_now)
e2e_frames
for x in 40 120 200 260; do
    xdotool mousemove --window "$other" "$x" 60
    e2e_frames
done
e2e_expect_eq "$(xdotool getwindowfocus)" "$other" "window with the focus"

# The idle minute runs from the last activity in the vault, which came before `left`.
until e2e_passed "$left" 62; do
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended while another window had focus"
    sleep 0.5
done
e2e_focus
locked() {
    local difference
    e2e_screenshot after_idle_minute
    difference=$(e2e_difference unlock_screen after_idle_minute "$UNLOCK_TEXTS") || exit 1
    ((difference == 0))
}
e2e_until "the vault did not lock while another window had focus" locked
IFS=, read -r r g b <<<"$(e2e_pixel after_idle_minute 100 364)"
((r < 150 || g < 150 || b < 150)) || e2e_fail "the locked vault still draws its separator (pixel $r,$g,$b)"

e2e_unlock "$PASSWORD"
e2e_screenshot unlocked_again
IFS=, read -r r g b <<<"$(e2e_pixel unlocked_again 100 364)"
((r > 150 && g > 150 && b > 150)) || e2e_fail "the vault did not open again (pixel $r,$g,$b)"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
