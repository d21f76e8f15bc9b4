#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Window.hpp>

#include "platform/Clipboard.h"

extern char** environ;

namespace {

struct ClientRun {
    bool finished = false;
    int status = -1;
    std::string output;
};

// Runs a second X client while pumping the window's events: SFML serves the selection only
// while the program processes window events, so a blocking wait would starve the client.
ClientRun runPumping(sf::Window& window, const std::vector<std::string>& args, const std::string& input = "") {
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
        sf::Event event{};
        while (window.pollEvent(event)) {
        }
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

// What another program reads from the clipboard now.
std::string readByOtherClient(sf::Window& window) {
    const ClientRun run = runPumping(window, {"xclip", "-o", "-selection", "clipboard"});
    EXPECT_TRUE(run.finished) << "xclip did not finish: the selection was not served";
    return run.output;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window.isOpen()) << "needs an X display"; }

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
        EXPECT_EQ(readByOtherClient(window), c.read);
    }
}

TEST_F(ClipboardTest, ClearLeavesNothingToRead) {
    ASSERT_TRUE(clipboard->setText("Abc123!"));
    ASSERT_EQ(readByOtherClient(window), "Abc123!");
    ASSERT_TRUE(clipboard->clear());
    EXPECT_EQ(readByOtherClient(window), "");
}

TEST_F(ClipboardTest, ClearAlsoRemovesWhatAnotherProgramPlaced) {
    // xclip -i stays in the background serving its text until someone else takes the selection.
    const ClientRun placed = runPumping(window, {"xclip", "-i", "-selection", "clipboard"}, "from another program");
    ASSERT_TRUE(placed.finished);
    ASSERT_EQ(readByOtherClient(window), "from another program");
    ASSERT_TRUE(clipboard->clear());
    EXPECT_EQ(readByOtherClient(window), "");
}

}  // namespace
