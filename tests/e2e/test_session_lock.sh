#!/usr/bin/env bash
# The open vault locks when the user leaves the machine: logind announces sleep or locks the
# session, or the screen saver starts. python-dbusmock's logind template on a private system bus
# and a screen saver mock on a private session bus stand in for the desktop.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" session_lock

PASSWORD='Leaving-Desk#2026'
PASSWORD=${PASSWORD:0:16}
UNLOCK_TEXTS=360x75+500+300
PYTHON=/usr/bin/python3
[[ -r /usr/lib/python3/dist-packages/dbusmock/templates/logind.py ]] || e2e_fail "python3-dbusmock is not installed"

# A private bus, ended with the test; its address goes into the variable named second. Not run
# in a command substitution: the bus's pid must reach this shell's list of helpers.
start_bus() {
    local name=$1
    dbus-daemon --session --nofork --print-address=1 >"$E2E_WORK/$name.address" 2>"$E2E_WORK/$name.log" &
    E2E_HELPER_PIDS+=($!)
    e2e_until "the $name bus did not start" test -s "$E2E_WORK/$name.address"
    printf -v "$2" '%s' "$(head -n1 "$E2E_WORK/$name.address")"
}
# Calls a method: address destination path interface.method [arguments in GVariant text].
bus_call() {
    local address=$1 destination=$2 path=$3 method=$4
    shift 4
    timeout "$E2E_DEADLINE" gdbus call --address "$address" --dest "$destination" --object-path "$path" \
        --method "$method" "$@"
}
name_owned() {
    [[ "$(bus_call "$1" org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "$2")" == "(true,)" ]]
}
subscribed() {
    bus_call "$1" org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.Debug.Stats.GetAllMatchRules |
        grep -qF "member='$2'"
}

start_bus system system_bus
start_bus session session_bus
DBUS_SYSTEM_BUS_ADDRESS=$system_bus "$PYTHON" -m dbusmock --template logind --system >/dev/null 2>"$E2E_WORK/logind.log" &
E2E_HELPER_PIDS+=($!)
DBUS_SESSION_BUS_ADDRESS=$session_bus "$PYTHON" -m dbusmock org.freedesktop.ScreenSaver /ScreenSaver \
    org.freedesktop.ScreenSaver >/dev/null 2>"$E2E_WORK/screensaver.log" &
E2E_HELPER_PIDS+=($!)
e2e_until "the logind mock did not start" name_owned "$system_bus" org.freedesktop.login1
e2e_until "the screen saver mock did not start" name_owned "$session_bus" org.freedesktop.ScreenSaver
bus_call "$system_bus" org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.DBus.Mock.AddSession \
    c7 seat0 1000 tester true >/dev/null

e2e_start DBUS_SYSTEM_BUS_ADDRESS="$system_bus" DBUS_SESSION_BUS_ADDRESS="$session_bus" XDG_SESSION_ID=c7
for member in PrepareForSleep Lock; do
    e2e_until "the vault does not watch $member" subscribed "$system_bus" "$member"
done
e2e_until "the vault does not watch the screen saver" subscribed "$session_bus" ActiveChanged
e2e_create_vault "$PASSWORD"
e2e_screenshot unlock_screen

shows_unlock_screen() {
    local difference
    e2e_screenshot "$1"
    difference=$(e2e_difference unlock_screen "$1" "$UNLOCK_TEXTS") || exit 1
    ((difference == 0))
}
# Each way of leaving: unlock, leave, and the unlock screen is back.
leave() {
    local name=$1 difference
    shift
    e2e_unlock "$PASSWORD"
    e2e_screenshot "open_before_$name"
    difference=$(e2e_difference unlock_screen "open_before_$name" "$UNLOCK_TEXTS")
    ((difference > 100)) || e2e_fail "the vault did not open before '$name'"
    "$@" >/dev/null
    e2e_until "the vault did not lock: $name" shows_unlock_screen "locked_$name"
}
leave session_lock bus_call "$system_bus" org.freedesktop.login1 /org/freedesktop/login1/session/c7 \
    org.freedesktop.login1.Session.Lock
leave sleep bus_call "$system_bus" org.freedesktop.login1 /org/freedesktop/login1 \
    org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep b '[<true>]'
leave screen_saver bus_call "$session_bus" org.freedesktop.ScreenSaver /ScreenSaver \
    org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.ScreenSaver ActiveChanged b '[<true>]'

# Waking up is no reason to lock.
e2e_unlock "$PASSWORD"
bus_call "$system_bus" org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.DBus.Mock.EmitSignal \
    org.freedesktop.login1.Manager PrepareForSleep b '[<false>]' >/dev/null
e2e_quiet
e2e_screenshot after_waking
difference=$(e2e_difference unlock_screen after_waking "$UNLOCK_TEXTS")
((difference > 100)) || e2e_fail "the vault locked when the machine woke up"
[[ -z "$(grep -E 'not watched|No screen saver' "$E2E_WORK/stderr.log" || true)" ]] ||
    e2e_fail "the vault reported: $(grep -E 'not watched|No screen saver' "$E2E_WORK/stderr.log")"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
