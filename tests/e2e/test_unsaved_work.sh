#!/usr/bin/env bash
# Unsaved edits are never dropped without the user's word, and survive a kill:
# - a close request (WM_DELETE_WINDOW, as a window manager sends it) with edits keeps the vault
#   open on its question; Save writes the edit and ends it, Discard ends it with the file as it
#   was; without edits a close request ends the vault at once;
# - edits left until their draft is written (within two seconds), then a kill -9, are nowhere on disk in plain text, and the
#   next unlock brings them back for a save;
# - that draft, put back after a later save (a backup restored), is not restored at the next
#   unlock: it is removed and said once, and the document keeps its later text;
# - a table saved as a document and then deleted removes the document, not the table.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" unsaved_work

token() { head -c 4096 /dev/urandom | tr -dc 'a-z' | head -c "$1"; }
PASSWORD='Unsaved#Words-26'
DOCS="$E2E_WORK/docs"
mkdir -p "$DOCS"
e2e_write_document "$DOCS/letter.txt" "$PASSWORD" 'Dear reader,'
printf 'a,b\nnote,c\n' >"$DOCS/table.csv"
# The question's buttons: Save, Discard, Cancel.
SAVE_X=678 DISCARD_X=840 BUTTON_Y=530

alive_after_quiet() {
    e2e_quiet
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the vault ended on a close request with unsaved edits ($1)"
}

# The answer that ends the vault: its press acts, so no frame follows it.
answer_and_end() {
    e2e_move "$1" "$BUTTON_Y"
    while ! e2e_passed "$E2E_LAST_INPUT" "$E2E_CLICK_GAP"; do sleep 0.02; done
    xdotool mousedown 1
    e2e_until "the vault did not end after $2" e2e_ended
    xdotool mouseup 1
    wait "$E2E_PID" || e2e_fail "exit status $? after $2"
    E2E_PID=""
}

open_and_edit() {
    e2e_browse_to "$DOCS/"
    e2e_click_row "$DOCS" letter.txt
    e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/letter.txt" "$2"
    e2e_click 900 500
    e2e_key ctrl+End
    e2e_type "$1"
}

e2e_start
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"

# Close request with an edit, then Save.
open_and_edit ' saved words' 1
"$E2E_CLOSE_WINDOW" "$E2E_WINDOW" >/dev/null 2>&1
alive_after_quiet save
e2e_screenshot question
answer_and_end "$SAVE_X" Save
e2e_expect_eq "$(e2e_read_document "$DOCS/letter.txt" "$PASSWORD")" 'Dear reader, saved words' "saved on the way out"

# Close request with an edit, then Discard.
e2e_start
e2e_unlock "$PASSWORD"
open_and_edit ' discarded words' 2
"$E2E_CLOSE_WINDOW" "$E2E_WINDOW" >/dev/null 2>&1
alive_after_quiet discard
answer_and_end "$DISCARD_X" Discard
e2e_expect_eq "$(e2e_read_document "$DOCS/letter.txt" "$PASSWORD")" 'Dear reader, saved words' "unchanged by Discard"

# Without edits a close request ends the vault at once.
e2e_start
e2e_unlock "$PASSWORD"
e2e_browse_to "$DOCS/"
e2e_click_row "$DOCS" letter.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/letter.txt" 3
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status without edits"

# Edits, their draft, kill -9: nothing readable on disk; the next unlock restores them.
WORD="killed$(token 16)"
e2e_start
e2e_unlock "$PASSWORD"
open_and_edit " $WORD" 4
# The draft follows the last edit within two seconds.
draft_written() { [[ -n "$(find "$E2E_WORK/src/Saves/drafts" -name '*.draft' 2>/dev/null)" ]]; }
e2e_until "no draft was written after the edit" draft_written
kill -KILL "$E2E_PID"
wait "$E2E_PID" 2>/dev/null || true
E2E_PID=""
if grep -rlaF "$WORD" "$E2E_WORK" --exclude='*.log' --exclude-dir=artifacts; then
    e2e_fail "a file holds the unsaved words in plain text"
fi
drafts=$(find "$E2E_WORK/src/Saves/drafts" -name '*.draft' | wc -l)
((drafts == 1)) || e2e_fail "expected one draft after the kill, found $drafts"
OLDER_DRAFT=$(find "$E2E_WORK/src/Saves/drafts" -name '*.draft')
cp -p "$OLDER_DRAFT" "$E2E_WORK/older.draft"
e2e_start
e2e_unlock "$PASSWORD"
e2e_frames
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/letter.txt" 2
e2e_expect_eq "$(e2e_read_document "$DOCS/letter.txt" "$PASSWORD")" "Dear reader, saved words $WORD" \
    "the restored edit, saved"
e2e_until "the draft stayed after the save" test -z "$(find "$E2E_WORK/src/Saves/drafts" -name '*.draft')"
e2e_click 900 500
e2e_key ctrl+End
e2e_type ' later'
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/letter.txt" 3

# A table saved as a document, then deleted: the document goes, the table stays.
e2e_browse_to "$DOCS/"
e2e_click_row "$DOCS" table.csv
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/table.csv"
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/table.txt"
e2e_click 70 16
e2e_screenshot delete_question
e2e_click 718 530
e2e_wait_for "$E2E_WORK/stdout.log" "File deleted successfully."
[[ ! -e "$DOCS/table.txt" ]] || e2e_fail "the saved document is still there"
e2e_expect_eq "$(cat "$DOCS/table.csv")" $'a,b\nnote,c' "the table is untouched"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"

# The draft from before the later save, put back: not restored, removed, said once.
cp -p "$E2E_WORK/older.draft" "$OLDER_DRAFT"
STALE="An older copy of unsaved edits to $DOCS/letter.txt, from before its last save, was not restored and was removed"
e2e_start
e2e_unlock "$PASSWORD"
e2e_wait_for "$E2E_WORK/stderr.log" "$STALE"
e2e_quiet
e2e_expect_eq "$(e2e_count "$E2E_WORK/stderr.log" "$STALE")" 1 "times the older draft was reported"
[[ ! -e "$OLDER_DRAFT" ]] || e2e_fail "the older draft is still there"
e2e_hold ctrl+s
e2e_quiet
e2e_expect_eq "$(e2e_read_document "$DOCS/letter.txt" "$PASSWORD")" "Dear reader, saved words $WORD later" \
    "the later save, kept"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
