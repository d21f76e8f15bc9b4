#!/usr/bin/env bash
# What the vault costs while nobody touches it, and how fast it runs while somebody does. The
# built program runs under the current X display (start it under scripts/with-display.sh) and is
# driven into each state with xdotool (the end-to-end tests' helpers). In each state the script
# reads, over the measuring period:
# - the processor time used, in per mille of one core, and the wake-ups per second: both summed
#   over every thread of the process from /proc/<pid>/task/*/ (schedstat's time on a processor,
#   and the voluntary and involuntary context switches of status; a thread that ends within the
#   period takes its share with it, and the line says how many did);
# - the requests sent to the X server per second, on all the program's connections, counted at
#   the server (bench/x_requests.py: the RECORD and X-Resource extensions);
# - the frames presented (window repaints, counted by the wait_frames tool), the lines written
#   to standard output and error (per minute) and the resident memory at the end.
# States: set-up screen, locked, unlocked browser, the editor on a short note and on a 1 MB
# document, each focused and unfocused (another program's window has the focus), and the
# browser while the pointer sweeps over it. Each state's wake-ups are also listed per thread
# (threads of one name, numbered, as one): "frame" is the program's main thread, lv-* its helpers,
# llvmpipe-# Mesa's renderer, "unnamed" threads the libraries start without a name.
# Then it types at 30 characters/s into the editor after 5 s without input, saves, and checks
# that the saved document grew by exactly what was typed; then the typing benchmark: 40 keys
# typed into the 1 MB document, the vault's processor time per key beside that of a plain
# desktop text editor (mousepad) given the same keys on the same text in the same run. It ends
# with a summary against the goals: a benchmark reports, so being over a goal is no failure.
# Usage: bench/idle_cost.sh path/to/larkvane [seconds per state, default 10]
# The tools of the end-to-end tests are taken from $E2E_WAIT_FRAMES and $E2E_CLOSE_WINDOW, or
# else from tests/ beside the binary. It stops only when a state can't be reached.
set -euo pipefail

binary=$(realpath "$1")
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
E2E_WAIT_FRAMES=${E2E_WAIT_FRAMES:-$(dirname "$binary")/tests/e2e_wait_frames}
E2E_CLOSE_WINDOW=${E2E_CLOSE_WINDOW:-$(dirname "$binary")/tests/e2e_close_window}
# The request counter (Debian's Python: the X library is its package) and the editor compared.
"$here/../scripts/install-packages.sh" python3-xlib mousepad x11-utils
source "$here/../tests/e2e/lib.sh"
e2e_init "$binary" idle_cost

password='Idle-cost-bench!'
# Each document alone in its folder: its row is the one after "..", however the folder is sorted.
docs="$E2E_WORK/docs"
mkdir -p "$docs/note" "$docs/big"
e2e_write_document "$docs/note/note.txt" "$password" 'a short note'
# 12,375 lines of 79 characters and a line break: 990,000 bytes, just under the editor's capacity.
printf '%s' "$password" | xxd -p -c 256 >"$E2E_WORK/key"
awk 'BEGIN { for (i = 0; i < 12375; ++i) printf "%05d %-73.73s\n", i, "the quick brown fox jumps over the lazy dog while the vault keeps watch ....." }' \
    >"$E2E_WORK/big-plain.txt"
openssl enc -aes-128-cbc -K "$(cat "$E2E_WORK/key")" -iv 00000000000000000000000000000000 <"$E2E_WORK/big-plain.txt" |
    xxd -p | tr -d '\n' | tr 'a-f' 'A-F' >"$docs/big/big.txt"

rss_mib() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }
lines() { cat "$E2E_WORK/stdout.log" "$E2E_WORK/stderr.log" | wc -l; }

# One line per thread of a process: thread id, context switches, nanoseconds on a processor, name.
threads_of() {
    local pid=$1
    join <(awk '/^Name:/ { sub(/^Name:[ \t]*/, ""); gsub(/ /, "_"); name = $0 }
                /^Tgid:/ { process = $2 }
                /^Pid:/ { tid = $2; if (tid == process) name = "frame"; else if (name == "larkvane") name = "unnamed" }
                /^voluntary_ctxt_switches:/ { v = $2 }
                /^nonvoluntary_ctxt_switches:/ { print tid, v + $2, name }' /proc/"$pid"/task/*/status 2>/dev/null | sort) \
         <(for f in /proc/"$pid"/task/*/schedstat; do
               t=${f%/schedstat}; read -r ns _ <"$f" 2>/dev/null && echo "${t##*/} $ns"
           done | sort) |
        awk '{ print $1, $2, $4, $3 }'
}

