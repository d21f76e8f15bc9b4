# Shared helpers for the end-to-end tests: start the built program in a scratch working
# directory on the current X display, drive it with xdotool, read its files and screenshots.
# Usage in a test: source lib.sh; e2e_init "$1" <name>

set -euo pipefail

E2E_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

e2e_init() {
    E2E_BINARY=$(realpath "$1")
    E2E_NAME=$2
    E2E_WORK=$(mktemp -d "/tmp/larkvane-e2e-$E2E_NAME-XXXXXX")
    E2E_ARTIFACTS="$E2E_SOURCE_DIR/tests/e2e/artifacts/$E2E_NAME"
    rm -rf "$E2E_ARTIFACTS"
    mkdir -p "$E2E_WORK/src/Saves" "$E2E_ARTIFACTS"
    ln -s "$E2E_SOURCE_DIR/src/Textures" "$E2E_WORK/src/Textures"
    ln -s "$E2E_SOURCE_DIR/src/Fonts" "$E2E_WORK/src/Fonts"
    E2E_PID=""
    trap e2e_cleanup EXIT
    [[ -n "${DISPLAY:-}" ]] || e2e_fail "no X display (run under xvfb-run)"
    [[ -x "${E2E_CLOSE_WINDOW:-}" ]] || e2e_fail "E2E_CLOSE_WINDOW does not name the close_window tool"
}

e2e_cleanup() {
    local rc=$?
    e2e_stop || true
    if ((rc != 0)); then
        echo "--- program stdout ---"; cat "$E2E_WORK/stdout.log" 2>/dev/null || true
        echo "--- program stderr ---"; cat "$E2E_WORK/stderr.log" 2>/dev/null || true
    fi
    rm -rf "$E2E_WORK"
}

e2e_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts the program (extra environment as NAME=VALUE arguments) and waits for its window.
e2e_start() {
    (cd "$E2E_WORK" && exec env "$@" "$E2E_BINARY" >>"$E2E_WORK/stdout.log" 2>>"$E2E_WORK/stderr.log") &
    E2E_PID=$!
    E2E_WINDOW=""
    for _ in $(seq 1 100); do
        E2E_WINDOW=$(xdotool search --pid "$E2E_PID" --onlyvisible --name 'Larkvane|Vendrel' 2>/dev/null | head -n1 || true)
        [[ -n "$E2E_WINDOW" ]] && break
        sleep 0.1
    done
    [[ -n "$E2E_WINDOW" ]] || e2e_fail "the window did not appear"
    xdotool windowmove --sync "$E2E_WINDOW" 0 0 >/dev/null 2>&1 || true
    e2e_focus
    sleep 0.5
}

e2e_focus() {
    xdotool windowfocus --sync "$E2E_WINDOW" >/dev/null 2>&1 || xdotool windowfocus "$E2E_WINDOW"
}

# Closes the window the way a user does and waits for the process to end.
e2e_stop() {
    [[ -n "${E2E_PID:-}" ]] || return 0
    if kill -0 "$E2E_PID" 2>/dev/null; then
        "$E2E_CLOSE_WINDOW" "$E2E_WINDOW" >/dev/null 2>&1 || true
        for _ in $(seq 1 50); do
            kill -0 "$E2E_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$E2E_PID" 2>/dev/null && kill "$E2E_PID" 2>/dev/null || true
    fi
    wait "$E2E_PID" 2>/dev/null || true
    E2E_PID=""
}

# Closes the window as a user does and waits; the program's exit status lands in E2E_STATUS.
e2e_close() {
    "$E2E_CLOSE_WINDOW" "$E2E_WINDOW" >/dev/null 2>&1 || true
    E2E_STATUS=0
    wait "$E2E_PID" || E2E_STATUS=$?
    E2E_PID=""
}

# Left click at window coordinates.
e2e_click() {
    e2e_focus
    xdotool mousemove --window "$E2E_WINDOW" "$1" "$2"
    sleep 0.15
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.2
}

e2e_move() {
    xdotool mousemove --window "$E2E_WINDOW" "$1" "$2"
    sleep 0.15
}

