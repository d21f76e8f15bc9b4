#!/usr/bin/env bash
# The password generator copies to the clipboard, which another program can read until the
# erase time has passed; the donate button asks the desktop to open its page exactly once.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" tools

PASSWORD='Tools&Checks#2026'
PASSWORD=${PASSWORD:0:16}
e2e_stub_opener

e2e_start PATH="$E2E_PATH"
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"

# Generator: open, copy, read the clipboard from another client.
e2e_click 140 730
e2e_screenshot generator
clicked=$(e2e_now)
e2e_click 925 300
copied=$(timeout "$E2E_DEADLINE" xclip -o -selection clipboard)
seen=$(e2e_now)
[[ "$copied" =~ ^[a-zA-Z0-9\!@#\$%^\&*()_+~]{32}$ ]] || e2e_fail "clipboard holds '$copied', not a 32-character password"
e2e_screenshot countdown

# Default erase time is 10 s. The copy happened after `clicked` and before `seen`, so a read that
# ends before clicked + 9.5 s must still find the password; one of those must start 4 s or more
# after `seen`. Then the clipboard empties.
held_late=0
while :; do
    started=$(e2e_now)
    now_held=$(timeout "$E2E_DEADLINE" xclip -o -selection clipboard 2>/dev/null || true)
    before_erase=1
    e2e_passed "$clicked" 9.5 && before_erase=0
    if [[ "$now_held" != "$copied" ]]; then
        ((!before_erase)) || e2e_fail "the clipboard was emptied before the erase time ('$now_held')"
        e2e_expect_eq "$now_held" "" "clipboard after the erase time"
        break
    fi
    ((before_erase)) && e2e_apart "$seen" "$started" 4 && held_late=1
    e2e_passed "$seen" $((10 + E2E_DEADLINE)) && e2e_fail "the clipboard still holds the password long after the erase time"
    sleep 0.25
done
((held_late)) || e2e_fail "no read of the clipboard fell between 4 s after the copy and the erase time"

# Donate: open the panel, one click on the button, exactly one page request.
e2e_click 140 780
e2e_screenshot donate
e2e_click 864 580
e2e_wait_for "$E2E_WORK/opened.log" "://" 1
e2e_quiet
e2e_expect_eq "$(wc -l <"$E2E_WORK/opened.log")" 1 "page requests after one click"
grep -q '^https\?://' "$E2E_WORK/opened.log" || e2e_fail "the opener did not get an address"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
