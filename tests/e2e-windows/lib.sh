# What the Windows program's end-to-end scripts share beyond ../e2e/lib.sh: a work folder of the
# script's own for the unpacked zip, Wine's form of a path, Windows line ends, and finding the
# window a Wine process opened. Sourced by each script before its own settings.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
# Wine repaints an uncovered window itself: the frames waited for are asked for by the pointer.
E2E_FRAMES_ASK=nudge
WINE_RUN="$E2E_SOURCE_DIR/cmake/wine-run.sh"
# Wine's first frames include its own start-up; give waits more room than on Linux.
E2E_DEADLINE=40

# As e2e_init, for a script that unpacks the zip itself: work and artifact folders named after
# $1, cleanup at exit, and the display and helper programs every script needs.
e2e_windows_init() {
    E2E_NAME=$1
    E2E_WORK=$(mktemp -d "/tmp/larkvane-e2e-$E2E_NAME-XXXXXX")
    E2E_ARTIFACTS="$E2E_SOURCE_DIR/tests/e2e/artifacts/$E2E_NAME"
    rm -rf "$E2E_ARTIFACTS"
    mkdir -p "$E2E_ARTIFACTS"
    E2E_PID="" E2E_WINDOW="" E2E_HELPER_PIDS=() E2E_LAST_INPUT=0
    trap e2e_cleanup EXIT
    [[ -n "${DISPLAY:-}" ]] || e2e_fail "no X display (run under scripts/with-display.sh)"
    [[ -x "${E2E_CLOSE_WINDOW:-}" && -x "${E2E_WAIT_FRAMES:-}" ]] || e2e_fail "E2E_CLOSE_WINDOW / E2E_WAIT_FRAMES not set"
}

# Windows form of a path on Wine's Z: drive.
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# Windows text files end their lines with "\r\n".
e2e_content_is() {
    [[ -f "$1" && "$(tr -d '\r' <"$1")" == "$2" ]]
}

# Windows of the Windows program carry Wine's process id, not the one started here: a new
# vault's window is the first one not in known_windows (" id id … ", kept by the script).
known_windows=" "
e2e_find_unknown_window() {
    local window
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during start-up"
    for window in $(xdotool search --onlyvisible --name '^Larkvane' 2>/dev/null || true); do
        if [[ $known_windows != *" $window "* ]]; then
            E2E_WINDOW=$window
            return 0
        fi
    done
    return 1
}
