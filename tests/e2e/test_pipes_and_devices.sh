#!/usr/bin/env bash
# A folder that holds a FIFO and a link to a device, both named like documents: neither gets a
# row, so the rows of the real entries (sorted, a program without ending among them) open what
# they show, and the vault keeps working: a document is edited and saved, the window closes.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" pipes_and_devices

PASSWORD='Special-Files#26'
DIR="$E2E_WORK/mixed"
mkdir -p "$DIR/Archive"
e2e_write_document "$DIR/memo.txt" "$PASSWORD" "memo text"
e2e_write_document "$DIR/Zeta.txt" "$PASSWORD" "zeta text"
mkfifo "$DIR/pipe.txt"
ln -s /dev/zero "$DIR/zero.txt"
printf 'not listed: no ending, no execute bit\n' >"$DIR/notes.bin"
cat >"$DIR/run-me" <<PROGRAM
#!/bin/sh
echo started >> "$E2E_WORK/started.log"
PROGRAM
chmod +x "$DIR/run-me"
# If pipe.txt or zero.txt had rows, every row from memo.txt's on would open another entry.
e2e_expect_eq "$(e2e_listing "$DIR" | tr '\n' ' ')" ".. Archive memo.txt run-me Zeta.txt " "rows"

e2e_start
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"
e2e_browse_to "$DIR/"
e2e_screenshot listed

e2e_click_row "$DIR" Zeta.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DIR/Zeta.txt"
e2e_click_row "$DIR" run-me
e2e_answer_start_yes
e2e_wait_content "$E2E_WORK/started.log" "started"
e2e_click_row "$DIR" memo.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DIR/memo.txt"
# Below the last row there is none: a click there selects nothing.
clicks=$(e2e_count "$E2E_WORK/stdout.log" "Row acted on: ")
e2e_click 120 $((377 + 36 * 5 + 10))
e2e_quiet
e2e_expect_eq "$(e2e_count "$E2E_WORK/stdout.log" "Row acted on: ")" "$clicks" "rows hit by a click below the last row"
if grep -qE "Opening file: .*/(pipe|zero)\.txt" "$E2E_WORK/stdout.log"; then
    e2e_fail "a special file was opened"
fi

# Still responding: edit and save the document, then close.
e2e_click 900 500
e2e_key ctrl+End
e2e_type ' and more'
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DIR/memo.txt"
e2e_expect_eq "$(e2e_read_document "$DIR/memo.txt" "$PASSWORD")" "memo text and more" "saved document"
[[ -p "$DIR/pipe.txt" && "$(readlink "$DIR/zero.txt")" == /dev/zero ]] || e2e_fail "a special file was changed"
e2e_expect_eq "$(cat "$E2E_WORK/started.log")" "started" "program starts after one click and a Yes"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
