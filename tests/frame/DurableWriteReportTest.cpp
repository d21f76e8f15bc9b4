// A write that fails inside the App, through the file seam its services carry, is shown on the
// status line and written to standard error, and leaves the old file as it was.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "crypto/DocumentCipher.h"
#include "documents/FileMenu.h"
#include "support/FailingDurableIo.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

namespace fs = std::filesystem;
// The same key goes to the UnlockedVaultTest base and to encrypted(), so note.txt is stored under
// the key the fixture hands the vault.
const std::string masterKey = "Report-key-16byt";
const std::array<unsigned char, 16> zeroIv{};

// Gives the stored form of a document: the cipher's hex and a closing newline. The IV is fixed, so
// equal text gives equal output; the save case relies on that when it compares the file with a
// second call. A failed encryption is reported but does not stop the caller.
std::string encrypted(const std::string& plaintext) {
    std::string hex;
    EXPECT_TRUE(DocumentCipher::encryptChecked(zeroIv.data(), plaintext, hex, masterKey));
    return hex + "\n";
}

// The unlocked vault showing docs/ with note.txt open, on a disk that is full.
class DurableWriteReportTest : public UnlockedVaultTest {
protected:
    DurableWriteReportTest() : UnlockedVaultTest(masterKey) {}

    // Puts old content on disk and different content in memory: "old words" against "new words". A
    // write that got through would therefore change the file and be noticed.
    void SetUp() override {
        docs = h.sandbox.path() / "docs";
        fs::create_directories(docs);
        writeFile(docs / "note.txt", encrypted("old words"));
        writeFile(docs / "note_Export.txt", "older export\n");
        writeFile(h.sandbox.path() / "src" / "Saves" / "AFKTimerPreferences.txt", "App lock (min): 7\n");
        h.directories.folders[Paths::asFolder(docs.string())] = {};
        app().browser.pathText = Paths::asFolder(docs.string());
        app().document.docTitle = "note.txt";
        app().document.openDocument.path = (docs / "note.txt").string();
        // Matches the 7 in the preferences file, so one press of the plus button gives 8 and the
        // next gives 9.
        app().session.autoLockMinutes = 7;
        ASSERT_TRUE(app().document.editorBuffer.assign("new words"));
        h.advance(sf::seconds(1.f));
        h.frames(2);
        ASSERT_GT(app().exportPopup.exportButton.getGlobalBounds().width, 0.f) << "textures missing";
    }

    FileMenu& menu() { return h.app->fileMenu; }

    // Half a second passes before the press, so a button that waits between two presses is ready
    // to act again.
    void click(const sf::Sprite& item) {
        h.advance(sf::seconds(0.5f));
        h.clickAt(FrameHarness::centreOf(item));
    }

    fs::path docs;
};

// The rows run in order on one App and build on each other: the last one leaves the options pop-up
// open and the minutes at 8, and the closing part of the test starts from there.
TEST_F(DurableWriteReportTest, AFullDiskIsShownOnTheStatusLineAndTheOldFileStays) {
    const fs::path preferences = h.sandbox.path() / "src" / "Saves" / "AFKTimerPreferences.txt";
    const struct {
        const char* label;
        // The lambdas hold the fixture and the local path by reference. They run only inside this
        // test, while both still exist.
        std::function<void()> act;
        std::string shown;
        std::function<bool()> oldFileStays;
    } cases[] = {
        {"save",
         [&] {
             // Saving is asked for by a flag, which the next frame picks up; without that frame
             // nothing would be written.
             app().document.openDocument.saveRequested = true;
             h.frames(1);
         },
         "Not saved: cannot create a temporary file for " + (docs / "note.txt").string() +
             ": No space left on device",
         [&] { return readFile(docs / "note.txt") == encrypted("old words"); }},
        {"export",
         [&] {
             // The first click opens the export pop-up, the second starts the export.
             // note_Export.txt exists from SetUp, so the write waits for the answer to the replace
             // question.
             click(menu().icons[FileMenu::exportIcon]);
             click(app().exportPopup.exportButton);
             // The older export is there: replace it.
             h.tapKey(sf::Keyboard::Enter);
         },
         "Not exported: cannot create a temporary file for " + (docs / "note_Export.txt").string() +
             ": No space left on device",
         [&] { return readFile(docs / "note_Export.txt") == "older export\n"; }},
        {"auto-lock minutes",
         [&] {
             click(menu().icons[FileMenu::optionsIcon]);
             click(app().optionsPopup.lockPlus);
         },
         "Not saved: the auto-lock time holds for this run only; cannot create a temporary file for "
         "src/Saves/AFKTimerPreferences.txt: No space left on device",
         [&] { return readFile(preferences) == "App lock (min): 7\n"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Fails the create step with ENOSPC, so no temporary file comes into being. Each row gets
        // its own object, which keeps "fired" from carrying over from the row before.
        FailingDurableIo fullDisk({FailingDurableIo::Step::create, 1, 0, ENOSPC});
        // The App keeps a pointer to this loop local. The next pass, or the switch to
        // systemDurableIo() after the loop, must replace it before another frame runs.
        app().services.durableIo = &fullDisk;
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        c.act();
        EXPECT_TRUE(fullDisk.fired) << "the write went through the App's file seam";
        EXPECT_EQ(app().status.message(), c.shown);
        EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
        EXPECT_NE(err.text().find("No space left on device"), std::string::npos) << err.text();
        EXPECT_TRUE(c.oldFileStays());
    }
    // 7 + 1 = 8 in memory although the file still says 7: a failed write does not take the setting
    // back.
    EXPECT_EQ(app().session.autoLockMinutes, 8) << "the new value holds for the run";

    // The same actions on a disk with room say so.
    app().services.durableIo = &systemDurableIo();
    app().document.openDocument.saveRequested = true;
    h.frames(1);
    EXPECT_EQ(app().status.message(), "Saved note.txt");
    // The pop-up is still open from the last row, so the plus button can be clicked directly; 8
    // becomes 9, and this time the file follows.
    click(app().optionsPopup.lockPlus);
    EXPECT_EQ(app().status.message(), "Saved the auto-lock time");
    EXPECT_EQ(readFile(preferences), Paths::asTextFile("App lock (min): 9\n"));
}

}  // namespace
