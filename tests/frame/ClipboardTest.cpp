#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <SFML/Window/Window.hpp>

#include "platform/Clipboard.h"

extern char** environ;

namespace {

struct ClientRun {
    bool finished = false;
    int status = -1;
    std::string output;
};

// Runs a second X client to its end. This thread only waits meanwhile: the clipboard serves
// other programs on its own thread, without the program's frames.
ClientRun runClient(const std::vector<std::string>& args, const std::string& input = "") {
    ClientRun run;
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc == 0 && !input.empty()) {
        const ssize_t written = write(in[1], input.data(), input.size());
        EXPECT_EQ(written, static_cast<ssize_t>(input.size()));
    }
    close(in[1]);
    if (rc != 0) {
        close(out[0]);
        ADD_FAILURE() << "cannot start " << args[0];
        return run;
    }
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto drain = [&] {
        char buffer[256];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(n));
    };
    // A client that forks into the background keeps the pipe open, so its end is told by its
    // exit, not by the end of its output.
    while (std::chrono::steady_clock::now() < deadline) {
        drain();
        if (waitpid(pid, &run.status, WNOHANG) == pid) {
            run.finished = true;
            drain();
            break;
        }
        usleep(2000);
    }
    if (!run.finished) {
        kill(pid, SIGKILL);
        waitpid(pid, &run.status, 0);
    }
    close(out[0]);
    return run;
}

// What another program reads from the clipboard now, in the given form.
std::string readByOtherClient(const std::string& target = "UTF8_STRING") {
    const ClientRun run = runClient({"xclip", "-o", "-selection", "clipboard", "-t", target});
    EXPECT_TRUE(run.finished) << "xclip did not finish: the selection was not served";
    return run.output;
}

// Another program copies text: xclip -i stays in the background serving it until someone else
// takes the selection.
void copyByOtherClient(const std::string& text) {
    const ClientRun placed = runClient({"xclip", "-i", "-selection", "clipboard"}, text);
    ASSERT_TRUE(placed.finished);
    ASSERT_EQ(readByOtherClient(), text);
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window.isOpen()) << "needs an X display"; }
    // Taking the selection ends an xclip -i still serving a copy (it holds the test's output).
    void TearDown() override { (void)clipboard->clear(); }

    // The program's window beside the clipboard, never asked for its events.
    sf::Window window{sf::VideoMode(64, 64), "clipboard test"};
    std::unique_ptr<Clipboard> clipboard = makeSystemClipboard();
};

TEST_F(ClipboardTest, OtherProgramsReadThePlacedText) {
    const struct {
        const char* name;
        std::string bytes;
        std::string read;  // xclip asks for UTF-8
    } cases[] = {
        {"generated password", "Abc123!", "Abc123!"},
        {"symbols", "!@#$%^&*()_+~", "!@#$%^&*()_+~"},
        {"8-bit text is Latin-1", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard->setText(c.bytes));
        EXPECT_EQ(readByOtherClient(), c.read);
    }
}

TEST_F(ClipboardTest, ClearLeavesNothingToRead) {
    ASSERT_TRUE(clipboard->setText("Abc123!"));
    ASSERT_EQ(readByOtherClient(), "Abc123!");
    ASSERT_TRUE(clipboard->clear());
    EXPECT_EQ(readByOtherClient(), "");
}

TEST_F(ClipboardTest, ClearAlsoRemovesWhatAnotherProgramPlaced) {
    copyByOtherClient("from another program");
    ASSERT_TRUE(clipboard->clear());
    EXPECT_EQ(readByOtherClient(), "");
}

TEST_F(ClipboardTest, OffersTheTextInEachFormAndAsksManagersToKeepItOutOfTheirHistory) {
    ASSERT_TRUE(clipboard->setText("p\xE9ss"));
    const struct {
        const char* target;
        std::string read;
    } forms[] = {
        {"UTF8_STRING", "p\xC3\xA9ss"},
        {"TEXT", "p\xC3\xA9ss"},
        {"STRING", "p\xE9ss"},  // Latin-1: the bytes as placed
        {"x-kde-passwordManagerHint", "secret"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.target);
        EXPECT_EQ(readByOtherClient(form.target), form.read);
    }
    std::set<std::string> targets;
    std::istringstream listed(readByOtherClient("TARGETS"));
    for (std::string line; std::getline(listed, line);) targets.insert(line);
    for (const char* offered : {"TARGETS", "UTF8_STRING", "TEXT", "STRING", "x-kde-passwordManagerHint"}) {
        EXPECT_EQ(targets.count(offered), 1u) << offered << " is not among the targets";
    }
}

TEST_F(ClipboardTest, ClearIfOwnEmptiesOnlyTheVaultsOwnCopy) {
    const struct {
        const char* name;
        bool otherCopiesSince;
        std::string read;
    } cases[] = {
        {"still the vault's copy", false, ""},
        {"another program copied since", true, "copied elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard->setText("Generated#1"));
        ASSERT_EQ(readByOtherClient(), "Generated#1");
        if (c.otherCopiesSince) copyByOtherClient("copied elsewhere");
        EXPECT_TRUE(clipboard->clearIfOwn());
        EXPECT_EQ(readByOtherClient(), c.read);
        // Nothing of the vault's is left to erase: a later call leaves the clipboard alone.
        if (!c.otherCopiesSince) copyByOtherClient("later copy");
        EXPECT_TRUE(clipboard->clearIfOwn());
        EXPECT_EQ(readByOtherClient(), c.otherCopiesSince ? c.read : "later copy");
    }
}

}  // namespace
