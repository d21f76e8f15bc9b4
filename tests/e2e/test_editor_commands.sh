#!/usr/bin/env bash
# Commands over an open document: a name typed into the New-File form names the new file and
# does not reach the document under the form; one Ctrl+S, however long it is held, is one save.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" editor_commands

PASSWORD='Open-Doc_Forms#1'
DOCS="$E2E_WORK/notes"
mkdir -p "$DOCS"
e2e_write_document "$DOCS/note.txt" "$PASSWORD" "alpha"

e2e_start
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"
e2e_browse_to "$DOCS/"
e2e_click_row "$DOCS" note.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/note.txt"

# New File over the editor: the icon, the form's name field (the editor lies under it), a name,
# Create File.
e2e_click 35 16
e2e_click 800 348
e2e_type fresh
e2e_screenshot new_file_form
e2e_click 838 530
e2e_wait_for "$E2E_WORK/stdout.log" "File created and written successfully at $DOCS/fresh.txt"
[[ -f "$DOCS/fresh.txt" && ! -s "$DOCS/fresh.txt" ]] || e2e_fail "fresh.txt is not a new empty file"

# Ctrl+S held for a second, key repeats and all: one save, of the document as it was.
saved="Saved at: $DOCS/note.txt"
e2e_hold ctrl+s 1
e2e_wait_for "$E2E_WORK/stdout.log" "$saved" 1
e2e_quiet
e2e_expect_eq "$(e2e_count "$E2E_WORK/stdout.log" "$saved")" 1 "saves after one long Ctrl+S"
e2e_expect_eq "$(e2e_read_document "$DOCS/note.txt" "$PASSWORD")" "alpha" "document after New File and Ctrl+S"

# A second press is a second save.
e2e_hold ctrl+s 1
e2e_wait_for "$E2E_WORK/stdout.log" "$saved" 2
e2e_quiet
e2e_expect_eq "$(e2e_count "$E2E_WORK/stdout.log" "$saved")" 2 "saves after two long Ctrl+S"
e2e_expect_eq "$(e2e_read_document "$DOCS/note.txt" "$PASSWORD")" "alpha" "document after the second save"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
