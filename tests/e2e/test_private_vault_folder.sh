#!/usr/bin/env bash
# The vault's folder is its user's alone. Under umask 000 a start corrects a src/Saves left open
# to all (a clone made under that umask) to 0700, and New File and an export make documents only
# their user can read. A start refuses, with the reason on standard error, a non-zero status
# and no wait, a src/Saves of another user, a lock file another user planted and holds, and a
# login record another user owns or anyone may change. The second user is made here (useradd,
# as root, as CI runs) and removed at the end; without root those cases are skipped, said so.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" private_vault_folder

PASSWORD='Private-Folder7!'
DOCS="$E2E_WORK/notes"
SAVES="$E2E_WORK/src/Saves"
umask 000
mkdir -p "$DOCS"
chmod 0777 "$SAVES"

mode_of() { stat -c %a "$1"; }

e2e_start
e2e_expect_eq "$(mode_of "$SAVES")" 700 "src/Saves after a start under umask 000"
e2e_create_vault "$PASSWORD"
for file in loginInfo.txt saveStage.txt; do
    e2e_expect_eq "$(mode_of "$SAVES/$file")" 600 "$file under umask 000"
done
e2e_unlock "$PASSWORD"
e2e_browse_to "$DOCS/"

# New File, then a save of it, then a plain export: each file is the user's alone.
e2e_click 35 16
e2e_type plan
e2e_click 838 530
e2e_wait_for "$E2E_WORK/stdout.log" "File created and written successfully at $DOCS/plan.txt"
e2e_expect_eq "$(mode_of "$DOCS/plan.txt")" 600 "a new document under umask 000"
e2e_click_row "$DOCS" plan.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $DOCS/plan.txt"
e2e_click 900 400
e2e_type 'pay Bob 5'
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/plan.txt"
e2e_expect_eq "$(mode_of "$DOCS/plan.txt")" 600 "the new document after a save"
e2e_click 140 16
e2e_click 378 733
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $DOCS/plan_Export.txt"
e2e_expect_eq "$(mode_of "$DOCS/plan_Export.txt")" 600 "an export under umask 000"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status of the first run"

# A start that must refuse: it ends at once, not zero, with the reason.
refused_start() {
    local what=$1 reason=$2 started status=0
    started=$(e2e_now)
    (cd "$E2E_WORK" && exec timeout -k 1 20 "$E2E_BINARY" >"$E2E_WORK/refused.out" 2>"$E2E_WORK/refused.err") ||
        status=$?
    e2e_passed "$started" 5 && e2e_fail "$what: the start took 5 s or more to end"
    [[ $status -ne 0 && $status -ne 124 ]] || e2e_fail "$what: exit status $status"
    grep -qF "Larkvane does not start: $reason" "$E2E_WORK/refused.err" ||
        e2e_fail "$what: standard error lacks \"$reason\": $(cat "$E2E_WORK/refused.err")"
    if grep -q "already open" "$E2E_WORK/refused.out"; then e2e_fail "$what: took a planted lock for a running vault"; fi
}

# Anyone may change the login record: the vault does not trust it.
chmod 0666 "$SAVES/loginInfo.txt"
refused_start "a login record anyone may change" "src/Saves/loginInfo.txt may be changed by other users"
chmod 0600 "$SAVES/loginInfo.txt"

if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: the cases with a second user need root (useradd)"
    echo "PASS"
    exit 0
fi

OTHER="lvother$$"
useradd --no-create-home --shell /usr/sbin/nologin "$OTHER" || e2e_fail "useradd $OTHER failed"
remove_other() {
    local rc=$?
    stop_holder
    # userdel refuses a user whose processes still run: they end first.
    e2e_until "the other user's processes did not end" no_process_of "$OTHER"
    userdel "$OTHER" 2>/dev/null || true
    (exit "$rc")
    e2e_cleanup
}
stop_holder() { :; }
no_process_of() { ! pgrep -u "$1" >/dev/null; }
trap remove_other EXIT

# Another user's src/Saves, even one only they can enter.
chown "$OTHER" "$SAVES"
refused_start "another user's src/Saves" "src/Saves belongs to another user"
chown root "$SAVES"

# The issue's case: src/Saves open to all, and the other user plants instance.lock and holds it.
chmod 0711 "$E2E_WORK" "$E2E_WORK/src"
chmod 0777 "$SAVES"
rm -f "$SAVES/instance.lock"
# flock holds the lock while the shell it starts sleeps; both say their ids, as both are ended.
holder_ids="$E2E_WORK/holder.pids"
: >"$holder_ids"
chmod 0666 "$holder_ids"
setpriv --reuid="$OTHER" --regid="$OTHER" --clear-groups \
    flock --exclusive "$SAVES/instance.lock" sh -c "echo \$PPID \$\$ >>'$holder_ids'; exec sleep 600" \
    </dev/null >/dev/null 2>&1 &
stop_holder() {
    local id
    for id in $(cat "$holder_ids" 2>/dev/null); do kill "$id" 2>/dev/null || true; done
}
lock_is_held() { [[ -s $holder_ids && -f "$SAVES/instance.lock" ]] && ! flock --nonblock --shared "$SAVES/instance.lock" true; }
e2e_until "the other user did not come to hold instance.lock" lock_is_held
refused_start "a lock file another user planted and holds" \
    "$(realpath "$SAVES")/instance.lock belongs to another user"
e2e_expect_eq "$(mode_of "$SAVES")" 700 "src/Saves after the refused start"
stop_holder
rm -f "$SAVES/instance.lock"

# A login record of theirs.
chown "$OTHER" "$SAVES/loginInfo.txt"
refused_start "another user's login record" "src/Saves/loginInfo.txt belongs to another user"
chown root "$SAVES/loginInfo.txt"

# Put right, the vault starts and unlocks.
e2e_start
e2e_unlock "$PASSWORD"
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status once the folder is the user's again"
echo "PASS"
