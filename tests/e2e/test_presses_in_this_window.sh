#!/usr/bin/env bash
# Presses belong to the window they land on: another program's window lying over the file list and
# the report icon, with the focus, takes clicks there and the vault acts on none of them. A button
# held on a folder's row enters the folder once and starts nothing that lands under the pointer.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" presses_in_this_window

PASSWORD='Window-Presses16'
DOCS="$E2E_WORK/docs"
MARKER="$E2E_WORK/started.marker"
# docs: "..", deep, note.txt; docs/deep: "..", start-me (a program that leaves a marker file).
mkdir -p "$DOCS/deep"
printf '#!/bin/sh\ntouch "%s"\n' "$MARKER" >"$DOCS/deep/start-me"
chmod +x "$DOCS/deep/start-me"
e2e_write_document "$DOCS/note.txt" "$PASSWORD" "a note"
e2e_expect_eq "$(e2e_row_of "$DOCS" deep)" 1 "row of deep"
e2e_expect_eq "$(e2e_row_of "$DOCS/deep" start-me)" 1 "row of start-me"
e2e_stub_opener

e2e_start PATH="$E2E_PATH"
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"
e2e_browse_to "$DOCS/"
e2e_frames
executions=$(e2e_count "$E2E_WORK/stdout.log" "Row acted on: ")

# Another window over the vault's top left corner (tool bar, path field, drives and file list),
# with the focus.
xmessage -title larkvane-e2e-cover -geometry 600x700+0+0 -buttons "" "another program" &
cover=$!
E2E_HELPER_PIDS+=("$cover")
cover_window=""
find_cover() {
    cover_window=$(xdotool search --onlyvisible --name larkvane-e2e-cover 2>/dev/null | head -n1 || true)
    [[ -n "$cover_window" ]]
}
e2e_until "the covering window did not appear" find_cover
xdotool windowraise "$cover_window"
xdotool windowfocus --sync "$cover_window" >/dev/null 2>&1 || xdotool windowfocus "$cover_window"
e2e_frames

# Clicks on it where the report icon, the folder's row and the document's row lie beneath.
for point in "210 16" "120 $((377 + 36 + 10))" "120 $((377 + 72 + 10))"; do
    read -r x y <<<"$point"
    xdotool mousemove "$x" "$y"
    e2e_frames
    xdotool mousedown 1
    e2e_frames
    xdotool mouseup 1
    e2e_frames
done
e2e_quiet
[[ ! -e "$E2E_WORK/opened.log" ]] || e2e_fail "a click on another window opened: $(cat "$E2E_WORK/opened.log")"
e2e_expect_eq "$(e2e_count "$E2E_WORK/stdout.log" "Row acted on: ")" "$executions" "rows acted on through another window"
e2e_expect_eq "$(e2e_count "$E2E_WORK/stdout.log" "Opening file: ")" 0 "documents opened through another window"

kill "$cover"
wait "$cover" 2>/dev/null || true
E2E_HELPER_PIDS=()

# The same report icon, clicked on the vault itself, opens the page: the clicks above were aimed
# right.
e2e_click 210 16
e2e_wait_for "$E2E_WORK/opened.log" "://" 1

# The button held for a second on deep's row: the folder is entered once, and start-me, which
# lands under the pointer, does not start.
e2e_focus
xdotool mousemove --window "$E2E_WINDOW" 120 $((377 + 36 + 10))
e2e_frames
while ! e2e_passed "$E2E_LAST_INPUT" "$E2E_CLICK_GAP"; do sleep 0.02; done
held_from=$(e2e_now)
xdotool mousedown 1
e2e_frames
while ! e2e_passed "$held_from" 1; do e2e_frames 1; done
e2e_frames
xdotool mouseup 1
E2E_LAST_INPUT=$(e2e_now)
e2e_quiet
e2e_expect_eq "$(e2e_count "$E2E_WORK/stdout.log" "Row acted on: ")" $((executions + 1)) "row actions of one held press"
[[ ! -e "$MARKER" ]] || e2e_fail "a held press started the program that landed under the pointer"

# The row under the pointer is start-me in deep: a new click asks, and Yes starts it.
e2e_click 120 $((377 + 36 + 10))
e2e_answer_start_yes
e2e_until "a click on start-me did not start it" test -e "$MARKER"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
