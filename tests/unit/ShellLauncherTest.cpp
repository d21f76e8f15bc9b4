#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ShellLauncher.h"
#include "support/TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A folder with a recording stand-in for xdg-open first on PATH.
class ShellLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("larkvane-shell-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        log = dir / "calls.log";
        // Each argument on its own NUL-terminated record, so newlines in names survive.
        writeExecutable(dir / "bin" / "xdg-open",
                        "#!/bin/sh\nfor a in \"$@\"; do printf 'ARG:%s\\0' \"$a\" >> \"" + log.string() +
                            "\"; done\nprintf 'END\\0' >> \"" + log.string() + "\"\necho noise\n");
        const char* old = std::getenv("PATH");
        savedPath = old ? old : "";
        setenv("PATH", ((dir / "bin").string() + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(dir);
    }
    static void writeExecutable(const fs::path& path, const std::string& body) {
        writeFile(path, body);
        fs::permissions(path, fs::perms::owner_all);
    }
    // Waits until the stand-in has finished writing its record (it runs detached).
    std::string waitForLog(const std::string& marker = std::string("END\0", 4)) const {
        for (int i = 0; i < 500; ++i) {
            const std::string text = readFile(log);
            if (text.find(marker) != std::string::npos) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return readFile(log);
    }
    static std::string record(const std::string& arg) { return "ARG:" + arg + std::string(1, '\0'); }
    // Every child the launcher started has ended and been collected.
    static bool noChildWithin(std::chrono::seconds deadline) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        // Looked at without collecting anything, so the launcher's own collection is what counts.
        siginfo_t info{};
        while (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != -1 || errno != ECHILD) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    fs::path dir, log;
    std::string savedPath;
};

TEST_F(ShellLauncherTest, OpenersReceiveOneUninterpretedArgument) {
    struct Case {
        std::string directory, name;
    };
    const Case cases[] = {
        {"/data/My Notes/", "song \"live\".mp3"},
        {"/data/", "a;touch PWNED;b.png"},
        {"/data/", "$(touch PWNED).url"},
        {"/data/", "-rf.lnk"},
        {"/data/", "two\nlines.mp4"},
        {"/data/", "`id`'q'.jpg"},
    };
    const auto launcher = makeSystemShellLauncher();
    for (const Case& c : cases) {
        fs::remove(log);
        launcher->openWithAssociation(c.directory, c.name);
        const std::string calls = waitForLog();
        EXPECT_EQ(calls, record(c.directory + c.name) + std::string("END\0", 4)) << c.name;
    }
    EXPECT_FALSE(fs::exists("PWNED"));
    EXPECT_FALSE(fs::exists(dir / "PWNED"));

    fs::remove(log);
    launcher->openWebPage("https://example.org/a?b=1&c=$(x)");
    EXPECT_EQ(waitForLog(), record("https://example.org/a?b=1&c=$(x)") + std::string("END\0", 4));
}

TEST_F(ShellLauncherTest, RelativePathStartingWithDashIsNotAnOption) {
    makeSystemShellLauncher()->openWithAssociation("", "-v.png");
    EXPECT_EQ(waitForLog(), record("./-v.png") + std::string("END\0", 4));
}

TEST_F(ShellLauncherTest, StartProgramRunsTheFileWithoutArgumentsAndLeavesNoChild) {
    const fs::path programDir = dir / "apps; rm -rf x";
    fs::create_directories(programDir);
    const std::string name = "tool \"$(id)\".exe";
    // The record comes last: once it is there, the program's output has gone wherever it goes.
    writeExecutable(programDir / name,
                    "#!/bin/sh\necho to-stdout\necho to-stderr >&2\necho \"$#:$*\" > \"" + log.string() + "\"\n");

    // The program's output must not reach our streams: point ours at a file while it runs.
    const fs::path ours = dir / "ours.txt";
    const int fd = open(ours.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const int savedOut = dup(1), savedErr = dup(2);
    dup2(fd, 1);
    dup2(fd, 2);
    makeSystemShellLauncher()->startProgram(programDir.string() + "/", name);
    const std::string ran = waitForLog("\n");
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(fd);

    EXPECT_EQ(ran, "0:\n");
    EXPECT_EQ(readFile(ours), "");
    // The launcher collects the program once it has ended: no zombie is left for us.
    EXPECT_TRUE(noChildWithin(std::chrono::seconds(10)));
}

// A start the system refuses leaves no child and is handed over once, with why.
TEST_F(ShellLauncherTest, RefusedStartsAreReportedOnce) {
    const fs::path notRunnable = dir / "plain.exe";
    { std::ofstream(notRunnable) << "not a program\n"; }
    const auto launcher = makeSystemShellLauncher();
    launcher->startProgram((dir / "nowhere").string() + "/", "none.exe");
    launcher->startProgram(dir.string() + "/", "plain.exe");
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    const std::vector<LaunchRefusal> refused = launcher->takeRefusals();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].name, "none.exe");
    EXPECT_EQ(refused[0].why, "not found");
    EXPECT_EQ(refused[1].name, "plain.exe");
    EXPECT_EQ(refused[1].why, std::strerror(EACCES));
    EXPECT_TRUE(launcher->takeRefusals().empty());
}

// A started program belongs to the desktop, not to the vault: it keeps running after the vault
// ends, in a session of its own, with nothing of the vault's open and no signal ignored.
TEST_F(ShellLauncherTest, AStartedProgramOutlivesTheVaultWithNothingInherited) {
    const fs::path pidFile = dir / "pid";
    writeExecutable(dir / "program", "#!/bin/sh\necho $$ > \"" + pidFile.string() + ".new\"\nmv \"" +
                                         pidFile.string() + ".new\" \"" + pidFile.string() + "\"\nexec sleep 60\n");
    const fs::path held = dir / "held-by-the-vault";
    writeFile(held, "x");

    const std::string folder = dir.string() + "/";
    char* const argv[] = {const_cast<char*>(LARKVANE_LAUNCH_AND_EXIT), const_cast<char*>(folder.c_str()),
                          const_cast<char*>("program"), const_cast<char*>(held.c_str()), nullptr};
    pid_t vault = 0;
    ASSERT_EQ(posix_spawn(&vault, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(vault, &status, 0), vault);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The vault is gone; the program goes on (past its exec of sleep).
    pid_t program = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto procFile = [&program](const char* name) { return "/proc/" + std::to_string(program) + "/" + name; };
    while (std::chrono::steady_clock::now() < until) {
        if (program == 0) program = static_cast<pid_t>(std::atoi(readFile(pidFile).c_str()));
        if (program != 0 && readFile(procFile("cmdline")).rfind("sleep", 0) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(program, 0);
    ASSERT_EQ(readFile(procFile("cmdline")).rfind("sleep", 0), 0u);
    EXPECT_EQ(kill(program, 0), 0);
    EXPECT_EQ(getsid(program), program) << "a session of its own";

    std::vector<std::string> descriptors;
    for (const auto& fd : fs::directory_iterator(procFile("fd"))) {
        descriptors.push_back(fd.path().filename().string() + " " + fs::read_symlink(fd.path()).string());
    }
    std::sort(descriptors.begin(), descriptors.end());
    EXPECT_EQ(descriptors, (std::vector<std::string>{"0 /dev/null", "1 /dev/null", "2 /dev/null"}));

    // Bit n - 1 stands for signal n. The C library's own signals above 31 may stay ignored.
    const std::string statusText = readFile(procFile("status"));
    const auto mask = [&statusText](const std::string& field) {
        const std::size_t at = statusText.find("\n" + field + ":\t");
        return at == std::string::npos ? ~0ull : std::stoull(statusText.substr(at + field.size() + 3, 16), nullptr, 16);
    };
    EXPECT_EQ(mask("SigIgn") & 0x7FFFFFFFull, 0u) << statusText;
    EXPECT_EQ(mask("SigBlk"), 0u) << statusText;
    kill(program, SIGKILL);
}

}  // namespace
