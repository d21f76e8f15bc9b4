#!/usr/bin/env bash
# The Debian package for real: made by scripts/package.sh, its checksum checked with sha256sum,
# its menu entry with desktop-file-validate, its software-centre metadata with appstreamcli
# (no errors, no warnings) and the whole with lintian; installed with apt-get and started the way its menu entry starts it, from an empty
# home directory on the current X display: first run, reinstall, restart, unlock, a second user.
# The per-user folder must hold the vault (mode 0700), links that the launcher repairs, and
# nothing may land in the starting directory. Removing and purging the package must leave the
# folder as it was. Installs and removes a system package, so it needs root (as in CI).
# Usage: tests/package/test_package.sh [BUILD_DIR]   (default: build)
# with E2E_CLOSE_WINDOW and E2E_WAIT_FRAMES naming the end-to-end tools, under an X display.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: the package test installs and removes a system package with apt-get; run it as root"
    exit 0
fi
source "$(dirname "$0")/../e2e/lib.sh"
cd "$E2E_SOURCE_DIR"
[[ -n "${DISPLAY:-}" ]] || e2e_fail "no X display (run under scripts/with-display.sh)"
[[ -x "${E2E_CLOSE_WINDOW:-}" ]] || e2e_fail "E2E_CLOSE_WINDOW does not name the close_window tool"
[[ -x "${E2E_WAIT_FRAMES:-}" ]] || e2e_fail "E2E_WAIT_FRAMES does not name the wait_frames tool"
if dpkg-query -W -f='${Status}' larkvane 2>/dev/null | grep -q "ok installed"; then
    e2e_fail "larkvane is installed already; this test installs and removes it (apt-get remove larkvane first)"
fi

PASSWORD='Lark-vane_2026!X'
started=$EPOCHREALTIME
scratch=$(mktemp -d /tmp/larkvane-package-XXXXXX)
E2E_ARTIFACTS="$E2E_SOURCE_DIR/tests/e2e/artifacts/package"
rm -rf "$E2E_ARTIFACTS"
mkdir -p "$E2E_ARTIFACTS" "$scratch/home" "$scratch/home2" "$scratch/cwd"
E2E_PID=""
E2E_WINDOW=""
E2E_LAST_INPUT=0
installed=0

