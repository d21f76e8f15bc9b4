#!/usr/bin/env bash
# Unlock, type a folder into the path field, open a vault document written with openssl,
# see its text in the editor, edit it, save it with Ctrl+S and read it back with openssl.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" documents

PASSWORD='Quiet#Harbor2026'
DOCS="$E2E_WORK/docs"
mkdir -p "$DOCS"
e2e_write_document "$DOCS/letter.txt" "$PASSWORD" $'Dear reader,\nthe vault opened this letter.'
printf 'a,b\nnote,c\n' >"$DOCS/table.csv"

e2e_start
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"

e2e_browse_to "$DOCS/"
e2e_screenshot listed
e2e_click_row "$DOCS" letter.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/letter.txt"
e2e_screenshot editor
# The editor fills the area right of the side panel with the document's text.
colours=$(e2e_colours editor 600x120+290+40)
((colours > 20)) || e2e_fail "the editor shows no text ($colours colours)"

# Edit at the end of the text and save with Ctrl+S.
e2e_click 900 500
e2e_key ctrl+End Return
e2e_type 'Signed, the editor.'
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/letter.txt"
e2e_screenshot edited
e2e_expect_eq "$(e2e_read_document "$DOCS/letter.txt" "$PASSWORD")" \
    $'Dear reader,\nthe vault opened this letter.\nSigned, the editor.' "saved document"
[[ "$(tail -c 1 "$DOCS/letter.txt" | xxd -p)" == 0a ]] || e2e_fail "the document does not end with a line break"
if grep -qF "the vault opened this letter" "$E2E_WORK/stdout.log" "$E2E_WORK/stderr.log"; then
    e2e_fail "document plaintext reached an output stream"
fi

# The comma-separated file opens as underlined text and its first save writes table.txt.
e2e_click_row "$DOCS" table.csv
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/table.csv"
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/table.txt"
e2e_expect_eq "$(cat "$DOCS/table.csv")" $'a,b\nnote,c' "comma-separated file untouched"
e2e_expect_eq "$(e2e_read_document "$DOCS/table.txt" "$PASSWORD")" \
    $'a,b\n___\n\nnote,c\n######' "encrypted copy of the table (trailing blank lines aside)"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
