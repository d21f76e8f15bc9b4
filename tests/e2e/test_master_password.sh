#!/usr/bin/env bash
# A first run creates a master password by typing (one with spaces, typed as a user types them);
# a restart comes up locked; a wrong password keeps it locked and the right one unlocks it.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" master_password

PASSWORD='Lark vane 2026!X'
W2=740; H2=407  # half the window size

e2e_start
[[ "$(xdotool getwindowname "$E2E_WINDOW")" == "Larkvane v. 1.1 open" ]] || e2e_fail "window title"
e2e_screenshot setup_empty
[[ ! -e "$E2E_WORK/src/Saves/saveStage.txt" ]] || e2e_fail "stage file exists before set-up"

e2e_click $((W2 + 150)) $((H2 - 80))      # password box
e2e_type "$PASSWORD"
e2e_click $((W2 + 150)) $((H2 + 20))      # confirmation box
e2e_type "$PASSWORD"
e2e_click $((W2 + 451)) $((H2 - 70))      # eye: show the password
e2e_screenshot setup_typed
e2e_hold Return
e2e_wait_content "$E2E_WORK/src/Saves/saveStage.txt" "Stage: 1"
e2e_screenshot unlock_after_setup

record=$(cat "$E2E_WORK/src/Saves/loginInfo.txt")
[[ "$record" =~ ^LV2\ N=32768\ r=8\ p=1\ salt=[0-9A-F]{32}\ check=[0-9A-F]{64}$ ]] ||
    e2e_fail "login record is not in the salted form: $record"
if grep -qF "$PASSWORD" "$E2E_WORK/stdout.log" "$E2E_WORK/stderr.log" "$E2E_WORK/src/Saves/"*; then
    e2e_fail "the password appeared in an output stream or file"
fi
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"

# Restart: locked.
e2e_start
e2e_screenshot unlock_screen
locked_pixel=$(e2e_pixel unlock_screen 100 364)

e2e_click $((W2 - 100)) $((H2 + 20))      # the field
e2e_type 'Lark vane 2026!Y'
e2e_hold Return
e2e_screenshot wrong_password
e2e_expect_eq "$(e2e_pixel wrong_password 100 364)" "$locked_pixel" "screen after a wrong password"

for _ in $(seq 1 16); do e2e_hold BackSpace; done
e2e_type "$PASSWORD"
scans=$(e2e_count "$E2E_WORK/stdout.log" "Restarting disk scan...")
e2e_hold Return
e2e_wait_for "$E2E_WORK/stdout.log" "Restarting disk scan..." $((scans + 1))
e2e_screenshot unlocked
IFS=, read -r r g b <<<"$(e2e_pixel unlocked 100 364)"
((r > 150 && g > 150 && b > 150)) || e2e_fail "the unlocked vault's separator is not drawn (pixel $r,$g,$b)"
e2e_expect_eq "$(cat "$E2E_WORK/src/Saves/saveStage.txt")" "Stage: 1" "stage file after unlock"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo "PASS"