# What the threads did between two lists of threads_of over some seconds: "per-mille wake-ups/s
# ended", then one line per thread name (digits at its end made #) with its wake-ups per second.
thread_rates() {
    awk -v s="$3" '
        FNR == NR { sw[$1] = $2; ns[$1] = $3; before[$1] = 1; next }
        {
            d = $2 - ($1 in sw ? sw[$1] : 0); t = $3 - ($1 in ns ? ns[$1] : 0)
            name = $4; sub(/[0-9]+$/, "#", name)
            total += d; cpu += t; by[name] += d; seen[$1] = 1
        }
        END {
            for (tid in before) if (!(tid in seen)) ++ended
            printf "%.2f %.1f %d\n", 1000 * cpu / 1e9 / s, total / s, ended
            for (name in by) printf "%s %.1f\n", name, by[name] / s
        }' "$1" "$2"
}

# Requests the program has sent the X server so far; the counter runs as a coprocess.
start_request_counter() {
    coproc XREQUESTS { exec /usr/bin/python3 "$here/x_requests.py" "$1"; }
    E2E_HELPER_PIDS+=("$XREQUESTS_PID")
    local ready=""
    read -r -t 20 ready <&"${XREQUESTS[0]}" || true
    [[ "$ready" == ready ]] || e2e_fail "the X request counter did not start"
}
x_requests() {
    local n
    echo count >&"${XREQUESTS[1]}"
    read -r -t 20 n <&"${XREQUESTS[0]}" || e2e_fail "the X request counter did not answer"
    echo "$n"
}

# Another program's window, to take the focus from the vault's.
xmessage -title other-program-of-the-bench -geometry 300x120+1560+200 "another program" &
E2E_HELPER_PIDS+=($!)
other=""
find_other() { other=$(xdotool search --name other-program-of-the-bench 2>/dev/null | head -n1 || true); [[ -n "$other" ]]; }
e2e_until "the other window did not appear" find_other

unfocus() {
    xdotool windowfocus --sync "$other" >/dev/null 2>&1 || xdotool windowfocus "$other"
}

declare -A cpu wakes xreq frames rss

# Measures the current state, focused or unfocused. "rest": the pointer rests outside every
# control and the program is left alone for 2 s first; "move": the pointer sweeps the browser
# column meanwhile.
measure() {
    local name=$1 focus=$2 mode=${3:-rest} lines0 lines1 requests0 requests1 start end taken counted counter
    local mover="" key="$1/$2" summary ended
    if [[ $focus == unfocused ]]; then unfocus; else e2e_focus; fi
    if [[ $mode == rest ]]; then
        xdotool mousemove --window "$E2E_WINDOW" 1200 790
        sleep 2
    fi
    "$E2E_WAIT_FRAMES" "$E2E_WINDOW" 1000000000 "$seconds" >"$E2E_WORK/frames" 2>/dev/null &
    counter=$!
    if [[ $mode == move ]]; then
        # One xdotool process for the whole sweep, a move every 5 ms: more often than frames come.
        local -a sweep=()
        local i steps
        steps=$(awk -v s="$seconds" 'BEGIN { printf "%d", s / 0.005 + 100 }')
        for ((i = 0; i < steps; ++i)); do
            sweep+=(mousemove --window "$E2E_WINDOW" $((20 + (i * 7) % 240)) $((120 + (i * 3) % 560)) sleep 0.005)
        done
        xdotool "${sweep[@]}" &
        mover=$!
        E2E_HELPER_PIDS+=("$mover")
    fi
    lines0=$(lines); requests0=$(x_requests); threads_of "$E2E_PID" >"$E2E_WORK/threads0"; start=$(e2e_now)
    wait "$counter" || true
    threads_of "$E2E_PID" >"$E2E_WORK/threads1"; end=$(e2e_now); requests1=$(x_requests); lines1=$(lines)
    if [[ -n "$mover" ]]; then kill "$mover" 2>/dev/null || true; wait "$mover" 2>/dev/null || true; fi
    taken=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    read -r counted _ <"$E2E_WORK/frames" || counted=0
    thread_rates "$E2E_WORK/threads0" "$E2E_WORK/threads1" "$taken" >"$E2E_WORK/rates"
    local permille perSecond
    read -r permille perSecond ended <"$E2E_WORK/rates"
    cpu[$key]=$permille
    wakes[$key]=$perSecond
    xreq[$key]=$(awk -v n=$((requests1 - requests0)) -v s="$taken" 'BEGIN { printf "%.1f", n / s }')
    frames[$key]=$(awk -v n="$counted" -v s="$taken" 'BEGIN { printf "%.1f", n / s }')
    rss[$key]=$(rss_mib "$E2E_PID")
    printf '%-26s %-9s %8s %10s %11s %9s %9.0f %8s\n' "$name" "$focus" "${cpu[$key]}" "${wakes[$key]}" \
        "${xreq[$key]}" "${frames[$key]}" "$(awk -v l=$((lines1 - lines0)) -v s="$taken" 'BEGIN { print l * 60 / s }')" \
        "${rss[$key]}"
    summary=$(tail -n +2 "$E2E_WORK/rates" | sort -k2,2nr -k1,1 | awk '$2 > 0 { printf "%s%s %s", sep, $1, $2; sep = ", " }')
    ((ended == 0)) || summary+="; $ended thread(s) ended meanwhile"
    printf '%-26s wake-ups/s by thread: %s\n' "" "${summary:-none}"
}

