/*
 * Checks which identifier the system keyboard layout reports while setxkbmap changes the keymap of
 * a live X server. SetUp skips the test without setxkbmap and fails it without a display; TearDown
 * puts the us layout back. Each test creates one KeyboardLayout and queries it repeatedly, so
 * changes made after its creation have to show. Two of the tests also turn the result into the
 * text line of SetupScreen.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "auth/SetupScreen.h"
#include "platform/KeyboardLayout.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Runs a program with an argument vector and returns its exit status (-1 if it didn't run).
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the call; the null added below
    // marks the end of the vector.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait, which is no failure of the child, so the wait starts again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A program killed by a signal also gives -1, so comparing with 0 catches that too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sets DISPLAY for the lifetime of the object.
class DisplayOverride {
public:
    explicit DisplayOverride(const char* value) {
        // Copied into a string, because the setenv below may overwrite the memory getenv points
        // to.
        if (const char* old = std::getenv("DISPLAY")) saved = old;
        setenv("DISPLAY", value, 1);
    }
    ~DisplayOverride() {
        if (saved) {
            setenv("DISPLAY", saved->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    DisplayOverride(const DisplayOverride&) = delete;
    DisplayOverride& operator=(const DisplayOverride&) = delete;

private:
    std::optional<std::string> saved;
};

class KeyboardLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
        // The X server resets its keymap when its last client leaves; this connection keeps
        // setxkbmap's changes alive and switches groups.
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
    }

    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when there is no connection and no
        // layout to restore.
        if (display == nullptr) return;
        // Done while the connection is still open, so the restored layout isn't lost with the last
        // client.
        EXPECT_EQ(run({"setxkbmap", "us"}), 0);
        XCloseDisplay(display);
    }

    std::optional<std::string> queried(KeyboardLayout& layout) {
        std::string identifier = "unchanged";
        if (!layout.query(identifier)) return std::nullopt;
        return identifier;
    }

    Display* display = nullptr;
};

TEST_F(KeyboardLayoutTest, ReportsTheActiveLayoutAsItsIdentifier) {
    const std::unique_ptr<KeyboardLayout> layout = makeSystemKeyboardLayout();
    // pl has no numeric identifier here: its own name is reported, and the text line calls it
    // unidentified. us comes again at the end to show that the same object follows a change back.
    const struct {
        const char* layout;
        const char* identifier;
        const char* line;
    } cases[] = {
        {"us", "00000409", "\nLanguage: Eng"},
        {"gr", "00000408", "\nLanguage: Gre"},
        {"de", "00000407", "\nLanguage: Ger"},
        {"pl", "pl", "\nLanguage: Failed to identify..."},
        {"us", "00000409", "\nLanguage: Eng"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_EQ(run({"setxkbmap", c.layout}), 0);
        const std::optional<std::string> identifier = queried(*layout);
        ASSERT_TRUE(identifier.has_value());
        EXPECT_EQ(*identifier, c.identifier);
        EXPECT_EQ(SetupScreen::layoutLineFor(true, *identifier), c.line);
    }
}

TEST_F(KeyboardLayoutTest, FollowsTheActiveGroupOfSeveralLayouts) {
    const std::unique_ptr<KeyboardLayout> layout = makeSystemKeyboardLayout();
    ASSERT_EQ(run({"setxkbmap", "-layout", "us,gr,fr"}), 0);
    const char* expected[] = {"00000409", "00000408", "0000040C"};
    for (unsigned group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        ASSERT_TRUE(XkbLockGroup(display, XkbUseCoreKbd, group));
        // Xlib buffers requests, so this waits until the server has switched the group; otherwise
        // the query could still see the one before. Group 1, for instance, is gr and expects
        // 00000408.
        XSync(display, False);
        const std::optional<std::string> identifier = queried(*layout);
        ASSERT_TRUE(identifier.has_value());
        EXPECT_EQ(*identifier, expected[group]);
    }
}

TEST_F(KeyboardLayoutTest, QueryFailsWithoutAReachableDisplay) {
    // Set before the layout object is made, so no connection to the real display can be opened.
    DisplayOverride missing(":987");
    const std::unique_ptr<KeyboardLayout> layout = makeSystemKeyboardLayout();
    std::string identifier = "unchanged";
    EXPECT_FALSE(layout->query(identifier));
    // Asked twice: a first failure must not make the second query succeed or touch the identifier.
    EXPECT_FALSE(layout->query(identifier));
    EXPECT_EQ(identifier, "unchanged");
    EXPECT_EQ(SetupScreen::layoutLineFor(false, identifier), "\nLanguage: Failed to find...");
}

}  // namespace
