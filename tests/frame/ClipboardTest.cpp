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

// Last: its macros (None, Bool, Status) would rename what the headers above declare.
#include <X11/Xlib.h>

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

// Another program copies: xclip -i with these arguments stays in the background serving the
// input until someone else takes the selection. Its background copy takes the selection after
// the first xclip ended, so the copy is there once the selection's owner changed.
void copyWithXclip(const std::vector<std::string>& arguments, const std::string& input) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window before = XGetSelectionOwner(display, clipboard);
    std::vector<std::string> args = {"xclip", "-i"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const bool finished = runClient(args, input).finished;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (finished && XGetSelectionOwner(display, clipboard) == before &&
           std::chrono::steady_clock::now() < deadline) {
        usleep(1000);
    }
    const bool taken = XGetSelectionOwner(display, clipboard) != before;
    XCloseDisplay(display);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(taken) << "xclip did not take the clipboard";
}

void copyByOtherClient(const std::string& text) {
    copyWithXclip({"-selection", "clipboard"}, text);
    ASSERT_EQ(readByOtherClient(), text);
}

// A text of exactly size bytes of words in several scripts, one to four bytes a character.
std::string manyScripts(std::size_t size) {
    static const char* const words[] = {"plain ", "caf\xC3\xA9 ", "\xD0\x96\xD1\x83\xD0\xBA ", "\xE2\x82\xAC\x35 ",
                                        "\xE6\xBC\xA2\xE5\xAD\x97\n", "\xF0\x9F\x98\x80 ", "tab\t"};
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += words[i % 7];
    while (text.size() > size) text.pop_back();
    // Cut back to whole characters, then padded with ASCII.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    text.append(size - text.size(), 'x');
    return text;
}

