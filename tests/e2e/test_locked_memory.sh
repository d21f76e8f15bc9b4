#!/usr/bin/env bash
# A locked vault holds no secret: after Ctrl+L, and again after the idle minute, the process's
# memory holds neither the master password (typed at set-up with both eyes open, so the fields
# drew it), nor the open document's text, nor a word typed into it and not saved, nor a word
# typed and deleted again (the undo history's), nor a word copied from it and still on the
# clipboard, nor the text of the find bar, nor the two generated passwords (a 32-character one,
# then a shorter one drawn over it), in UTF-8, UTF-16 or UTF-32, whole or any few characters in
# a row of them (tools/scan_memory.py's windows): a tail left behind counts. The next unlock
# brings the unsaved edit back, and a save writes it.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" locked_memory
SCAN="$E2E_SOURCE_DIR/tests/e2e/tools/scan_memory.py"

# Fresh random texts each run, so nothing but this run's vault can hold them, nor any few
# characters of them (a fixed word in them would be found anywhere: "typed" in "typedef").
token() { head -c 4096 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c "$1"; }
PASSWORD=$(token 16)
SAVED_WORD=$(token 18)
TYPED_WORD=$(token 19)
DELETED_WORD=$(token 18)
COPIED_WORD=$(token 20)
FIND_WORD=$(token 20)
printf 'App lock (min): 1\n' >"$E2E_WORK/src/Saves/AFKTimerPreferences.txt"
DOCS="$E2E_WORK/docs"
mkdir -p "$DOCS"
e2e_write_document "$DOCS/diary.txt" "$PASSWORD" "Dear diary, $SAVED_WORD is the word."
# Welcome line and prompt of the unlock screen: WxH+X+Y.
UNLOCK_TEXTS=360x75+500+300

e2e_start
# Both eyes open: the fields draw the password's characters.
e2e_click $((E2E_W2 + 451)) $((E2E_H2 - 71))
e2e_click $((E2E_W2 + 451)) $((E2E_H2 + 29))
e2e_create_vault "$PASSWORD"
e2e_screenshot unlock_screen
e2e_unlock "$PASSWORD"

# The generator's password, read back from the clipboard as another program would; then the
# size lowered to 17 and a new one made, drawn where the longer one was, and copied too.
e2e_click 140 730
e2e_click 925 300
generated=$(timeout "$E2E_DEADLINE" xclip -o -selection clipboard)
[[ ${#generated} -eq 32 ]] || e2e_fail "the clipboard holds no generated password ('$generated')"
for _ in $(seq 15); do e2e_click 717 475; done
e2e_click 835 300
e2e_click 925 300
shorter=$(timeout "$E2E_DEADLINE" xclip -o -selection clipboard)
[[ ${#shorter} -eq 17 && $shorter != "$generated" ]] ||
    e2e_fail "the clipboard holds no new 17-character password ('$shorter')"

e2e_browse_to "$DOCS/"
e2e_click_row "$DOCS" diary.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/diary.txt"
e2e_click 900 500
e2e_key ctrl+End
e2e_type " $TYPED_WORD $DELETED_WORD"
e2e_key ctrl+BackSpace BackSpace
# A word copied and taken out of the text again: on the clipboard and in the history only.
e2e_type " $COPIED_WORD"
e2e_key ctrl+shift+Left ctrl+c BackSpace BackSpace
e2e_expect_eq "$(timeout "$E2E_DEADLINE" xclip -o -selection clipboard)" "$COPIED_WORD" "the copy"
e2e_key ctrl+f
e2e_type "$FIND_WORD"
e2e_key Escape

locked() {
    local difference
    e2e_screenshot "$1"
    difference=$(e2e_difference unlock_screen "$1" "$UNLOCK_TEXTS") || exit 1
    ((difference == 0))
}

# Every secret counted in the vault's memory: "none" wants no window of any, "each" at least one
# whole copy of each still in use (the scan's own check that it reads the vault's memory): all but
# the first generated password, which the shorter one replaced.
scan() {
    local out name utf8 wide windows covered places bad=0
    out=$(python3 "$SCAN" "$E2E_PID" "password=$PASSWORD" "document=$SAVED_WORD" "typed=$TYPED_WORD" \
        "deleted=$DELETED_WORD" "copied=$COPIED_WORD" "find=$FIND_WORD" "generated=$generated" \
        "shorter=$shorter") ||
        e2e_fail "the memory scan failed: $out"
    echo "memory $2:"
    while read -r name utf8 wide windows covered places; do
        echo "  $name: $utf8 whole in UTF-8, $wide in UTF-16 or UTF-32; $windows windows found," \
            "$covered characters in them ($places)"
        if [[ $1 == none ]]; then
            ((windows == 0)) || bad=1
        elif [[ $name != generated ]]; then
            ((utf8 + wide > 0)) || bad=1
        fi
    done <<<"$out"
    ((bad == 0)) || e2e_fail "unexpected counts in the vault's memory $2"
}

scan each "while unlocked"
e2e_key ctrl+l
e2e_until "Ctrl+L did not lock the vault" locked after_ctrl_l
scan none "after Ctrl+L"

# Unlocked again, the editor is back with the unsaved word; a save writes it.
e2e_unlock "$PASSWORD"
e2e_screenshot reopened
saves=$(e2e_count "$E2E_WORK/stdout.log" "Saved at: ")
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: " $((saves + 1))
text=$(e2e_read_document "$DOCS/diary.txt" "$PASSWORD")
e2e_expect_eq "$text" "Dear diary, $SAVED_WORD is the word. $TYPED_WORD" "saved text"

# Left alone for its minute, the vault locks itself, with the same result.
left=$(e2e_now)
until e2e_passed "$left" 62; do
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended while idle"
    sleep 0.5
done
e2e_until "the vault did not lock after its idle minute" locked after_idle_minute
scan none "after the idle minute"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
