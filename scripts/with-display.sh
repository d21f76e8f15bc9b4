#!/usr/bin/env bash
# Runs a command on a private virtual X display (Xvfb) and returns the command's exit status.
# Usage: scripts/with-display.sh COMMAND [ARGUMENTS...]
# LARKVANE_SCREEN sets the screen (WIDTHxHEIGHTxDEPTH, default 1920x1080x24).
#
# -noreset: by default the server resets whenever its last client leaves, and a client that
# connects meanwhile is refused; the tests start and end programs back to back.
# The server's cookie lives in a private folder of the checkout's build area, not in a shared
# temporary folder, and the display number is the one the server picked for itself.
set -euo pipefail

(($# > 0)) || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/build"
state=$(mktemp -d "$root/build/.display-XXXXXX")
chmod 700 "$state"
server_pid=""

finish() {
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$state" || true
}
trap finish EXIT

authority="$state/Xauthority"
: >"$authority"
cookie=$(mcookie)
# The server accepts every cookie in the file, whatever display it is listed for; clients look
# theirs up by display number, added once the server has said which one it took.
xauth -f "$authority" add :0 . "$cookie" >/dev/null 2>&1

mkfifo "$state/number"
Xvfb -displayfd 3 -screen 0 "${LARKVANE_SCREEN:-1920x1080x24}" -nolisten tcp -noreset -auth "$authority" \
    3>"$state/number" >"$state/server.log" 2>&1 &
server_pid=$!
number=""
if ! read -r -t 30 number <"$state/number" || [[ ! "$number" =~ ^[0-9]+$ ]]; then
    echo "Xvfb did not start:" >&2
    cat "$state/server.log" >&2 || true
    exit 1
fi
xauth -f "$authority" add ":$number" . "$cookie" >/dev/null 2>&1

set +e
DISPLAY=":$number" XAUTHORITY="$authority" "$@"
status=$?
set -e
exit "$status"
