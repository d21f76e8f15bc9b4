#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ShellLauncher.h"
#include "support/TestSupport.h"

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
    writeExecutable(programDir / name, "#!/bin/sh\necho \"$#:$*\" > \"" + log.string() +
                                           "\"\necho to-stdout\necho to-stderr >&2\n");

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
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(readFile(ours), "");
    // The launcher reaped its intermediate child and the program is not ours to wait for.
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellLauncherTest, MissingProgramIsIgnored) {
    makeSystemShellLauncher()->startProgram((dir / "nowhere").string() + "/", "none.exe");
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

}  // namespace
