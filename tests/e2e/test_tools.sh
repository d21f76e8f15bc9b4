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
sleep 0.3
e2e_screenshot generator
e2e_click 925 300
sleep 0.3
copied=$(timeout 5 xclip -o -selection clipboard)
[[ "$copied" =~ ^[a-zA-Z0-9\!@#\$%^\&*()_+~]{32}$ ]] || e2e_fail "clipboard holds '$copied', not a 32-character password"
e2e_screenshot countdown
# Default erase time is 10 s; the clipboard stays until then and is empty after.
sleep 5
e2e_expect_eq "$(timeout 5 xclip -o -selection clipboard)" "$copied" "clipboard before the erase time"
sleep 7
e2e_expect_eq "$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)" "" "clipboard after the erase time"

# Donate: open the panel, one click on the button, exactly one page request.
e2e_click 140 780
sleep 0.3
e2e_screenshot donate
e2e_click 864 580
sleep 1
e2e_expect_eq "$(wc -l <"$E2E_WORK/opened.log" 2>/dev/null || echo 0)" 1 "page requests after one click"
grep -q '^https\?://' "$E2E_WORK/opened.log" || e2e_fail "the opener did not get an address"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