cleanup() {
    local rc=$?
    e2e_stop || true
    if ((installed)); then
        dpkg --purge larkvane >/dev/null || true
    fi
    if ((rc != 0)); then
        echo "--- program stdout ---"; cat "$scratch/stdout.log" 2>/dev/null || true
        echo "--- program stderr ---"; cat "$scratch/stderr.log" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# Build, then check what was built.
deb=$(scripts/package.sh "${1:-build}" | tail -n1)
deb=$(realpath "$deb")
echo "Package: $deb, $(stat -c %s "$deb") bytes"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
(cd "$(dirname "$deb")" && sha256sum --check --strict "$(basename "$deb").sha256") ||
    e2e_fail "the package does not match the checksum beside it"
mkdir "$scratch/contents"
dpkg-deb -x "$deb" "$scratch/contents"
# The menu entry is named after the software centre's id, and the metadata names both.
APP_ID=org.example.larkvane
desktop_file="$scratch/contents/usr/share/applications/$APP_ID.desktop"
metainfo="$scratch/contents/usr/share/metainfo/$APP_ID.metainfo.xml"
[[ -f "$desktop_file" && -f "$metainfo" ]] || e2e_fail "no $APP_ID.desktop or $APP_ID.metainfo.xml in the package"
[[ -z "$(find "$scratch/contents/usr/share/applications" -name '*.desktop' ! -name "$APP_ID.desktop")" ]] ||
    e2e_fail "the package has another menu entry beside $APP_ID.desktop"
echo "--- desktop-file-validate ---"
desktop-file-validate "$desktop_file" || e2e_fail "desktop-file-validate found errors"
echo "--- appstreamcli validate --no-net ---"
validation=$(appstreamcli validate --no-net "$metainfo" 2>&1) || e2e_fail "appstreamcli found errors: $validation"
echo "$validation"
if grep -E '^ *(E|W):' <<<"$validation"; then e2e_fail "appstreamcli reported errors or warnings"; fi
# The tree as installed: the metadata finds its menu entry and icon.
appstreamcli validate-tree --no-net "$scratch/contents" || e2e_fail "appstreamcli found the installed tree faulty"
grep -qF "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
    e2e_fail "the metadata does not launch $APP_ID.desktop"
grep -qF "<release version=\"$(dpkg-deb -f "$deb" Version)\"" "$metainfo" ||
    e2e_fail "the metadata has no release entry for the package's version"
echo "--- lintian ---"
lintian --fail-on error "$deb" || e2e_fail "lintian found errors"
echo "--- end of checks ---"

installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
e2e_expect_eq "$(command -v larkvane)" /usr/bin/larkvane "larkvane on PATH"
command=$(sed -n 's/^Exec=//p' "/usr/share/applications/$APP_ID.desktop")
e2e_expect_eq "$command" larkvane "the menu entry's command"
icon=$(sed -n 's/^Icon=//p' "/usr/share/applications/$APP_ID.desktop")
for size in 16 32 48 64; do
    e2e_expect_eq "$(identify -format %wx%h "/usr/share/icons/hicolor/${size}x$size/apps/$icon.png")" \
        "${size}x$size" "the menu icon of size $size"
done

# Starts the menu entry's command in an empty directory with the given environment (NAME=VALUE
# arguments; XDG_DATA_HOME unset unless given), then waits for the window and the drive scan.
pkg_start() {
    local scans
    scans=$(e2e_count "$scratch/stdout.log" "Drives found: ")
    (cd "$scratch/cwd" && exec env -u XDG_DATA_HOME PATH=/usr/bin:/bin "$@" "$command" \
        >>"$scratch/stdout.log" 2>>"$scratch/stderr.log") &
    E2E_PID=$!
    e2e_wait_started "$scratch/stdout.log" "$scans"
}

# The pictures and fonts resolved through the links (SFML reports each file it fails to load)
# and the starting directory is still empty.
check_run() {
    if grep -F "Failed to load" "$scratch/stderr.log"; then e2e_fail "a picture or font did not load"; fi
    [[ -z "$(find "$scratch/cwd" -mindepth 1 -print -quit)" ]] ||
        e2e_fail "the program wrote to its starting directory: $(ls -A "$scratch/cwd")"
}

# The per-user folder: mode 0700, the links in place.
check_vault() {
    e2e_expect_eq "$(stat -c %a "$1")" 700 "mode of $1"
    e2e_expect_eq "$(readlink "$1/src/Textures")" /usr/share/larkvane/Textures "src/Textures link"
    e2e_expect_eq "$(readlink "$1/src/Fonts")" /usr/share/larkvane/Fonts "src/Fonts link"
    [[ -f "$1/src/Textures/icon.png" && -f "$1/src/Fonts/consolas.ttf" && -f "$1/src/Fonts/thick3.ttf" ]] ||
        e2e_fail "the pictures or fonts do not resolve in $1"
    # The fallbacks for every script resolve too, and their packages brought their licences.
    local font package
    for font in DejaVuSans.ttf DroidSansFallbackFull.ttf NanumGothic.ttf Symbola_hint.ttf; do
        [[ -s "$1/src/Fonts/$font" ]] || e2e_fail "the fallback font $font does not resolve in $1"
    done
    for package in fonts-dejavu-core fonts-droid-fallback fonts-nanum fonts-symbola; do
        [[ -s /usr/share/doc/$package/copyright ]] || e2e_fail "$package's licence is not installed"
    done
}

saves_digest() {
    (cd "$vault/src/Saves" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}

# First run from an empty home: the set-up screen, then the master password.
vault="$scratch/home/.local/share/larkvane"
pkg_start HOME="$scratch/home"
e2e_screenshot setup
check_vault "$vault"
[[ ! -e "$vault/src/Saves/saveStage.txt" ]] || e2e_fail "stage file exists before set-up"
e2e_click $((E2E_W2 + 150)) $((E2E_H2 - 80))
e2e_type "$PASSWORD"
e2e_click $((E2E_W2 + 150)) $((E2E_H2 + 20))
e2e_type "$PASSWORD"
e2e_hold Return
e2e_wait_content "$vault/src/Saves/saveStage.txt" "Stage: 1"
[[ "$(cat "$vault/src/Saves/loginInfo.txt")" =~ ^LV2\ N=32768\ r=8\ p=1\ salt=[0-9A-F]{32}\ check=[0-9A-F]{64}$ ]] ||
    e2e_fail "no login record in the per-user folder"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
check_run

# The same package again over the installed one: the unpack path of an upgrade. Then break the
# links and loosen the folder's mode, as an older install or a user might; the launcher must
# repair them and leave a file of the user's in src/Saves alone.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" >/dev/null
printf 'kept\n' >"$vault/src/Saves/notes of mine.txt"
ln -sfn /nonexistent "$vault/src/Textures"
rm "$vault/src/Fonts"
chmod 0755 "$vault"
before=$(saves_digest)

# Restart: locked; unlocks with the password.
pkg_start HOME="$scratch/home"
check_vault "$vault"
scans=$(e2e_count "$scratch/stdout.log" "Restarting disk scan...")
e2e_click $((E2E_W2 - 100)) $((E2E_H2 + 20))
e2e_type "$PASSWORD"
e2e_hold Return
e2e_wait_for "$scratch/stdout.log" "Restarting disk scan..." $((scans + 1))
e2e_screenshot unlocked
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
check_run
e2e_expect_eq "$(saves_digest)" "$before" "src/Saves after unlock"
e2e_expect_eq "$(cat "$vault/src/Saves/saveStage.txt")" "Stage: 1" "stage file after unlock"

# Another user (another home, XDG_DATA_HOME set): a vault of their own, on the set-up screen.
other="$scratch/data2/larkvane"
pkg_start HOME="$scratch/home2" XDG_DATA_HOME="$scratch/data2"
check_vault "$other"
e2e_close
check_run
[[ ! -e "$other/src/Saves/saveStage.txt" ]] || e2e_fail "the second user's vault is not new"
[[ ! -e "$scratch/home2/.local" ]] || e2e_fail "XDG_DATA_HOME was not followed"
e2e_expect_eq "$(saves_digest)" "$before" "first user's src/Saves after a second user's run"

# Removal and purge leave every user's folder as it was.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq larkvane >/dev/null
[[ ! -e /usr/bin/larkvane && ! -e /usr/lib/larkvane/larkvane ]] || e2e_fail "the program is still installed"
e2e_expect_eq "$(saves_digest)" "$before" "src/Saves after removal"
# Removal left no configuration behind, so apt no longer knows the package: purge through dpkg.
dpkg --purge larkvane >/dev/null
installed=0
if dpkg-query -W -f='${Status}' larkvane 2>/dev/null | grep -q "ok installed"; then
    e2e_fail "larkvane is still installed after purge"
fi
[[ ! -e /usr/share/larkvane ]] || e2e_fail "/usr/share/larkvane is left after purge"
e2e_expect_eq "$(saves_digest)" "$before" "src/Saves after purge"
e2e_expect_eq "$(stat -c %a "$vault")" 700 "mode of the folder after purge"
[[ -d "$other/src/Saves" ]] || e2e_fail "the second user's folder is gone after purge"

printf 'Package test: %.0f s\n' "$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')"
echo "PASS"
