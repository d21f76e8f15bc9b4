#!/usr/bin/env bash
# Counts the X requests the vault sends while it sits idle and in the frames a window event
# causes, through an xtrace proxy between the vault and a private virtual display. It shows
# which requests come per frame; those asking the server for a level (QueryPointer, QueryKeymap,
# GetInputFocus) should not be among them.
# Usage: bench/x_requests.sh [PROGRAM]   (default build/larkvane; needs xtrace, xdotool, Xvfb)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/larkvane}")
if [[ -z ${LARKVANE_X_REQUESTS_INNER:-} ]]; then
    exec env LARKVANE_X_REQUESTS_INNER=1 "$root/scripts/with-display.sh" "$0" "$program"
fi

work=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT
mkdir -p "$work/vault/src/Saves"
ln -s "$root/src/Textures" "$root/src/Fonts" "$work/vault/src/"

# A display number of the proxy's own beside the server's.
fake=$(( ${DISPLAY#:} + 50 ))
cp "$XAUTHORITY" "$work/auth"
XAUTHORITY=$work/auth xtrace -c -F "$work/auth" -D ":$fake" -d "$DISPLAY" -o "$work/trace" -k >"$work/xtrace.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$fake ]] && break; sleep 0.1; done
(cd "$work/vault" && DISPLAY=":$fake" XAUTHORITY=$work/auth exec "$program" >"$work/vault.log" 2>&1) &
pids+=($!)
window=""
for _ in $(seq 200); do
    window=$(xdotool search --name Larkvane 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { echo "the vault's window did not appear" >&2; cat "$work/xtrace.log" "$work/vault.log" >&2; exit 1; }
sleep 3

# xtrace names each request on its line: "Request(38): QueryPointer". On software GL every frame's
# buffer swap makes one GetGeometry, GetProperty and GetInputFocus (Xlib's XSync): the frames
# are counted by the first.
requests() { grep -o 'Request([0-9]*): [A-Za-z]*' "$work/trace" | sed 's/.*: //' || true; }
report() {
    local frames
    frames=$(requests | grep -cx GetGeometry || true)
    printf '%s: %s requests, %s frames\n' "$1" "$(requests | wc -l)" "$frames"
    requests | sort | uniq -c | sort -rn | head -8 | while read -r n name; do
        if ((frames > 0)); then
            printf '  %-22s %6s  %6.1f a frame\n' "$name" "$n" "$(echo "$n / $frames" | bc -l)"
        else
            printf '  %-22s %6s\n' "$name" "$n"
        fi
    done
}
: >"$work/trace"
sleep 5
report "idle 5 s"
: >"$work/trace"
# Pointer moves straight to the server: the proxy sees only what the vault sends.
for i in $(seq 20); do xdotool mousemove --window "$window" $((200 + i)) 200; sleep 0.05; done
sleep 1
report "20 pointer moves"
