// Stands in for the vault in the launcher's tests: holds a descriptor a careless launcher would
// pass on, ignores a signal as the vault does, starts one program through the system launcher
// and ends at once, leaving the program behind.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/ShellLauncher.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: launch_and_exit FOLDER NAME HELD-FILE\n");
        return 2;
    }
    // Deliberately without O_CLOEXEC.
    if (::open(argv[3], O_RDONLY) < 0) return 3;
    ::signal(SIGXFSZ, SIG_IGN);
    makeSystemShellLauncher()->startProgram(argv[1], argv[2]);
    return 0;
}