e2e_type() {
    e2e_focus
    xdotool type --delay 40 -- "$1"
    sleep 0.2
}

e2e_key() {
    e2e_focus
    xdotool key --delay 80 "$@"
    sleep 0.3
}

# Holds a key for a moment (the program reads held keys once per frame): key [seconds].
e2e_hold() {
    xdotool keydown "$1"
    sleep "${2:-0.25}"
    xdotool keyup "$1"
    sleep 0.1
}

e2e_screenshot() {
    import -window root -crop 1480x815+0+0 "$E2E_ARTIFACTS/$1.png"
}

# Prints the colour of one pixel of a screenshot as "r,g,b".
e2e_pixel() {
    convert "$E2E_ARTIFACTS/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# Waits until a file contains a text.
e2e_wait_for() {
    local file=$1 text=$2
    for _ in $(seq 1 100); do
        grep -qF -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    e2e_fail "'$text' did not appear in $file"
}

e2e_expect_eq() {
    [[ "$1" == "$2" ]] || e2e_fail "${3:-value}: expected '$2', got '$1'"
}

# Window coordinates of the password screens (the window is 1480x815).
E2E_W2=740
E2E_H2=407

# Creates the master password on the set-up screen of a first run.
e2e_create_vault() {
    e2e_click $((E2E_W2 + 150)) $((E2E_H2 - 80))
    e2e_type "$1"
    e2e_click $((E2E_W2 + 150)) $((E2E_H2 + 20))
    e2e_type "$1"
    e2e_hold Return
    sleep 0.3
    [[ "$(cat "$E2E_WORK/src/Saves/saveStage.txt" 2>/dev/null)" == "Stage: 1" ]] || e2e_fail "the vault was not created"
}

# Types the master password on the unlock screen and submits it.
e2e_unlock() {
    e2e_click $((E2E_W2 - 100)) $((E2E_H2 + 20))
    e2e_type "$1"
    e2e_hold Return
    sleep 0.5
}

# Writes a vault document with openssl: AES-CBC, zero IV, key = the password's bytes, as one
# line of uppercase hex.
e2e_write_document() {
    local file=$1 password=$2 text=$3
    local bits=$((${#password} * 8))
    printf '%s' "$text" | openssl enc -aes-$bits-cbc -K "$(printf '%s' "$password" | xxd -p -c 256)" \
        -iv 00000000000000000000000000000000 | xxd -p -c 100000 | tr 'a-f' 'A-F' >"$file"
}

# Decrypts a vault document with openssl and prints its text.
e2e_read_document() {
    local file=$1 password=$2
    local bits=$((${#password} * 8))
    tr -d '\r\n' <"$file" | xxd -r -p | openssl enc -d -aes-$bits-cbc \
        -K "$(printf '%s' "$password" | xxd -p -c 256)" -iv 00000000000000000000000000000000
}

# Row of a file-list entry: entries come in directory order without ".".
e2e_row_of() {
    local dir=$1 name=$2 row=0 entry
    while IFS= read -r entry; do
        [[ "$entry" == "." ]] && continue
        if [[ "$entry" == "$name" ]]; then
            echo "$row"
            return 0
        fi
        row=$((row + 1))
    done < <(ls -f -1 "$dir")
    e2e_fail "$name is not in $dir"
}

# Number of distinct colours in a region of a screenshot: WxH+X+Y.
e2e_colours() {
    convert "$E2E_ARTIFACTS/$1.png" -crop "$2" +repage -format %k info:
}

# Lists a folder by typing it into the path field and pressing Enter.
e2e_browse_to() {
    e2e_click 140 67
    e2e_type "$1"
    e2e_hold Return
    sleep 0.8
}

# Puts a stand-in for the desktop's opener first on PATH (pass E2E_PATH to e2e_start); each
# request it gets is one line of $E2E_WORK/opened.log.
e2e_stub_opener() {
    mkdir -p "$E2E_WORK/bin"
    cat >"$E2E_WORK/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >> "$E2E_WORK/opened.log"
STUB
    chmod +x "$E2E_WORK/bin/xdg-open"
    E2E_PATH="$E2E_WORK/bin:$PATH"
}
