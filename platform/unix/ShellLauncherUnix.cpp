#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/ShellLauncher.h"

extern char** environ;

namespace {

// A relative path that begins with '-' would be read as an option by the opener.
std::string joinPath(const std::string& directory, const std::string& name) {
    std::string path = Paths::join(directory, name);
    if (!path.empty() && path[0] == '-') path = "./" + path;
    return path;
}

// Starts argv[0] (looked up on PATH when search is set) with the given arguments and standard
// streams on the null device, without a shell and without waiting for it: an intermediate child
// spawns the program and exits at once, so the program is adopted by init and never becomes our
// zombie; the intermediate child is reaped immediately.
void spawnDetached(const std::vector<std::string>& args, bool search) {
    if (args.empty() || args[0].empty()) return;
    const pid_t middle = fork();
    if (middle < 0) return;
    if (middle == 0) {
        setsid();
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int rc = search ? posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ)
                              : posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        _exit(rc == 0 ? 0 : 127);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
}

class UnixShellLauncher final : public ShellLauncher {
public:
    void openWebPage(const std::string& address) override { spawnDetached({"xdg-open", address}, true); }

    void openWithAssociation(const std::string& directory, const std::string& name) override {
        spawnDetached({"xdg-open", joinPath(directory, name)}, true);
    }

    // The file itself is the program; it gets no arguments.
    void startProgram(const std::string& directory, const std::string& name) override {
        spawnDetached({joinPath(directory, name)}, false);
    }
};

}  // namespace

std::unique_ptr<ShellLauncher> makeSystemShellLauncher() { return std::make_unique<UnixShellLauncher>(); }
