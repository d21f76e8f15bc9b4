#!/usr/bin/env bash
# The Windows program as a person gets it: the zip unpacked into an empty folder, larkvane.exe run
# under Wine on the X display. First run (master password), restart, unlock, open a document
# written with openssl, edit, Ctrl+S, read it back with openssl; then the generator's copy seen by
# xclip through Wine's clipboard bridge, and gone once the erase time has passed.
# Usage: test_vault_windows.sh larkvane-windows-x64.zip   (E2E_CLOSE_WINDOW, E2E_WAIT_FRAMES set)
source "$(dirname "$0")/lib.sh"
ZIP=$(realpath "$1")

# As e2e_init, but the working folder is the unpacked zip itself.
e2e_windows_init windows-vault
(cd "$E2E_WORK" && unzip -q "$ZIP")
[[ -f "$E2E_WORK/larkvane.exe" && -d "$E2E_WORK/src/Saves" ]] || e2e_fail "the zip lacks larkvane.exe or src/Saves"
# The program's fonts and the fallbacks for every script, each with its licence.
for font in consolas.ttf thick3.ttf DejaVuSans.ttf DroidSansFallbackFull.ttf NanumGothic.ttf Symbola_hint.ttf \
            LICENSE-Inconsolata.txt LICENSE-DejaVu.txt LICENSE-DroidSansFallback.txt LICENSE-Nanum.txt \
            LICENSE-Symbola.txt README.txt; do
    [[ -s "$E2E_WORK/src/Fonts/$font" ]] || e2e_fail "the zip lacks src/Fonts/$font"
done
[[ -z "$(ls -A "$E2E_WORK/src/Saves")" ]] || e2e_fail "src/Saves in the zip is not empty"

# The program runs as a Windows process under Wine; its window is found by name (the process id
# on the window is Wine's, not the one started here).
e2e_find_window() {
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during start-up"
    E2E_WINDOW=$(xdotool search --onlyvisible --name '^Larkvane' 2>/dev/null | head -n1 || true)
    [[ -n "$E2E_WINDOW" ]]
}
# e2e_start runs $E2E_BINARY without arguments from the working folder: a launcher for Wine.
E2E_BINARY="$E2E_ARTIFACTS/run-larkvane.sh"
printf '#!/bin/sh\nexec "%s" larkvane.exe\n' "$WINE_RUN" >"$E2E_BINARY"
chmod +x "$E2E_BINARY"
e2e_start_exe() { e2e_start LARKVANE_WINE_TIMEOUT=300; }


PASSWORD='Quiet#Harbor2026'
DOCS="$E2E_WORK/docs"
mkdir -p "$DOCS"
e2e_write_document "$DOCS/letter.txt" "$PASSWORD" $'Dear reader,\nthe vault opened this letter.'

# First run: create the master password, then close.
e2e_start_exe
e2e_create_vault "$PASSWORD"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status of the first run"
[[ -s "$E2E_WORK/src/Saves/loginInfo.txt" ]] || e2e_fail "no login record after the first run"

# Restart and unlock.
e2e_start_exe
e2e_screenshot unlock_screen
e2e_unlock "$PASSWORD"

# Open the document through the path field, edit it, save with Ctrl+S.
e2e_browse_to "$(winpath "$DOCS")\\"
e2e_screenshot listed
e2e_click_row "$DOCS" letter.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $(winpath "$DOCS/letter.txt")"
e2e_screenshot editor
colours=$(e2e_colours editor 600x120+290+40)
((colours > 20)) || e2e_fail "the editor shows no text ($colours colours)"
e2e_click 900 500
e2e_key ctrl+End Return
e2e_type 'Signed, the editor.'
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $(winpath "$DOCS/letter.txt")"
e2e_expect_eq "$(e2e_read_document "$DOCS/letter.txt" "$PASSWORD" | tr -d '\r')" \
    $'Dear reader,\nthe vault opened this letter.\nSigned, the editor.' "saved document"
if grep -qF "the vault opened this letter" "$E2E_WORK/stdout.log" "$E2E_WORK/stderr.log"; then
    e2e_fail "document plaintext reached an output stream"
fi

# Ctrl+L locks: the master password and a word typed and not saved are nowhere in the process's
# memory (read from Linux: Wine's Windows process is a Linux process), and the next unlock brings
# the word back.
TYPED_WORD="unsaved$(head -c 4096 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 14)"
e2e_click 900 500
e2e_key ctrl+End
e2e_type " $TYPED_WORD"
# The secrets counted in every process started for the program that runs the exe; prints the
# total of each ("name count").
scan_wine() {
    local pid name utf8 utf16 password=0 typed=0
    for pid in $(descendants "$E2E_PID"); do
        grep -qa 'larkvane.exe' "/proc/$pid/cmdline" 2>/dev/null || continue
        while read -r name utf8 utf16 _; do
            [[ $name == password ]] && password=$((password + utf8 + utf16))
            [[ $name == typed ]] && typed=$((typed + utf8 + utf16))
        done < <(python3 "$E2E_SOURCE_DIR/tests/e2e/tools/scan_memory.py" "$pid" "password=$PASSWORD" \
                     "typed=$TYPED_WORD" 2>/dev/null || true)
    done
    echo "$password $typed"
}
descendants() {
    local pid child
    for pid in "$@"; do
        echo "$pid"
        for child in $(ps -o pid= --ppid "$pid"); do descendants "$child"; done
    done
}
read -r password_copies typed_copies <<<"$(scan_wine)"
echo "memory while unlocked: password $password_copies, typed word $typed_copies"
((password_copies > 0 && typed_copies > 0)) || e2e_fail "the memory scan does not see the running vault"
e2e_key ctrl+l
locked() {
    local difference
    e2e_screenshot after_ctrl_l
    difference=$(e2e_difference unlock_screen after_ctrl_l 360x75+500+300) || exit 1
    ((difference == 0))
}
e2e_until "Ctrl+L did not lock the vault" locked
read -r password_copies typed_copies <<<"$(scan_wine)"
echo "memory after Ctrl+L: password $password_copies, typed word $typed_copies"
((password_copies == 0 && typed_copies == 0)) || e2e_fail "the locked vault still holds secrets"
e2e_unlock "$PASSWORD"
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $(winpath "$DOCS/letter.txt")" 2
e2e_expect_eq "$(e2e_read_document "$DOCS/letter.txt" "$PASSWORD" | tr -d '\r')" \
    $'Dear reader,\nthe vault opened this letter.\nSigned, the editor. '"$TYPED_WORD" "document saved after the lock"

# Generator: copy, read it with xclip while the program runs, and see it erased after 10 s.
e2e_click 140 730
clicked=$(e2e_now)
e2e_click 925 300
copied=""
e2e_has_copy() { copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true); [[ -n "$copied" ]]; }
e2e_until "the generated password did not reach the X clipboard" e2e_has_copy
[[ "$copied" =~ ^[a-zA-Z0-9\!@#\$%^\&*()_+~]{32}$ ]] || e2e_fail "clipboard holds '$copied', not a 32-character password"
while :; do
    now_held=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    if [[ "$now_held" != "$copied" ]]; then
        e2e_passed "$clicked" 9.5 || e2e_fail "the clipboard was emptied before the erase time ('$now_held')"
        e2e_expect_eq "$now_held" "" "clipboard after the erase time"
        break
    fi
    e2e_passed "$clicked" $((10 + E2E_DEADLINE)) && e2e_fail "the clipboard still holds the password long after the erase time"
    sleep 0.25
done

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
