# Shared helpers for the end-to-end tests: start the built program in a scratch working
# directory on the current X display, drive it with xdotool, read its files and screenshots.
# Usage in a test: source lib.sh; e2e_init "$1" <name>
#
# The program reads keys as levels once per frame and button presses from its window's events,
# so nothing here relies on a fixed sleep: every input is held until the program has presented
# whole frames with it
# (tools/wait_frames.cpp counts them), and every result is waited for as a condition (a window,
# an output line, a file's content) with a deadline. A loaded machine makes the tests slower,
# not red.

set -euo pipefail

E2E_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Seconds any one wait may take; generous, as it only costs time when something is wrong.
E2E_DEADLINE=${E2E_DEADLINE:-20}
# Frames to wait after each input change. Two are enough for a level read by a round trip to the
# X server; events read from the queue may arrive one frame later, hence three.
E2E_SETTLE_FRAMES=3
# Least time from the end of one input (a click, a key, typing) to the next press of the button,
# above the program's key repeat guards (0.3 s), so inputs come at a user's pace.
E2E_CLICK_GAP=0.35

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
    E2E_WINDOW=""
    E2E_HELPER_PIDS=()
    E2E_LAST_INPUT=0
    trap e2e_cleanup EXIT
    [[ -n "${DISPLAY:-}" ]] || e2e_fail "no X display (run under scripts/with-display.sh)"
    [[ -x "${E2E_CLOSE_WINDOW:-}" ]] || e2e_fail "E2E_CLOSE_WINDOW does not name the close_window tool"
    [[ -x "${E2E_WAIT_FRAMES:-}" ]] || e2e_fail "E2E_WAIT_FRAMES does not name the wait_frames tool"
    e2e_until "the X display $DISPLAY does not answer" e2e_display_answers
}

e2e_display_answers() {
    xdotool getdisplaygeometry >/dev/null 2>&1
}

e2e_cleanup() {
    local rc=$? pid
    e2e_stop || true
    for pid in "${E2E_HELPER_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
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

# Seconds since the epoch, with microseconds.
e2e_now() {
    echo "$EPOCHREALTIME"
}

# True once the given number of seconds has passed since a time from e2e_now.
e2e_passed() {
    e2e_apart "$1" "$EPOCHREALTIME" "$2"
}

# True when the second time from e2e_now is at least the given seconds after the first.
e2e_apart() {
    awk -v earlier="$1" -v later="$2" -v span="$3" 'BEGIN { exit !(later - earlier >= span) }'
}

# Polls a command until it succeeds; fails the test with the message after the deadline.
# Usage: e2e_until <message> <command> [arguments]
e2e_until() {
    local message=$1 start
    shift
    start=$(e2e_now)
    until "$@"; do
        e2e_passed "$start" "$E2E_DEADLINE" && e2e_fail "$message (waited ${E2E_DEADLINE} s)"
        sleep 0.05
    done
}

# Waits until the program has presented n more frames (default E2E_SETTLE_FRAMES). It draws only
# when something changed, so the tool asks for each of them (E2E_FRAMES_ASK: how, see the tool).
e2e_frames() {
    local wanted=${1:-$E2E_SETTLE_FRAMES} out rc=0
    out=$("$E2E_WAIT_FRAMES" "$E2E_WINDOW" "$wanted" "$E2E_DEADLINE" "${E2E_FRAMES_ASK:-ask}") || rc=$?
    case $rc in
        0) ;;
        3) e2e_fail "the window is gone while waiting for frames" ;;
        *) e2e_fail "the program presented ${out%% *} of $wanted frames in ${E2E_DEADLINE} s" ;;
    esac
}

# Starts the program (extra environment as NAME=VALUE arguments) and waits for its window and
# for the end of its start-up (the drive scan's report).
e2e_start() {
    local scans
    scans=$(e2e_count "$E2E_WORK/stdout.log" "Drives found: ")
    (cd "$E2E_WORK" && exec env "$@" "$E2E_BINARY" >>"$E2E_WORK/stdout.log" 2>>"$E2E_WORK/stderr.log") &
    E2E_PID=$!
    e2e_wait_started "$E2E_WORK/stdout.log" "$scans"
}

# Waits for the window of the program just started as E2E_PID and for the end of its start-up:
# the drive scan's report after the given number of earlier ones in its output log.
e2e_wait_started() {
    local log=$1 scans=$2
    E2E_WINDOW=""
    e2e_until "the window did not appear" e2e_find_window
    e2e_wait_for "$log" "Drives found: " $((scans + 1))
    xdotool windowmove --sync "$E2E_WINDOW" 0 0 >/dev/null 2>&1 || true
    e2e_focus
}

e2e_find_window() {
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during start-up"
    E2E_WINDOW=$(xdotool search --pid "$E2E_PID" --onlyvisible --name 'Larkvane|Vendrel' 2>/dev/null | head -n1 || true)
    [[ -n "$E2E_WINDOW" ]]
}

