// Starts openers and programs with posix_spawn: the vault is multithreaded, so nothing may run
// between fork and exec that allocates or takes a lock. Everything the child needs (argument
// vector, environment, descriptor actions, signal set-up) is prepared before the spawn.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Background.h"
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

// What the child is given instead of the vault's own: the null device for its standard
// streams, no other descriptor, a session of its own (so closing the vault's terminal or
// session does not take it along), the default action for every signal and none blocked (the
// vault ignores some, and ignored signals would otherwise stay ignored across exec).
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0 &&
                posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        ready = ready && posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
                posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF |
                                                          POSIX_SPAWN_SETSIGMASK) == 0;
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool ready = false;
};

class UnixShellLauncher final : public ShellLauncher {
public:
    void openWebPage(const std::string& address) override { static_cast<void>(spawn({"xdg-open", address}, true)); }

    void openWithAssociation(const std::string& directory, const std::string& name) override {
        static_cast<void>(spawn({"xdg-open", joinPath(directory, name)}, true));
    }

    // The file itself is the program; it gets no arguments.
    void startProgram(const std::string& directory, const std::string& name) override {
        const int failed = spawn({joinPath(directory, name)}, false);
        if (failed == 0) return;
        const std::lock_guard<std::mutex> lock(mutex);
        refusals.push_back({name, failed == ENOENT ? "not found" : std::strerror(failed)});
    }

    std::vector<LaunchRefusal> takeRefusals() override {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<LaunchRefusal> taken;
        taken.swap(refusals);
        return taken;
    }

private:
    // Starts args[0] (looked up on PATH when search is set) without a shell and without
    // waiting for it. 0 once started, otherwise the error number.
    int spawn(const std::vector<std::string>& args, bool search) {
        reapFinished();
        if (args.empty() || args[0].empty()) return ENOENT;
        const SpawnSetup setup;
        if (!setup.ready) return ENOMEM;
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        const int failed = search ? posix_spawnp(&child, argv[0], &setup.actions, &setup.attributes, argv.data(), environ)
                                  : posix_spawn(&child, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
        if (failed != 0) return failed;
        reapWhenDone(child);
        return 0;
    }

    // The program is our child until it ends; a thread of its own collects it then, so it never
    // lingers as a zombie. The thread holds nothing but the process id, and the vault's exit does
    // not wait for it.
    void reapWhenDone(pid_t child) {
        const bool started = Background::run(systemThreadStarter(), [child] {
                                 int status = 0;
                                 while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                                 }
                             }).valid();
        if (started) return;
        // No thread to be had: collected at a later launch, once it has ended.
        const std::lock_guard<std::mutex> lock(mutex);
        unreaped.push_back(child);
    }

    void reapFinished() {
        const std::lock_guard<std::mutex> lock(mutex);
        for (auto it = unreaped.begin(); it != unreaped.end();) {
            int status = 0;
            const pid_t done = ::waitpid(*it, &status, WNOHANG);
            it = done == 0 ? it + 1 : unreaped.erase(it);
        }
    }

    std::mutex mutex;
    std::vector<pid_t> unreaped;
    std::vector<LaunchRefusal> refusals;
};

}  // namespace

std::unique_ptr<ShellLauncher> makeSystemShellLauncher() { return std::make_unique<UnixShellLauncher>(); }
