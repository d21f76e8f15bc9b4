#!/usr/bin/env bash
# Copies of document text are secrets: Ctrl+A, Ctrl+C in an open document puts its text on the
# clipboard, multibyte characters and all, marked for clipboard managers to keep out of their
# history; after Ctrl+L the clipboard gives nothing and the vault's memory holds no copy. A text
# another program copied is pasted whole, and leaves the vault's memory with the next lock.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" clipboard_copies
SCAN="$E2E_SOURCE_DIR/tests/e2e/tools/scan_memory.py"

# Fresh words each run, so nothing but this run's vault can hold them. Their first letters share
# no four in a row with the work folder's path, which the path field shows (its end, where the
# test's name is).
token() { head -c 4096 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c "$1"; }
PASSWORD="Copy-$(token 11)"
COPIED_WORD="handed$(token 14)"
PASTED_WORD="pasted$(token 14)"
TEXT="Grüße, $COPIED_WORD: Ωμέγα 漢字 € 😀"
PASTED=" — $PASTED_WORD, שלום"
DOCS="$E2E_WORK/docs"
mkdir -p "$DOCS"
e2e_write_document "$DOCS/letter.txt" "$PASSWORD" "$TEXT"
# Welcome line and prompt of the unlock screen: WxH+X+Y.
UNLOCK_TEXTS=360x75+500+300

# What another program reads from the clipboard, in the given form (default UTF-8).
clipboard() {
    timeout "$E2E_DEADLINE" xclip -o -selection clipboard ${1:+-t "$1"} 2>/dev/null || true
}
clipboard_is() {
    [[ "$(clipboard)" == "$1" ]]
}

# Counts of the words in the vault's memory: "none" wants all 0, "each" at least one copy of
# each (the scan's own check that it reads the vault's memory).
scan() {
    local out name utf8 wide windows covered places bad=0
    local want=$1 when=$2
    shift 2
    out=$(python3 "$SCAN" "$E2E_PID" "$@") || e2e_fail "the memory scan failed: $out"
    echo "memory $when:"
    while read -r name utf8 wide windows covered places; do
        echo "  $name: $utf8 in UTF-8, $wide in UTF-16 or UTF-32, $windows pieces covering $covered ($places)"
        if [[ $want == none ]]; then
            ((utf8 == 0 && wide == 0 && windows == 0)) || bad=1
        else
            ((utf8 + wide > 0)) || bad=1
        fi
    done <<<"$out"
    ((bad == 0)) || e2e_fail "unexpected counts in the vault's memory $when"
}

locked() {
    local difference
    e2e_screenshot "$1"
    difference=$(e2e_difference unlock_screen "$1" "$UNLOCK_TEXTS") || exit 1
    ((difference == 0))
}

e2e_start
e2e_create_vault "$PASSWORD"
e2e_screenshot unlock_screen
e2e_unlock "$PASSWORD"
e2e_browse_to "$DOCS/"
e2e_click_row "$DOCS" letter.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/letter.txt"

# The whole document copied, as another program reads it.
e2e_click 900 500
e2e_key ctrl+a ctrl+c
e2e_until "the copy did not reach the clipboard (it holds '$(clipboard)')" clipboard_is "$TEXT"
clipboard TARGETS | grep -qx x-kde-passwordManagerHint ||
    e2e_fail "the copy's targets lack x-kde-passwordManagerHint: $(clipboard TARGETS | tr '\n' ' ')"
e2e_expect_eq "$(clipboard x-kde-passwordManagerHint)" secret "the copy's password-manager hint"
scan each "while unlocked" "copied=$COPIED_WORD"

e2e_key ctrl+l
e2e_until "Ctrl+L did not lock the vault" locked after_ctrl_l
e2e_until "the copy stayed on the clipboard after Ctrl+L (it holds '$(clipboard)')" clipboard_is ""
scan none "after Ctrl+L" "copied=$COPIED_WORD"

# Another program copies; the unlocked vault pastes it at the end of the document and saves.
printf '%s' "$PASTED" | xclip -i -selection clipboard -quiet >/dev/null 2>&1 &
E2E_HELPER_PIDS+=($!)
e2e_until "the other program's copy is not on the clipboard" clipboard_is "$PASTED"
e2e_unlock "$PASSWORD"
e2e_click 900 500
e2e_key ctrl+End ctrl+v
saves=$(e2e_count "$E2E_WORK/stdout.log" "Saved at: ")
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/letter.txt" $((saves + 1))
e2e_expect_eq "$(e2e_read_document "$DOCS/letter.txt" "$PASSWORD")" "$TEXT$PASTED" "the saved text with the paste"
scan each "after the paste" "pasted=$PASTED_WORD"

# The pasted text leaves with the lock too; the other program's copy stays its own.
e2e_key ctrl+l
e2e_until "the second Ctrl+L did not lock the vault" locked after_second_ctrl_l
scan none "after the second Ctrl+L" "copied=$COPIED_WORD" "pasted=$PASTED_WORD"
e2e_expect_eq "$(clipboard)" "$PASTED" "the other program's copy after the lock"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