# Gives the window keyboard focus and waits until the program has drawn with it.
e2e_focus() {
    [[ "$(xdotool getwindowfocus 2>/dev/null || true)" == "$E2E_WINDOW" ]] && return 0
    xdotool windowfocus --sync "$E2E_WINDOW" >/dev/null 2>&1 || xdotool windowfocus "$E2E_WINDOW"
    e2e_frames
}

# Closes the window the way a user does and waits for the process to end; kills it if it
# doesn't (the test has failed then anyway).
e2e_stop() {
    [[ -n "${E2E_PID:-}" ]] || return 0
    if kill -0 "$E2E_PID" 2>/dev/null; then
        "$E2E_CLOSE_WINDOW" "$E2E_WINDOW" >/dev/null 2>&1 || true
        local start
        start=$(e2e_now)
        while kill -0 "$E2E_PID" 2>/dev/null && ! e2e_passed "$start" 10; do sleep 0.05; done
        kill -0 "$E2E_PID" 2>/dev/null && kill "$E2E_PID" 2>/dev/null || true
        while kill -0 "$E2E_PID" 2>/dev/null && ! e2e_passed "$start" 15; do sleep 0.05; done
        kill -0 "$E2E_PID" 2>/dev/null && kill -KILL "$E2E_PID" 2>/dev/null || true
    fi
    wait "$E2E_PID" 2>/dev/null || true
    E2E_PID=""
}

e2e_ended() {
    ! kill -0 "$E2E_PID" 2>/dev/null
}

# Closes the window as a user does and waits; the program's exit status lands in E2E_STATUS.
e2e_close() {
    "$E2E_CLOSE_WINDOW" "$E2E_WINDOW" >/dev/null 2>&1 || true
    e2e_until "the program did not end after its window was closed" e2e_ended
    E2E_STATUS=0
    wait "$E2E_PID" || E2E_STATUS=$?
    E2E_PID=""
}

# Left click at window coordinates: the pointer rests, the button is held and released, each for
# whole frames.
e2e_click() {
    e2e_focus
    xdotool mousemove --window "$E2E_WINDOW" "$1" "$2"
    e2e_frames
    while ! e2e_passed "$E2E_LAST_INPUT" "$E2E_CLICK_GAP"; do sleep 0.02; done
    xdotool mousedown 1
    e2e_frames
    xdotool mouseup 1
    E2E_LAST_INPUT=$(e2e_now)
    e2e_frames
}

# Yes to "Start "<name>" as a program?", which a press on a program without an ending asks and
# which shows in the frames after that press.
e2e_answer_start_yes() {
    e2e_frames 5
    e2e_click 718 530
}

e2e_move() {
    xdotool mousemove --window "$E2E_WINDOW" "$1" "$2"
    e2e_frames
}

# Types text. Typed characters reach the program as queued events, so only the end is waited for.
e2e_type() {
    e2e_focus
    xdotool type --delay 40 -- "$1"
    E2E_LAST_INPUT=$(e2e_now)
    e2e_frames
}

# Presses and releases each key (or chord such as ctrl+End), each held for whole frames.
e2e_key() {
    local key
    e2e_focus
    for key in "$@"; do
        xdotool keydown "$key"
        e2e_frames
        xdotool keyup "$key"
        E2E_LAST_INPUT=$(e2e_now)
        e2e_frames
    done
}

# Holds a key or chord for whole frames and at least the given seconds: key [seconds].
e2e_hold() {
    local start
    start=$(e2e_now)
    e2e_focus
    xdotool keydown "$1"
    e2e_frames
    while ! e2e_passed "$start" "${2:-0}"; do sleep 0.02; done
    xdotool keyup "$1"
    E2E_LAST_INPUT=$(e2e_now)
    e2e_frames
}

e2e_screenshot() {
    e2e_frames
    import -window root -crop 1480x815+0+0 "$E2E_ARTIFACTS/$1.png"
}

