#!/usr/bin/env bash
# Finding in an open document as a user does it: Ctrl+F, the word, Enter to the next match,
# Escape, and what is typed then replaces that match; Ctrl+H replaces every match in one go and
# Ctrl+Z takes that back whole; Ctrl+G puts the caret at a line's start. Saves show the text.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" find_bar

PASSWORD='Find-Bar_Words#1'
DOCS="$E2E_WORK/notes"
mkdir -p "$DOCS"
e2e_write_document "$DOCS/note.txt" "$PASSWORD" $'alpha beta gamma beta\nsecond line\nthird line'

e2e_start
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"
e2e_browse_to "$DOCS/"
e2e_click_row "$DOCS" note.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/note.txt"
e2e_click 900 600

saves=0
save_and_expect() {
    saves=$((saves + 1))
    e2e_key ctrl+s
    e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/note.txt" "$saves"
    e2e_expect_eq "$(e2e_read_document "$DOCS/note.txt" "$PASSWORD")" "$1" "$2"
}

# The second "beta" is selected by Enter; Escape leaves it selected, typing replaces it.
e2e_key ctrl+f
e2e_type beta
e2e_key Return
e2e_screenshot found
e2e_key Escape
e2e_type delta
save_and_expect $'alpha beta gamma delta\nsecond line\nthird line' "text after find, Escape and typing"

# Replace all, then one undo brings every match back.
e2e_key ctrl+h
e2e_type line
e2e_key Tab
e2e_type row
e2e_key ctrl+Return
e2e_screenshot replaced_all
save_and_expect $'alpha beta gamma delta\nsecond row\nthird row' "text after replace all"
e2e_key Escape ctrl+z
save_and_expect $'alpha beta gamma delta\nsecond line\nthird line' "text after undoing replace all"

# Line 3's start, and typing goes there.
e2e_key ctrl+g
e2e_type 3
e2e_key Return
e2e_type '> '
save_and_expect $'alpha beta gamma delta\nsecond line\n> third line' "text after going to line 3"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
