#!/usr/bin/env bash
# The tool bar by mouse and keyboard: create a document with the New-File form, open it, type,
# save with Ctrl+S; export it plain, then encrypted over it, which asks first (Escape keeps the old
# export, Enter replaces it); save it as another document with Ctrl+Shift+S; change the options
# and see them read back after a restart; the report-issue icon asks for its page once per click,
# and only where it is drawn.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" file_menu

PASSWORD='Menu-Bar_Checks!'
DOCS="$E2E_WORK/notes"
mkdir -p "$DOCS" "$E2E_WORK/bin"
settings="$(dirname "$E2E_BINARY")/generated/Settings.h"
grep -q 'exportKey\[\]' "$settings" || e2e_fail "export key not found in $settings"
# Encrypted exports are under the master key unless the build configures a key of its own.
EXPORT_KEY=$(sed -n 's/.*exportKey\[\] = R"lv(\(.*\))lv";/\1/p' "$settings")
[[ -n "$EXPORT_KEY" ]] || EXPORT_KEY=$PASSWORD
[[ ${#EXPORT_KEY} -eq 16 || ${#EXPORT_KEY} -eq 24 || ${#EXPORT_KEY} -eq 32 ]] || e2e_fail "export key of a wrong length"
e2e_stub_opener

e2e_start PATH="$E2E_PATH"
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"
e2e_browse_to "$DOCS/"

# New File: icon, name, Create File.
e2e_click 35 16
e2e_type plan
e2e_screenshot new_file_form
e2e_click 838 530
e2e_wait_for "$E2E_WORK/stdout.log" "File created and written successfully at $DOCS/plan.txt"
[[ -f "$DOCS/plan.txt" && ! -s "$DOCS/plan.txt" ]] || e2e_fail "plan.txt is not a new empty file"

# A second document of the same name must not replace it; the form opens empty and, refused,
# stays open until Escape. A typed ending is not doubled.
echo "keep me" >"$DOCS/taken.txt"
e2e_click 35 16
e2e_type taken.txt
e2e_click 838 530
e2e_wait_for "$E2E_WORK/stdout.log" "$DOCS/taken.txt"
e2e_frames
e2e_expect_eq "$(cat "$DOCS/taken.txt")" "keep me" "existing file after New File with its name"
[[ ! -e "$DOCS/taken.txt.txt" ]] || e2e_fail "the typed ending was doubled"
e2e_hold Escape

# Open it, type, Ctrl+S.
e2e_click_row "$DOCS" plan.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/plan.txt"
e2e_click 900 400
e2e_type 'Meeting at noon'
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/plan.txt"
e2e_screenshot saved
e2e_expect_eq "$(e2e_read_document "$DOCS/plan.txt" "$PASSWORD")" "Meeting at noon" "saved document"

# Export, plain (the default mode).
e2e_click 140 16
e2e_screenshot export_popup
e2e_click 378 733
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/plan_Export.txt"
e2e_expect_eq "$(cat "$DOCS/plan_Export.txt")" "Meeting at noon" "plain export"

# Export again, encrypted: the plain export is there, so the vault asks. Escape keeps it.
e2e_click 140 16
e2e_click 593 513
e2e_click 378 733
e2e_screenshot replace_dialog
e2e_hold Escape
e2e_quiet
e2e_expect_eq "$(e2e_count "$E2E_WORK/stdout.log" "Saved at: $DOCS/plan_Export.txt")" 1 "exports after Escape"
e2e_expect_eq "$(cat "$DOCS/plan_Export.txt")" "Meeting at noon" "plain export after Escape"

# Asked again, Enter replaces it.
e2e_click 378 733
e2e_hold Return
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/plan_Export.txt" 2
e2e_expect_eq "$(e2e_read_document "$DOCS/plan_Export.txt" "$EXPORT_KEY")" "Meeting at noon" "encrypted export"
if [[ "$EXPORT_KEY" != "$PASSWORD" ]] && e2e_read_document "$DOCS/plan_Export.txt" "$PASSWORD" >/dev/null 2>&1; then
    e2e_fail "the encrypted export opens with the master password"
fi

# Save As: Ctrl+Shift+S, a new name; the editor then holds the new document, and Ctrl+S writes it.
e2e_click_row "$DOCS" plan.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/plan.txt" 2
e2e_hold ctrl+shift+s
e2e_type minutes
e2e_screenshot save_as_form
e2e_click 838 530
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/minutes.txt"
e2e_expect_eq "$(e2e_read_document "$DOCS/minutes.txt" "$PASSWORD")" "Meeting at noon" "saved as"
e2e_click 900 400
e2e_type ' sharp'
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/minutes.txt" 2
e2e_expect_eq "$(e2e_read_document "$DOCS/minutes.txt" "$PASSWORD")" "Meeting at noon sharp" "saved after Save As"
e2e_expect_eq "$(e2e_read_document "$DOCS/plan.txt" "$PASSWORD")" "Meeting at noon" "the document saved as another"

# Options: one more lock minute, one clipboard second less, soft wrap off.
e2e_click 176 16
e2e_click 727 187
e2e_click 677 362
e2e_click 728 535
e2e_screenshot options
e2e_wait_content "$E2E_WORK/src/Saves/AFKTimerPreferences.txt" "App lock (min): 6"
e2e_wait_content "$E2E_WORK/src/Saves/ClipboardTimePreferences.txt" "Clipboard erase time (sec): 9"
e2e_wait_content "$E2E_WORK/src/Saves/SoftWrapPreferences.txt" "Soft wrap (1 on, 0 off): 0"

# Report issue: one page per click.
e2e_click 210 16
e2e_wait_for "$E2E_WORK/opened.log" "://" 1
e2e_quiet
e2e_expect_eq "$(wc -l <"$E2E_WORK/opened.log")" 1 "report pages after one click"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"

# Restart: the options are read back; the unlock screen draws no report icon, and a click where
# it would be opens nothing.
: >"$E2E_WORK/stdout.log"
e2e_start PATH="$E2E_PATH"
e2e_wait_for "$E2E_WORK/stdout.log" "App lock (min): 6"
e2e_wait_for "$E2E_WORK/stdout.log" "Clipboard erase time (sec): 9"
e2e_wait_for "$E2E_WORK/stdout.log" "Soft wrap (1 on, 0 off): 0"
e2e_click 210 16
e2e_quiet
e2e_expect_eq "$(wc -l <"$E2E_WORK/opened.log")" 1 "report pages after a click on the unlock screen"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