# Measures a state focused, then unfocused.
measure_both() {
    measure "$1" focused
    measure "$1" unfocused
    e2e_focus
}

# Clicks into the open document, leaves the program alone for 5 s, types at 30 characters/s,
# saves with Ctrl+S and reports whether the saved text grew by exactly the typed characters.
typing_check() {
    local name=$1 file=$2 x=$3 y=$4 phrase='the first key after a rest counts too 0123456789'
    local before after saves
    e2e_read_document "$file" "$password" >"$E2E_WORK/before.txt"
    e2e_click "$x" "$y"
    xdotool mousemove --window "$E2E_WINDOW" 1200 790
    sleep 5
    xdotool type --delay 33 -- "$phrase"
    save_document "$file"
    e2e_read_document "$file" "$password" >"$E2E_WORK/after.txt"
    before=$(wc -c <"$E2E_WORK/before.txt")
    after=$(wc -c <"$E2E_WORK/after.txt")
    if grep -qF -- "$phrase" "$E2E_WORK/after.txt" && ((after - before == ${#phrase})); then
        printf '%-26s %d characters at 30/s after 5 s idle: none lost\n' "$name" "${#phrase}"
    else
        printf '%-26s %d characters at 30/s after 5 s idle: LOST (the document grew by %d)\n' \
            "$name" "${#phrase}" $((after - before))
    fi
}

save_document() {
    local saves
    saves=$(e2e_count "$E2E_WORK/stdout.log" "Saved at: $1")
    e2e_hold ctrl+s
    e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $1" $((saves + 1))
}

# The keys of the typing benchmark: 40 characters, typed 10 a second, each its own keystroke.
typing_keys='forty keys typed into a big text 0123456'
# Processor time a process spends on the keys, in milliseconds per key: the keys go to the
# focused window with the pointer at rest over it; what the process uses meanwhile and for 2 s
# after the last key, less what it used at rest over as long a span just before, divided among
# the keys.
typing_cost() {
    local pid=$1 window=$2 rested typed start middle end
    xdotool mousemove --window "$window" 600 400
    sleep 3
    threads_of "$pid" >"$E2E_WORK/rest0"; start=$(e2e_now)
    sleep 6
    threads_of "$pid" >"$E2E_WORK/rest1"; middle=$(e2e_now)
    xdotool type --delay 100 -- "$typing_keys"
    sleep 2
    threads_of "$pid" >"$E2E_WORK/typed1"; end=$(e2e_now)
    # Over a span of "1 s", thread_rates' first figure is the processor time in milliseconds.
    rested=$(thread_rates "$E2E_WORK/rest0" "$E2E_WORK/rest1" 1 | head -n1 | cut -d' ' -f1)
    typed=$(thread_rates "$E2E_WORK/rest1" "$E2E_WORK/typed1" 1 | head -n1 | cut -d' ' -f1)
    awk -v r="$rested" -v rs="$(awk -v a="$start" -v b="$middle" 'BEGIN { print b - a }')" \
        -v t="$typed" -v ts="$(awk -v a="$middle" -v b="$end" 'BEGIN { print b - a }')" -v n=${#typing_keys} \
        'BEGIN { v = (t - r / rs * ts) / n; printf "%.2f\n", v < 0 ? 0 : v }'
}

# Lists a folder: the path field is emptied (Shift+Backspace) before the path is typed.
browse() {
    e2e_click 140 67
    e2e_key shift+BackSpace
    e2e_type "$1"
    e2e_hold Return
}

# Opens a document of the bench, the n-th time its "Opening file" line is written. The file is
# the row after ".." where the folder is sorted; earlier builds listed folders unsorted, with the
# file first, so row 0 is tried next (after the ".." a miss entered, the folder is listed again).
open_document() {
    local name=$1 n=$2 row start
    for row in 1 0; do
        browse "$docs/$name/"
        e2e_click 120 $((377 + 36 * row + 10))
        start=$(e2e_now)
        until e2e_passed "$start" 3; do
            e2e_has_lines "$E2E_WORK/stdout.log" "Opening file: $docs/$name/$name.txt" "$n" && return 0
            sleep 0.05
        done
        e2e_screenshot "missed-$name-row-$row"
    done
    e2e_fail "$name.txt did not open (screenshots in $E2E_ARTIFACTS)"
}

# The desktop's services on private buses, as the vault meets them on a desktop: logind with the
# vault's login session, a screen saver, and NetworkManager with no wireless interface (a wired
# machine: the wireless guard finds none to keep offline and looks again now and then). Without
# python3-dbusmock the vault runs with no buses, and says so on standard error.
vault_environment=()
start_bus() {
    dbus-daemon --session --nofork --print-address=1 >"$E2E_WORK/$1.address" 2>"$E2E_WORK/$1.log" &
    E2E_HELPER_PIDS+=($!)
    e2e_until "the $1 bus did not start" test -s "$E2E_WORK/$1.address"
    printf -v "$2" '%s' "$(head -n1 "$E2E_WORK/$1.address")"
}
name_owned() {
    [[ "$(timeout "$E2E_DEADLINE" gdbus call --address "$1" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
          --method org.freedesktop.DBus.NameHasOwner "$2")" == "(true,)" ]]
}
if [[ -r /usr/lib/python3/dist-packages/dbusmock/templates/networkmanager.py ]]; then
    start_bus system system_bus
    start_bus session session_bus
    for template in logind networkmanager; do
        DBUS_SYSTEM_BUS_ADDRESS=$system_bus /usr/bin/python3 -m dbusmock --template "$template" --system \
            >/dev/null 2>"$E2E_WORK/$template.log" &
        E2E_HELPER_PIDS+=($!)
    done
    DBUS_SESSION_BUS_ADDRESS=$session_bus /usr/bin/python3 -m dbusmock org.freedesktop.ScreenSaver /ScreenSaver \
        org.freedesktop.ScreenSaver >/dev/null 2>"$E2E_WORK/screensaver.log" &
    E2E_HELPER_PIDS+=($!)
    e2e_until "the logind mock did not start" name_owned "$system_bus" org.freedesktop.login1
    e2e_until "the NetworkManager mock did not start" name_owned "$system_bus" org.freedesktop.NetworkManager
    e2e_until "the screen saver mock did not start" name_owned "$session_bus" org.freedesktop.ScreenSaver
    timeout "$E2E_DEADLINE" gdbus call --address "$system_bus" --dest org.freedesktop.login1 \
        --object-path /org/freedesktop/login1 --method org.freedesktop.DBus.Mock.AddSession c7 seat0 1000 bench true >/dev/null
    vault_environment=(DBUS_SYSTEM_BUS_ADDRESS="$system_bus" DBUS_SESSION_BUS_ADDRESS="$session_bus" XDG_SESSION_ID=c7)
    echo "The vault runs with private system and session buses: logind, a screen saver and NetworkManager (mocks)"
else
    echo "The vault runs without buses: python3-dbusmock is not installed"
fi

e2e_start "${vault_environment[@]}"
start_request_counter "$E2E_PID"
printf '%-26s %-9s %8s %10s %11s %9s %9s %8s\n' state focus "per mille" wake-ups/s "X req./s" frames/s lines/min "RSS MiB"
measure_both "set-up screen"
e2e_create_vault "$password"
measure_both "locked"
e2e_unlock "$password"
measure_both "unlocked browser"
browse "$docs/"
measure "browser, pointer moving" focused move
open_document note 1
measure_both "editor, short note"
open_document big 1
measure_both "editor, 1 MB document"

open_document note 2
typing_check "typing, short note" "$docs/note/note.txt" 900 600
open_document big 2
typing_check "typing, 1 MB document" "$docs/big/big.txt" 900 300

# The typing benchmark: the vault on its 1 MB document, then the plain editor on the same text.
e2e_click 900 300
vault_per_key=$(typing_cost "$E2E_PID" "$E2E_WINDOW")
save_document "$docs/big/big.txt"
e2e_stop

editor_home="$E2E_WORK/editor-home"
mkdir -p "$editor_home"
# A home of its own (no settings or session of the user's), no accessibility bus, no session bus.
(cd "$E2E_WORK" && exec env HOME="$editor_home" XDG_CONFIG_HOME="$editor_home/.config" \
    XDG_DATA_HOME="$editor_home/.local/share" XDG_CACHE_HOME="$editor_home/.cache" NO_AT_BRIDGE=1 \
    DBUS_SESSION_BUS_ADDRESS=disabled: mousepad "$E2E_WORK/big-plain.txt" >"$E2E_WORK/editor.log" 2>&1) &
editor_pid=$!
E2E_HELPER_PIDS+=("$editor_pid")
editor_window=""
find_editor() {
    kill -0 "$editor_pid" 2>/dev/null || e2e_fail "mousepad ended: $(cat "$E2E_WORK/editor.log")"
    editor_window=$(xdotool search --pid "$editor_pid" --onlyvisible --name 'big-plain' 2>/dev/null | head -n1 || true)
    [[ -n "$editor_window" ]]
}
e2e_until "mousepad's window did not appear" find_editor
xdotool windowmove --sync "$editor_window" 0 0 >/dev/null 2>&1 || true
xdotool windowfocus --sync "$editor_window" >/dev/null 2>&1 || xdotool windowfocus "$editor_window"
xdotool mousemove --window "$editor_window" 300 300 click 1
editor_per_key=$(typing_cost "$editor_pid" "$editor_window")
kill "$editor_pid" 2>/dev/null || true
wait "$editor_pid" 2>/dev/null || true

ratio=$(awk -v v="$vault_per_key" -v e="$editor_per_key" 'BEGIN { if (e > 0) printf "%.1f", v / e; else print "inf" }')
printf '%-26s %d keys at 10/s into the 1 MB text: vault %s ms per key, mousepad %s ms per key (%s×)\n' \
    "typing benchmark" ${#typing_keys} "$vault_per_key" "$editor_per_key" "$ratio"

# --- Against the goals ---
verdict() { awk -v m="$1" -v g="$2" 'BEGIN { print (m + 0 <= g + 0) ? "PASS" : "over" }'; }
goal() { printf '%-52s %10s %8s  %s\n' "$1" "$2" "≤ $3" "$(verdict "$2" "$3")"; }
echo
printf '%-52s %10s %8s  %s\n' goal measured limit verdict
for key in "locked/focused" "locked/unfocused" "set-up screen/unfocused" "unlocked browser/unfocused" \
           "editor, short note/unfocused" "editor, 1 MB document/unfocused"; do
    goal "$key: per mille of a core" "${cpu[$key]}" 1
    goal "$key: wake-ups/s" "${wakes[$key]}" 1
    goal "$key: X requests/s" "${xreq[$key]}" 0
done
for key in "set-up screen/focused" "unlocked browser/focused" "editor, short note/focused" \
           "editor, 1 MB document/focused"; do
    goal "$key: per mille of a core" "${cpu[$key]}" 2
    goal "$key: wake-ups/s" "${wakes[$key]}" 10
done
goal "typing, 1 MB document: CPU per key ÷ mousepad's" "$ratio" 10
goal "RSS after start (set-up screen), MiB" "${rss["set-up screen/focused"]}" 90
goal "RSS with the 1 MB document, MiB" "${rss["editor, 1 MB document/focused"]}" 100
