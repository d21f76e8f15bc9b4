#!/usr/bin/env bash
# The editor's text as a user meets it: words typed and then Escape are saved by Ctrl+S; Ctrl+F
# selects the match and typing replaces it; a long paragraph is shown on several rows (End goes
# to the end of the first row, not of the paragraph); a copy is marked for password managers and
# is gone from the clipboard after Ctrl+L.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" text_widget

PASSWORD='Text-Widget-Key!'
DOCS="$E2E_WORK/notes"
mkdir -p "$DOCS"
e2e_write_document "$DOCS/note.txt" "$PASSWORD" "alpha"
paragraph=$(for i in $(seq 100 219); do printf 'word%d ' "$i"; done)
paragraph=${paragraph% }
e2e_write_document "$DOCS/prose.txt" "$PASSWORD" "$paragraph"

save_and_read() {
    local saves
    saves=$(e2e_count "$E2E_WORK/stdout.log" "Saved at: $DOCS/$1")
    e2e_hold ctrl+s
    e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/$1" $((saves + 1))
    e2e_read_document "$DOCS/$1" "$PASSWORD"
}

e2e_start
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"
e2e_browse_to "$DOCS/"
e2e_click_row "$DOCS" note.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/note.txt"

# Escape never takes typing back.
e2e_click 900 500
e2e_key ctrl+End
e2e_type " beta gamma"
e2e_key Escape
e2e_expect_eq "$(save_and_read note.txt)" "alpha beta gamma" "saved after Escape"

# Ctrl+F finds as it is typed; Escape closes the bar and leaves the match selected.
e2e_key ctrl+f
e2e_type beta
e2e_screenshot find_bar
e2e_key Escape
e2e_type delta
e2e_expect_eq "$(save_and_read note.txt)" "alpha delta gamma" "saved after typing over the match"

# The paragraph wraps: End stops at the first row's end, before the space it broke after.
e2e_click_row "$DOCS" prose.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/prose.txt"
e2e_screenshot wrapped_paragraph
e2e_key ctrl+Home End
e2e_type X
text=$(save_and_read prose.txt)
[[ "${text/X/}" == "$paragraph" ]] || e2e_fail "the X did not go into the paragraph once: '$text'"
at=${text%%X*}
((${#at} > 20 && ${#at} < ${#paragraph} - 20)) || e2e_fail "End went to ${#at} of ${#paragraph}, not a row's end"
[[ "${text:${#at}+1:1}" == " " ]] || e2e_fail "the row did not end before a space: '${text:${#at}-5:12}'"

# A copy is marked as a secret for clipboard managers, and the lock takes it away.
e2e_key ctrl+Home ctrl+shift+Right ctrl+c
copied=$(timeout "$E2E_DEADLINE" xclip -o -selection clipboard)
e2e_expect_eq "$copied" "word100" "the copy"
targets=$(timeout "$E2E_DEADLINE" xclip -o -selection clipboard -t TARGETS)
grep -qx 'x-kde-passwordManagerHint' <<<"$targets" || e2e_fail "the copy is not marked secret: $targets"
e2e_key ctrl+l
after=$(timeout "$E2E_DEADLINE" xclip -o -selection clipboard 2>/dev/null || true)
e2e_expect_eq "$after" "" "the clipboard after Ctrl+L"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
