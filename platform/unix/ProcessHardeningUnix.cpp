#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "platform/ProcessHardening.h"

bool hardenProcess(std::ostream& report) {
    bool all = true;
    // Not dumpable: no core file whatever core_pattern says, and /proc/PID/mem, environ and
    // ptrace closed to processes of the same user that can't trace every process anyway.
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        report << "The vault's memory stays readable by the user's other programs (prctl: " << std::strerror(errno)
               << ")\n";
        all = false;
    }
    // The hard limit too, so it can't be raised again later.
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) {
        report << "Core files stay allowed (setrlimit: " << std::strerror(errno) << ")\n";
        all = false;
    }
    return all;
}
