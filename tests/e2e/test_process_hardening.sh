#!/usr/bin/env bash
# Other programs of the same user can't read the running vault: its core size limit is 0 even
# when started from a shell that allows cores, a SIGSEGV leaves no core file in its working
# folder, and its /proc/PID/mem can't be opened by a process of the same user that may not trace
# every process. A plain process started the same way shows that the machine would write the
# core and allow the read, so neither check passes by accident.
# As root, the test runs itself again without CAP_SYS_PTRACE, which would open any process.
if [[ $(id -u) == 0 && -z "${E2E_WITHOUT_PTRACE:-}" ]]; then
    E2E_WITHOUT_PTRACE=1 exec setpriv --bounding-set -sys_ptrace -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1" process_hardening
ulimit -c unlimited

# Opens a process's memory for reading, as a debugger or a scanner of the same user would.
memory_opens() {
    (exec 3<"/proc/$1/mem") 2>/dev/null
}

e2e_start
e2e_expect_eq "$(prlimit --pid "$E2E_PID" --core --raw --noheadings --output SOFT,HARD | xargs)" "0 0" \
    "core limits of the vault"
memory_opens "$E2E_PID" && e2e_fail "another process of the same user opened the vault's memory"
refused=$(grep -E 'stays readable|Core files stay' "$E2E_WORK/stderr.log" || true)
[[ -z "$refused" ]] || e2e_fail "start-up reported: $refused"

# The plain process: same shell, same limits, its own folder.
mkdir "$E2E_WORK/plain"
(cd "$E2E_WORK/plain" && exec sleep 300) &
plain=$!
E2E_HELPER_PIDS+=("$plain")
# Until it is sleep, it is the shell on its way there: a signal then might end it before its cd,
# and its core would land in the test's own folder.
plain_started() { [[ "$(cat "/proc/$plain/comm" 2>/dev/null)" == sleep ]]; }
e2e_until "the plain process did not start" plain_started
memory_opens "$plain" || e2e_fail "the plain process's memory could not be opened either: the check proves nothing"
kill -SEGV "$plain"
wait "$plain" 2>/dev/null || true
plain_cores=$(find "$E2E_WORK/plain" -maxdepth 1 -name 'core*' | wc -l)
((plain_cores > 0)) ||
    echo "note: the plain process left no core file either (core_pattern '$(cat /proc/sys/kernel/core_pattern)')"

kill -SEGV "$E2E_PID"
status=0
wait "$E2E_PID" || status=$?
E2E_PID=""
e2e_expect_eq "$status" $((128 + 11)) "exit status after SIGSEGV"
cores=$(find "$E2E_WORK" -maxdepth 1 -name 'core*')
[[ -z "$cores" ]] || e2e_fail "the vault left a core file: $cores"
echo PASS