# Prints the colour of one pixel of a screenshot as "r,g,b".
e2e_pixel() {
    convert "$E2E_ARTIFACTS/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# Number of lines of a file that contain a text (0 for a missing file).
e2e_count() {
    if [[ -f "$1" ]]; then grep -cF -- "$2" "$1" || true; else echo 0; fi
}

e2e_has_lines() {
    (($(e2e_count "$1" "$2") >= $3))
}

# Waits until a file has at least n lines (default 1) that contain a text.
e2e_wait_for() {
    local file=$1 text=$2 lines=${3:-1}
    e2e_until "'$text' did not appear $lines time(s) in $file" e2e_has_lines "$file" "$text" "$lines"
}

e2e_content_is() {
    [[ -f "$1" && "$(cat "$1")" == "$2" ]]
}

# Waits until a file's content (without its final line breaks) is the given text.
e2e_wait_content() {
    local start
    start=$(e2e_now)
    until e2e_content_is "$1" "$2"; do
        e2e_passed "$start" "$E2E_DEADLINE" &&
            e2e_fail "$1 does not hold '$2' after ${E2E_DEADLINE} s (it holds '$(cat "$1" 2>/dev/null || true)')"
        sleep 0.05
    done
}

# Lets the program run a while longer before a check that nothing more happened: 20 frames and
# at least a second, for work it hands to other processes.
e2e_quiet() {
    local start
    start=$(e2e_now)
    e2e_frames 20
    while ! e2e_passed "$start" 1; do sleep 0.05; done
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
    e2e_wait_content "$E2E_WORK/src/Saves/saveStage.txt" "Stage: 1"
}

# Types the master password on the unlock screen and submits it; waits for the drive rescan
# that follows a successful unlock.
e2e_unlock() {
    local scans
    scans=$(e2e_count "$E2E_WORK/stdout.log" "Restarting disk scan...")
    e2e_click $((E2E_W2 - 100)) $((E2E_H2 + 20))
    e2e_type "$1"
    e2e_hold Return
    e2e_wait_for "$E2E_WORK/stdout.log" "Restarting disk scan..." $((scans + 1))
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

# The entries of a folder as the file list shows them, one a line, in row order: ".." first
# (not in the root of a volume), then by name with ASCII letters compared as capitals, byte order
# between names that differ only in case. Listed are folders and regular files (links followed)
# whose name ends in a known ending (those of platform/EntryKind.h), or that carry an execute bit.
e2e_listing() {
    local dir=${1%/} name path
    [[ -n "$dir" ]] || dir=/
    if [[ "$(stat -c %d:%i "$dir")" != "$(stat -c %d:%i "$dir/..")" &&
          "$(stat -c %d "$dir")" == "$(stat -c %d "$dir/..")" ]]; then
        echo ..
    fi
    while IFS= read -r -d '' path; do
        name=${path##*/}
        if [[ -d "$path" ]]; then
            :
        elif [[ -f "$path" ]]; then
            case "$name" in
                *.lnk | *.mp3 | *.wav | *.ogg | *.oga | *.flac | *.m4a | *.aac | *.opus | *.wma | \
                *.png | *.jpg | *.jpeg | *.gif | *.bmp | *.webp | *.tif | *.tiff | *.svg | *.heic | \
                *.ico | *.exe | *.txt | *.html | *.css | *.csv | *.mp4 | *.mkv | *.webm | *.avi | \
                *.mov | *.m4v | *.wmv | *.mpg | *.mpeg | *.url | *.pdf | *.doc | *.docx | *.odt | \
                *.rtf | *.xls | *.xlsx | *.ods | *.ppt | *.pptx | *.odp | *.epub) ;;
                *) (( 0$(stat -L -c %a "$path") & 0111 )) || continue ;;
            esac
        else
            continue
        fi
        printf '%s\t%s\n' "$(printf '%s' "$name" | LC_ALL=C tr 'a-z' 'A-Z')" "$name"
    done < <(find "$dir/" -mindepth 1 -maxdepth 1 -print0) | LC_ALL=C sort -t $'\t' -k1,1 -k2,2 | cut -f2-
}

# Row of a file-list entry (0 is the first row).
e2e_row_of() {
    local dir=$1 name=$2 row=0 entry
    while IFS= read -r entry; do
        if [[ "$entry" == "$name" ]]; then
            echo "$row"
            return 0
        fi
        row=$((row + 1))
    done < <(e2e_listing "$dir")
    e2e_fail "$name is not listed in $dir"
}

# Clicks the row of a file-list entry (the first rows, without scrolling).
e2e_click_row() {
    local row
    row=$(e2e_row_of "$1" "$2")
    e2e_click 120 $((377 + 36 * row + 10))
}

# Number of distinct colours in a region of a screenshot: WxH+X+Y.
e2e_colours() {
    convert "$E2E_ARTIFACTS/$1.png" -crop "$2" +repage -format %k info:
}

# Number of pixels that differ between the same region of two screenshots: WxH+X+Y.
e2e_difference() {
    local out
    out=$(compare -metric AE "$E2E_ARTIFACTS/$1.png[$3]" "$E2E_ARTIFACTS/$2.png[$3]" null: 2>&1 || true)
    [[ "$out" =~ ^[0-9.e+]+$ ]] || e2e_fail "comparing $1 and $2: $out"
    awk -v n="$out" 'BEGIN { printf "%d\n", n }'
}

# Lists a folder by typing it into the path field and pressing Enter; the listing is read in
# the frame after Enter.
e2e_browse_to() {
    e2e_click 140 67
    e2e_type "$1"
    e2e_hold Return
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
