#!/usr/bin/env bash
# The Windows installer under Wine, in an empty prefix of its own: a silent install puts the
# zip's files, a Start-menu shortcut that starts the vault in its install folder and an
# "Apps & features" entry in place; the installed vault goes through first run and unlock; an
# install over it and the silent uninstall keep src\Saves byte for byte while the uninstall
# removes the rest; a reinstall finds the vault again. Prints the install and uninstall times.
# Usage: test_installer.sh larkvane-windows-x64.zip larkvane-<version>-setup.exe
#        (E2E_CLOSE_WINDOW, E2E_WAIT_FRAMES set)
source "$(dirname "$0")/../e2e/lib.sh"
# Wine repaints an uncovered window itself: the frames waited for are asked for by the pointer.
E2E_FRAMES_ASK=nudge
ZIP=$(realpath "$1")
SETUP=$(realpath "$2")
VERSION=$(basename "$SETUP")
VERSION=${VERSION#larkvane-}
VERSION=${VERSION%-setup.exe}
WINE_RUN="$E2E_SOURCE_DIR/cmake/wine-run.sh"
E2E_DEADLINE=40
e2e_content_is() {
    [[ -f "$1" && "$(tr -d '\r' <"$1")" == "$2" ]]
}

# An empty prefix beside the run's own, made here and removed at the end with its server.
cache=${LARKVANE_WINDOWS_CACHE:-$HOME/.cache/larkvane-windows}
export WINEPREFIX=${WINEPREFIX:-$cache/wine-prefix}-installer WINEDEBUG=-all
SCRATCH=$(mktemp -d /tmp/larkvane-installer-XXXXXX)
E2E_NAME=windows-installer
E2E_ARTIFACTS="$E2E_SOURCE_DIR/tests/e2e/artifacts/$E2E_NAME"
E2E_PID="" E2E_WINDOW="" E2E_HELPER_PIDS=() E2E_LAST_INPUT=0
E2E_WORK=$SCRATCH
finish() {
    local rc=$?
    e2e_cleanup
    timeout 30 wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$WINEPREFIX.lock" "$SCRATCH"
    exit "$rc"
}
trap finish EXIT
rm -rf "$E2E_ARTIFACTS" "$WINEPREFIX"
mkdir -p "$E2E_ARTIFACTS"
[[ -n "${DISPLAY:-}" ]] || e2e_fail "no X display (run under scripts/with-display.sh)"
[[ -x "${E2E_CLOSE_WINDOW:-}" && -x "${E2E_WAIT_FRAMES:-}" ]] || e2e_fail "E2E_CLOSE_WINDOW / E2E_WAIT_FRAMES not set"
(cd "$(dirname "$SETUP")" && sha256sum --check --strict --quiet "${SETUP##*/}.sha256" "${ZIP##*/}.sha256") ||
    e2e_fail "the installer or the zip does not match the checksum beside it"

seconds_since() { awk -v a="$1" -v b="$(e2e_now)" 'BEGIN { printf "%.1f", b - a }'; }
started=$(e2e_now)
"$WINE_RUN"
echo "Empty prefix made in $(seconds_since "$started") s"

user=$(id -un)
HOME_C="C:\\users\\$user"
INSTALL_C="$HOME_C\\AppData\\Local\\Programs\\Larkvane"
INSTALL="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Larkvane"
SHORTCUT="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Larkvane.lnk"
KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Larkvane'

install() {
    local started
    started=$(e2e_now)
    "$WINE_RUN" "Z:${SETUP//\//\\}" /S || e2e_fail "the installer failed"
    echo "Silent install: $(seconds_since "$started") s"
}

# The uninstaller runs from a copy of itself and returns at once; done once its files are gone.
uninstalled() {
    [[ ! -e "$INSTALL/uninstall.exe" && ! -e "$INSTALL/larkvane.exe" && ! -e "$SHORTCUT" ]] &&
        ! "$WINE_RUN" reg query "$KEY" >/dev/null 2>&1
}
uninstall() {
    local started command
    started=$(e2e_now)
    command=$(registry_value QuietUninstallString)
    e2e_expect_eq "$command" "\"$INSTALL_C\\uninstall.exe\" /S" "the quiet uninstall command"
    "$WINE_RUN" "$INSTALL_C\\uninstall.exe" /S || e2e_fail "the uninstaller failed"
    e2e_until "the uninstaller did not finish" uninstalled
    echo "Silent uninstall: $(seconds_since "$started") s"
}

registry_value() {
    tr -d '\r' <"$SCRATCH/key.txt" | sed -n "s/^    $1    REG_[A-Z_]*    //p"
}

saves_digest() {
    (cd "$INSTALL/src/Saves" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

# The installed vault, started in its install folder; its output goes to the scratch folder,
# whose src leads to the install's.
E2E_BINARY="$SCRATCH/run-installed.sh"
printf '#!/bin/sh\ncd "%s" && exec "%s" larkvane.exe\n' "$INSTALL" "$WINE_RUN" >"$E2E_BINARY"
chmod +x "$E2E_BINARY"
e2e_find_window() {
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during start-up"
    window_shown
}
window_shown() {
    E2E_WINDOW=$(xdotool search --onlyvisible --name '^Larkvane' 2>/dev/null | head -n1 || true)
    [[ -n "$E2E_WINDOW" ]]
}

# Starts the vault through its Start-menu shortcut, as a user does. The process is Wine's, found
# through its window; its output is not this script's to read.
start_from_menu() {
    "$WINE_RUN" start /unix "$SHORTCUT" </dev/null >/dev/null 2>&1 || e2e_fail "the shortcut did not start"
    e2e_until "no window came from the shortcut" window_shown
    E2E_PID=$(xprop -id "$E2E_WINDOW" _NET_WM_PID | sed -n 's/.* = \([0-9]*\)$/\1/p')
    [[ -n "$E2E_PID" ]] || e2e_fail "the window names no process"
    e2e_focus
}
close_from_menu() {
    "$E2E_CLOSE_WINDOW" "$E2E_WINDOW" >/dev/null 2>&1 || true
    e2e_until "the program did not end after its window was closed" e2e_ended
    E2E_PID=""
}

# Install into the empty prefix.
install
[[ -f "$INSTALL/uninstall.exe" ]] || e2e_fail "no uninstaller in $INSTALL"
mkdir "$SCRATCH/zip"
(cd "$SCRATCH/zip" && unzip -q "$ZIP")
diff -r --exclude=uninstall.exe "$SCRATCH/zip" "$INSTALL" || e2e_fail "the install differs from the zip"
[[ -d "$INSTALL/src/Saves" && -z "$(ls -A "$INSTALL/src/Saves")" ]] || e2e_fail "src\\Saves is not there empty"
# The fallback fonts for every script came along, with their licences.
for font in DejaVuSans.ttf DroidSansFallbackFull.ttf NanumGothic.ttf Symbola_hint.ttf LICENSE-DroidSansFallback.txt \
            LICENSE-Nanum.txt LICENSE-Symbola.txt LICENSE-DejaVu.txt; do
    [[ -s "$INSTALL/src/Fonts/$font" ]] || e2e_fail "the installer left out src\\Fonts\\$font"
done
[[ -f "$SHORTCUT" ]] || e2e_fail "no Start-menu shortcut"
strings -el "$SHORTCUT" | grep -qF "$INSTALL_C\\larkvane.exe" || e2e_fail "the shortcut does not start larkvane.exe"
"$WINE_RUN" reg query "$KEY" >"$SCRATCH/key.txt" || e2e_fail "no Uninstall key"
e2e_expect_eq "$(registry_value DisplayName)" Larkvane "DisplayName"
e2e_expect_eq "$(registry_value DisplayVersion)" "$VERSION" "DisplayVersion"
e2e_expect_eq "$(registry_value Publisher)" "Larkvane developers" "Publisher"
e2e_expect_eq "$(registry_value DisplayIcon)" "$INSTALL_C\\larkvane.exe,0" "DisplayIcon"
e2e_expect_eq "$(registry_value InstallLocation)" "$INSTALL_C" "InstallLocation"
e2e_expect_eq "$(registry_value UninstallString)" "\"$INSTALL_C\\uninstall.exe\"" "UninstallString"
size=$(registry_value EstimatedSize)
(( size * 1024 >= $(du -sb --exclude=uninstall.exe "$INSTALL" | cut -f1) / 2 )) ||
    e2e_fail "EstimatedSize $size KiB is far below what was installed"

# First run from the menu: the vault finds src\ only if the shortcut's working folder is the
# install folder. Then a restart in that folder that unlocks.
PASSWORD='Quiet#Harbor2026'
ln -s "$INSTALL/src" "$SCRATCH/src"
start_from_menu
e2e_create_vault "$PASSWORD"
close_from_menu
e2e_start
e2e_unlock "$PASSWORD"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status of the restart"
[[ -s "$INSTALL/src/Saves/loginInfo.txt" ]] || e2e_fail "no login record in the install folder"
before=$(saves_digest)

# An install over the installed one (the path an upgrade takes) keeps the vault.
install
e2e_expect_eq "$(saves_digest)" "$before" "src\\Saves after an install over it"

uninstall
e2e_expect_eq "$(saves_digest)" "$before" "src\\Saves after uninstalling"
left=$(cd "$INSTALL" && find . -path ./src/Saves -prune -o -type f -print)
[[ -z "$left" ]] || e2e_fail "the uninstaller left program files: $left"

# A reinstall finds the vault: it starts locked and unlocks with the same password.
install
e2e_start
e2e_unlock "$PASSWORD"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status after the reinstall"
echo PASS
