#!/usr/bin/env bash
# A file's name is its owner's to choose. Saved, a document named with a line break and a
# terminal escape gives one "Saved at:" line with both shown as \x.. forms, nothing a terminal
# obeys. A picture carrying an execute bit (as files from USB sticks do) goes to the opener, never
# runs; a program without an ending runs only after Yes to "Start ... as a program?".
source "$(dirname "$0")/lib.sh"
e2e_init "$1" names

PASSWORD='Quiet#Harbor2026'
# Names hold no '/': the forged path is drawn with U+2215, which looks like one.
NAME=$'x\nSaved at: \xe2\x88\x95etc\xe2\x88\x95passwd\e[2J.txt'
SHOWN='x\x0aSaved at: ∕etc∕passwd\x1b[2J.txt'
DOCS="$E2E_WORK/docs"
RUNS="$E2E_WORK/runs"
mkdir -p "$DOCS"
e2e_write_document "$DOCS/$NAME" "$PASSWORD" 'pay Bob 5'
# Each "program" says it ran by a line in $RUNS.
for file in photo.jpg tool; do
    printf '#!/bin/sh\necho %s >> "%s"\n' "$file" "$RUNS" >"$DOCS/$file"
    chmod 0755 "$DOCS/$file"
done

e2e_stub_opener
e2e_start PATH="$E2E_PATH"
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"

# The rows, as the vault orders them (e2e_listing reads names a line each): "..", photo.jpg,
# tool, the document.
row() { e2e_click 120 $((377 + 36 * $1 + 10)); }
e2e_browse_to "$DOCS/"
e2e_frames 10
row 3
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/$SHOWN"
e2e_click 900 500
e2e_key ctrl+End
e2e_type '0'
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/$SHOWN"
e2e_expect_eq "$(e2e_read_document "$DOCS/$NAME" "$PASSWORD")" 'pay Bob 50' "saved document"
e2e_expect_eq "$(grep -c '^Saved at: ' "$E2E_WORK/stdout.log")" 1 "lines beginning 'Saved at: '"
e2e_expect_eq "$(grep -c $'\e' "$E2E_WORK/stdout.log" "$E2E_WORK/stderr.log" | awk -F: '{ n += $2 } END { print n }')" \
    0 "lines with an escape character"

# A picture with an execute bit is handed to the opener and never run.
row 1
e2e_wait_for "$E2E_WORK/opened.log" "photo.jpg"
e2e_expect_eq "$(cat "$E2E_WORK/opened.log")" "$DOCS/photo.jpg" "what the opener got"

# A program without an ending: No starts nothing, Yes starts it once.
E2E_YES=(718 530)
E2E_NO=(968 530)
row 2
e2e_frames 5
e2e_screenshot asked
e2e_click "${E2E_NO[@]}"
e2e_quiet
[[ ! -e "$RUNS" ]] || e2e_fail "started without a Yes: $(cat "$RUNS")"
row 2
e2e_frames 5
e2e_click "${E2E_YES[@]}"
e2e_wait_content "$RUNS" tool
e2e_quiet
e2e_expect_eq "$(cat "$RUNS")" tool "programs that ran"
e2e_expect_eq "$(wc -l <"$E2E_WORK/opened.log")" 1 "opener requests"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