// What a paste reads now.
struct Pasted {
    Clipboard::Read read;
    std::string text;
    std::size_t found;
};
Pasted paste(Clipboard& clipboard, std::size_t limit = 4u << 20) {
    SecretBytes into("left from before");
    std::size_t found = 12345;
    const Clipboard::Read read = clipboard.getText(into, limit, found);
    return {read, std::string(into.view()), found};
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

// Each character of latin1 (bytes from 0x80 as two-byte UTF-8 forms).
std::string asUtf8(const std::string& latin1) {
    std::string text;
    for (const char c : latin1) {
        const auto value = static_cast<unsigned char>(c);
        if (value < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (value >> 6));
            text += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return text;
}

TEST_F(ClipboardTest, CopiesOfEverySizeReachOtherProgramsWholeAndMarkedSecret) {
    const std::string latin1 = std::string(500000, 'a') + std::string(250000, '\xE9') + std::string(250000, '\xFF');
    const struct {
        const char* name;
        std::string bytes;
        const char* target;
        std::string read;
        bool latin1Offered;  // every character has a Latin-1 form
    } cases[] = {
        {"multibyte UTF-8", "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87 \xE2\x82\xAC \xF0\x9F\x98\x80", "UTF8_STRING",
         "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87 \xE2\x82\xAC \xF0\x9F\x98\x80", false},
        {"1 MB in many scripts, in pieces", manyScripts(1000000), "UTF8_STRING", manyScripts(1000000), false},
        {"1 MB of Latin-1 characters as STRING", asUtf8(latin1), "STRING", latin1, true},
        {"1 MB of 8-bit text, not UTF-8", latin1, "UTF8_STRING", asUtf8(latin1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard->setText(c.bytes));
        const std::string read = readByOtherClient(c.target);
        EXPECT_EQ(read.size(), c.read.size());
        EXPECT_TRUE(read == c.read) << "the text read differs";
        std::set<std::string> targets;
        std::istringstream listed(readByOtherClient("TARGETS"));
        for (std::string line; std::getline(listed, line);) targets.insert(line);
        EXPECT_EQ(targets.count("x-kde-passwordManagerHint"), 1u);
        EXPECT_EQ(readByOtherClient("x-kde-passwordManagerHint"), "secret");
        EXPECT_EQ(targets.count("STRING"), c.latin1Offered ? 1u : 0u);
        // The copy leaves with the lock, also one read in pieces.
        ASSERT_TRUE(clipboard->clearIfOwn());
        EXPECT_EQ(readByOtherClient(), "");
    }
}

TEST_F(ClipboardTest, APasteReadsWhatAnotherProgramCopied) {
    const std::string large = manyScripts(1000000);
    const struct {
        const char* name;
        std::vector<std::string> copier;  // xclip -i with these arguments; none: nobody owns the clipboard
        std::string input;
        Clipboard::Read read;
        std::string text;
    } cases[] = {
        {"ASCII", {"-selection", "clipboard"}, "Abc123!", Clipboard::Read::text, "Abc123!"},
        {"multibyte", {"-selection", "clipboard"}, "\xCE\xB1\xCE\xB2 \xD7\x90 \xF0\x9F\x98\x80", Clipboard::Read::text,
         "\xCE\xB1\xCE\xB2 \xD7\x90 \xF0\x9F\x98\x80"},
        {"1 MB", {"-selection", "clipboard"}, large, Clipboard::Read::text, large},
        // xclip gives more than 1 MiB in pieces (INCR).
        {"2 MB, in pieces", {"-selection", "clipboard"}, large + large, Clipboard::Read::text, large + large},
        {"only Latin-1 offered", {"-selection", "clipboard", "-t", "STRING"}, "caf\xE9", Clipboard::Read::text,
         "caf\xC3\xA9"},
        {"UTF-8 that is not well formed", {"-selection", "clipboard"}, "a\xFF" "b", Clipboard::Read::text,
         "a\xEF\xBF\xBD" "b"},
        {"no text offered", {"-selection", "clipboard", "-t", "image/png"}, "\x89" "PNG", Clipboard::Read::empty, ""},
        {"nobody owns it", {}, "", Clipboard::Read::empty, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.copier.empty()) {
            // Taking and dropping the selection ends the last xclip; then no window owns it.
            ASSERT_TRUE(clipboard->clear());
            clipboard = makeSystemClipboard();
        } else {
            copyWithXclip(c.copier, c.input);
        }
        const Pasted pasted = paste(*clipboard);
        EXPECT_EQ(pasted.read, c.read);
        EXPECT_EQ(pasted.text.size(), c.text.size());
        EXPECT_TRUE(pasted.text == c.text) << "the text read differs";
        if (c.read == Clipboard::Read::text) {
            EXPECT_EQ(pasted.found, c.text.size());
        }
    }
}

TEST_F(ClipboardTest, APasteLargerThanItsLimitIsRefusedWithItsSize) {
    const std::string large = manyScripts(1000000);
    // Another program's copy in pieces, and the vault's own.
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "the vault's own copy" : "another program's copy");
        if (own) {
            ASSERT_TRUE(clipboard->setText(large));
        } else {
            copyWithXclip({"-selection", "clipboard"}, large);
        }
        const Pasted refused = paste(*clipboard, 999999);
        EXPECT_EQ(refused.read, Clipboard::Read::tooLarge);
        EXPECT_EQ(refused.found, large.size());
        EXPECT_EQ(refused.text, "");
        const Pasted fits = paste(*clipboard, 1000000);
        EXPECT_EQ(fits.read, Clipboard::Read::text);
        EXPECT_TRUE(fits.text == large);
    }
}

TEST_F(ClipboardTest, APasteReadsTheVaultsOwnCopyAndAnotherVaultReadsItInPieces) {
    const std::string large = manyScripts(1000000);
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"UTF-8", "p\xC3\xA9ss \xE2\x82\xAC", "p\xC3\xA9ss \xE2\x82\xAC"},
        {"8-bit text is Latin-1", "p\xE9ss", "p\xC3\xA9ss"},
        {"1 MB", large, large},
    };
    const auto otherVault = makeSystemClipboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard->setText(c.bytes));
        for (Clipboard* reader : {clipboard.get(), otherVault.get()}) {
            const Pasted pasted = paste(*reader);
            EXPECT_EQ(pasted.read, Clipboard::Read::text);
            EXPECT_TRUE(pasted.text == c.text) << "the text read differs";
        }
    }
    ASSERT_TRUE(clipboard->clear());
    EXPECT_EQ(paste(*clipboard).read, Clipboard::Read::empty);
    EXPECT_EQ(paste(*otherVault).read, Clipboard::Read::empty);
}

TEST_F(ClipboardTest, APasteFromAnOwnerThatNeverAnswersFailsInsteadOfWaiting) {
    // An owner that takes the selection and then never reads its events.
    Display* silent = XOpenDisplay(nullptr);
    ASSERT_NE(silent, nullptr);
    const Window owner = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(silent, XInternAtom(silent, "CLIPBOARD", False), owner, CurrentTime);
    XSync(silent, False);
    const Pasted pasted = paste(*clipboard);
    EXPECT_EQ(pasted.read, Clipboard::Read::failed);
    EXPECT_EQ(pasted.text, "");
    XCloseDisplay(silent);
    // Its selection went with it: the clipboard is empty again.
    EXPECT_EQ(paste(*clipboard).read, Clipboard::Read::empty);
}

}  // namespace
