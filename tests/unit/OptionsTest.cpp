/*
 * Checks how three preferences, lock minutes, clipboard seconds and soft wrap, are read from and
 * written to small text files under src/Saves. Load tests put a file in place, call the loader
 * with a starting value passed by reference, and compare the value and, for the two numeric ones,
 * the echoed text. Save tests compare the bytes on disk and load them again. The paths are
 * relative, so the sandbox must be in place before a test body runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "documents/Options.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path lockFile = "src/Saves/AFKTimerPreferences.txt";
const fs::path clipboardFile = "src/Saves/ClipboardTimePreferences.txt";
const fs::path wrapFile = "src/Saves/SoftWrapPreferences.txt";

// Each test runs in its own working directory with an empty src/Saves.
class PreferenceFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no preference file carries over from one
    // test to the next.
    SandboxDirectory sandbox;
};

TEST_F(PreferenceFiles, LockMinutesAreParsedFromTheNumberAfterTheKey) {
    // The printed column is one line per accepted line, rebuilt from the parsed number and not
    // copied from the file: "+8" prints as 8, and "7abc" as 7. With 4 and then 9 in the file both
    // are echoed and 9 stays. A rejected line prints nothing: 2147483648 is one past the largest
    // int32, so the value stays 5.
    const struct {
        const char* label;
        const char* content;  // null: no file
        std::int32_t expected;
        const char* printed;
    } cases[] = {
        {"digits up to the first non-digit", "App lock (min): 7abc\n", 7, "App lock (min): 7\n"},
        {"text before the key", "idle -> App lock (min): 3\n", 3, "App lock (min): 3\n"},
        {"later line wins", "App lock (min): 4\nApp lock (min): 9\n", 9, "App lock (min): 4\nApp lock (min): 9\n"},
        {"no number", "App lock (min): abc\n", 5, ""},
        {"too large for an int", "App lock (min): 99999999999\n", 5, ""},
        {"just past the int's end", "App lock (min): 2147483648\n", 5, ""},
        {"the int's end", "App lock (min): 2147483647\n", 2147483647, "App lock (min): 2147483647\n"},
        {"negative", "App lock (min): -3\n", -3, "App lock (min): -3\n"},
        {"explicit plus sign", "App lock (min): +8\n", 8, "App lock (min): 8\n"},
        {"white space before the number", "App lock (min):  \t 12\n", 12, "App lock (min): 12\n"},
        {"leading spaces before the key", "   App lock (min): 6\n", 6, "App lock (min): 6\n"},
        {"Windows line ends", "App lock (min): 11\r\n", 11, "App lock (min): 11\n"},
        {"bad later line keeps the earlier value", "App lock (min): 8\nApp lock (min): x\n", 8,
         "App lock (min): 8\n"},
        {"sign without digits", "App lock (min): -\n", 5, ""},
        {"key of the other file", "Clipboard erase time (sec): 30\n", 5, ""},
        {"key without its space", "App lock (min):4\n", 5, ""},
        {"last line without a line break", "App lock (min): 2", 2, "App lock (min): 2\n"},
        {"missing file", nullptr, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the missing-file row would read what the row before it wrote.
        fs::remove(lockFile);
        if (c.content != nullptr) writeFile(lockFile, c.content);
        // Rows without a usable number expect this 5 back, which shows that the loader leaves its
        // argument alone and does not zero it.
        std::int32_t minutes = 5;
        // Made anew for each row and before the load, so the text compared below belongs to this
        // row only.
        StreamCapture out(std::cout);
        loadAutoLockMinutes(minutes);
        EXPECT_EQ(minutes, c.expected);
        EXPECT_EQ(out.text(), c.printed);
    }
}

TEST_F(PreferenceFiles, ClipboardSecondsHaveTheirOwnKeyAndFile) {
    // Each file holds a line with the other one's key. The 3 here must not reach the minutes, and
    // the 40 in the lock file must not replace the 30 seconds.
    writeFile(clipboardFile, "App lock (min): 3\nClipboard erase time (sec): 30\n");
    writeFile(lockFile, "Clipboard erase time (sec): 40\n");
    std::int32_t seconds = 10;
    std::int32_t minutes = 5;
    StreamCapture out(std::cout);
    loadClipboardEraseSeconds(seconds);
    loadAutoLockMinutes(minutes);
    EXPECT_EQ(seconds, 30);
    EXPECT_EQ(minutes, 5);
    EXPECT_EQ(out.text(), "Clipboard erase time (sec): 30\n");
}

TEST_F(PreferenceFiles, SavesReplaceTheFileWholeAndLeaveNothingBehind) {
    ASSERT_TRUE(saveAutoLockMinutes(12));
    EXPECT_EQ(readFile(lockFile), Paths::asTextFile("App lock (min): 12\n"));

    // A second name for the old file keeps the old content: the new one was moved into place,
    // never written over the old one in place.
    fs::create_hard_link(lockFile, "src/Saves/previous.txt");
    ASSERT_TRUE(saveAutoLockMinutes(3));
    EXPECT_EQ(readFile(lockFile), Paths::asTextFile("App lock (min): 3\n"));
    EXPECT_EQ(readFile("src/Saves/previous.txt"), Paths::asTextFile("App lock (min): 12\n"));
    // The extra link has to go before the folder is counted below.
    fs::remove("src/Saves/previous.txt");

    ASSERT_TRUE(saveClipboardEraseSeconds(-4));
    EXPECT_EQ(readFile(clipboardFile), Paths::asTextFile("Clipboard erase time (sec): -4\n"));

    // One lock file and one clipboard file are expected. The dot check names a hidden leftover,
    // and the count also catches a leftover under another name.
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("src/Saves")) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left: " << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 2u);

    // What is written is read back.
    std::int32_t minutes = 0;
    // Keeps the loader's echo out of the test output; minutes starts at 0, so a 3 can only come
    // from the file.
    StreamCapture out(std::cout);
    loadAutoLockMinutes(minutes);
    EXPECT_EQ(minutes, 3);
}

// Only 1 and 0 are values of the soft wrap; anything else leaves it as it was, on by default.
TEST_F(PreferenceFiles, SoftWrapIsOneOrZeroAfterItsKey) {
    // In rows with an accepted line, before is the opposite of expected, so a loader that did
    // nothing would fail them. In the others both are true, so any change shows. For 0 followed by
    // -1 the value goes from true to false and the second line is ignored.
    const struct {
        const char* label;
        const char* content;  // null: no file
        bool before, expected;
    } cases[] = {
        {"off", "Soft wrap (1 on, 0 off): 0\n", true, false},
        {"on", "Soft wrap (1 on, 0 off): 1\n", false, true},
        {"later line wins", "Soft wrap (1 on, 0 off): 0\nSoft wrap (1 on, 0 off): 1\n", false, true},
        {"another number is no value", "Soft wrap (1 on, 0 off): 2\n", true, true},
        {"a bad later line keeps the earlier value", "Soft wrap (1 on, 0 off): 0\nSoft wrap (1 on, 0 off): -1\n",
         true, false},
        {"no number", "Soft wrap (1 on, 0 off): off\n", true, true},
        {"key of another file", "App lock (min): 0\n", true, true},
        {"missing file", nullptr, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(wrapFile);
        if (c.content != nullptr) writeFile(wrapFile, c.content);
        bool on = c.before;
        StreamCapture out(std::cout);
        loadSoftWrap(on);
        EXPECT_EQ(on, c.expected);
    }

    for (const bool on : {false, true}) {
        std::string whyNot;
        ASSERT_TRUE(saveSoftWrap(on, whyNot)) << whyNot;
        EXPECT_EQ(readFile(wrapFile), Paths::asTextFile(on ? "Soft wrap (1 on, 0 off): 1\n" : "Soft wrap (1 on, 0 off): 0\n"));
        // Starts as the opposite of what was saved, so the match below proves that the load
        // assigned it.
        bool back = !on;
        StreamCapture out(std::cout);
        loadSoftWrap(back);
        EXPECT_EQ(back, on);
    }
}

// The value holds for the run; the failure is one error line per file, and the reason.
TEST_F(PreferenceFiles, AFolderThatCanNotTakeTheFileFailsAndSaysWhy) {
    // With the folder gone the saves have nowhere to write, and they must report that without
    // creating it, as the exists check below confirms.
    fs::remove_all("src/Saves");
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    std::string whyNot;
    EXPECT_FALSE(saveAutoLockMinutes(12, whyNot));
    EXPECT_NE(whyNot.find("No such file or directory"), std::string::npos) << whyNot;
    EXPECT_FALSE(saveClipboardEraseSeconds(12));
    EXPECT_FALSE(fs::exists("src/Saves"));
    EXPECT_EQ(out.text(), "");
    // Two failed saves, so two line breaks: the form that hands back a reason still prints its own
    // error line.
    EXPECT_EQ(countOf(err.text(), "\n"), 2u) << err.text();
    // rfind with position 0 matches only at the very start, so nothing may be printed before the
    // first error.
    EXPECT_EQ(err.text().rfind("Error writing src/Saves/AFKTimerPreferences.txt: ", 0), 0u) << err.text();
    EXPECT_NE(err.text().find("Error writing src/Saves/ClipboardTimePreferences.txt: "), std::string::npos);
}

}  // namespace
