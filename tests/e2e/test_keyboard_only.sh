#!/usr/bin/env bash
# The vault from set-up to a saved edit with the keyboard alone, the pointer never pressed: the
# two set-up fields by Tab, the unlock field without a click, the path field by Shift+Tab from the
# file list, a folder typed and Enter, the document chosen by arrows and opened by Enter, then the
# edit and Ctrl+S. The saved file decrypts under the password to the edited text.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" keyboard_only

PASSWORD="Keys-only-pass16"
DOCS="$E2E_WORK/docs"
mkdir -p "$DOCS/older"
e2e_write_document "$DOCS/note.txt" "$PASSWORD" "first line"

e2e_start
# Set-up: the first field has the keys from the start; Tab moves to the second.
e2e_type "$PASSWORD"
e2e_key Tab
e2e_type "$PASSWORD"
e2e_key Return
e2e_wait_content "$E2E_WORK/src/Saves/saveStage.txt" "Stage: 1"

# Unlock: the field takes the keys without a click.
scans=$(e2e_count "$E2E_WORK/stdout.log" "Restarting disk scan...")
e2e_type "$PASSWORD"
e2e_key Return
e2e_wait_for "$E2E_WORK/stdout.log" "Restarting disk scan..." $((scans + 1))

# The file list has the keys after the unlock; the path field is the place before it.
e2e_key shift+Tab
e2e_type "$DOCS/"
e2e_key Return
# Enter handed the keyboard to the list: Down from no selection goes to the first row, and on
# down to the document's.
row=$(e2e_row_of "$DOCS" note.txt)
for ((i = 0; i <= row; i++)); do e2e_key Down; done
e2e_key Return
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/note.txt"

# Opening a document gives the editor the keys.
e2e_key ctrl+End
e2e_type ", then a second"
e2e_key ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/note.txt"
e2e_expect_eq "$(e2e_read_document "$DOCS/note.txt" "$PASSWORD")" "first line, then a second" "saved text"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
