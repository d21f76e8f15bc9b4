/*
 * Drives a whole unlocked vault through its file list and checks what the status line reports
 * after opening and saving. Folder listings come from a map in the harness while file contents are
 * real files in a sandbox, so a test file has to exist in both before its row can be clicked and
 * opened. Requests are made by setting flags on the application and running frames, after which
 * the tests compare the message, its tone, the disk and sometimes the drawn pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>

#include "crypto/DocumentCipher.h"
#include "documents/FileMenu.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

namespace fs = std::filesystem;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
// Both the vault and the test files use this key; with two different ones note.txt would not open.
const std::string masterKey = "Status-key-16byt";
const std::array<unsigned char, 16> zeroIv{};

std::string encrypted(const std::string& plaintext) {
    std::string hex;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(DocumentCipher::encryptChecked(zeroIv.data(), plaintext, hex, masterKey));
    return hex + "\n";
}

// The unlocked vault showing the folder docs/ of the sandbox, typed into the path field without
// its final "/".
class StatusLineTest : public UnlockedVaultTest {
protected:
    StatusLineTest() : UnlockedVaultTest(masterKey) {}

    void SetUp() override {
        docs = h.sandbox.path() / "docs";
        fs::create_directories(docs / "sub");
        writeFile(docs / "note.txt", encrypted("alpha"));
        writeFile(docs / "plain.txt", "shopping list: milk\n");
        const std::vector<DirectoryItem> items = {
            {"..", ItemKind::Folder, false},
            {"note.txt", ItemKind::File, false},
            {"plain.txt", ItemKind::File, false},
            {"sub", ItemKind::Folder, false},
        };
        // Listed under both spellings: the path is typed without its slash, and the application
        // shows it with one afterwards.
        h.directories.folders[docs.string()] = items;
        h.directories.folders[Paths::asFolder(docs.string())] = items;
        h.directories.folders[docs.string() + "/sub/"] = {{"..", ItemKind::Folder, false}};
        // Stands in for typing: the text is put in place first, then the flag tells the next frame
        // that it changed.
        app().browser.pathText = docs.string();
        app().browser.pathChanged = true;
        h.advance(sf::seconds(1.f));
        h.frames(3);
        // Counts the \"..\" row too. A fatal failure in SetUp keeps the test body from running on
        // an empty list.
        ASSERT_EQ(app().fileListPanel.entries.size(), 4u);
    }

    // Time passes before the click so that two calls in a row are half a second apart. The name
    // must already be among the rows laid out.
    void clickRow(const std::string& name) {
        h.advance(sf::seconds(0.5f));
        h.clickAt(h.rowPoint(name));
    }

    // Pixels of a colour on the tool bar, right of its icons.
    int barPixelsOf(const sf::Image& image, sf::Color colour) {
        // The image must be at least 900 by 30 pixels, since getPixel does not check its
        // coordinates.
        int n = 0;
        for (unsigned y = 0; y < 30; ++y)
            for (unsigned x = 290; x < 900; ++x) {
                const sf::Color c = image.getPixel(x, y);
                // Each channel may differ by up to 29, so for a red of 231 anything from 202 up
                // counts. This takes in slightly blended glyph pixels but not the faint edges.
                if (std::abs(c.r - colour.r) < 30 && std::abs(c.g - colour.g) < 30 && std::abs(c.b - colour.b) < 30) ++n;
            }
        return n;
    }

    // Kept without a final slash, the way it is typed; tests add the slash where they need the
    // folder form.
    fs::path docs;
};

TEST_F(StatusLineTest, AFolderTypedWithoutItsSlashJoinsItsEntriesAsAFolder) {
    EXPECT_EQ(app().browser.pathText, Paths::asFolder(docs.string())) << "a listed folder is shown as one";
    StreamCapture out(std::cout);
    clickRow("note.txt");
    // Gluing the name straight onto the typed text would give docsnote.txt beside the folder
    // instead of note.txt in it.
    EXPECT_EQ(app().document.openDocument.path, (docs / "note.txt").string());
    EXPECT_EQ(app().document.editorBuffer.text(), "alpha");

    // New File goes into the folder too.
    app().fileMenu.typedName = "fresh";
    app().fileMenu.createRequested = true;
    h.frames(3);  // created, then the folder is read again and shown
    EXPECT_TRUE(fs::exists(docs / "fresh.txt"));
    EXPECT_FALSE(fs::exists(h.sandbox.path() / "docsfresh.txt"));

    clickRow("sub");
    EXPECT_EQ(app().browser.pathText, docs.string() + "/sub/");
}

TEST_F(StatusLineTest, AFileThatDoesNotDecryptIsNotShownAsTheDocumentAndTheUserIsTold) {
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    clickRow("note.txt");
    ASSERT_EQ(app().document.docTitle, "note.txt");
    EXPECT_EQ(app().status.message(), "Opened note.txt");

    // Its content is plain words, not encrypted text, so opening fails after note.txt is already
    // in the editor. That gives the test a document which has to survive the failure.
    clickRow("plain.txt");
    EXPECT_EQ(app().document.docTitle, "note.txt") << "the editor keeps the document it showed";
    EXPECT_EQ(app().document.editorBuffer.text(), "alpha");
    EXPECT_EQ(app().document.openDocument.path, (docs / "note.txt").string());
    EXPECT_EQ(app().status.message(), "Not opened: plain.txt does not decrypt under the master password");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
    // The message string alone does not prove that anything was drawn, so the bar's pixels are
    // counted as well.
    const sf::Image shown = h.captureFrame();
    EXPECT_GT(barPixelsOf(shown, sf::Color(231, 76, 60)), 20) << "the reason is on screen";
}

TEST_F(StatusLineTest, EverySaveSaysWhetherTheTextIsStored) {
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    clickRow("note.txt");
    // The buffer changes directly, without typing; the assertion stops the test if it does not
    // take the text.
    ASSERT_TRUE(app().document.editorBuffer.assign("alpha and more"));
    app().document.openDocument.saveRequested = true;
    h.frames(1);
    EXPECT_EQ(app().status.message(), "Saved note.txt");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::done);
    EXPECT_GT(barPixelsOf(h.captureFrame(), sf::Color(26, 188, 156)), 20);

    // The file was replaced behind the vault's back by something that is not its document.
    writeFile(docs / "note.txt", "someone else's words\n");
    app().document.openDocument.saveRequested = true;
    h.frames(1);
    EXPECT_EQ(app().status.message(),
              "Not saved: note.txt does not decrypt under the master password; the file was left unchanged");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
    // The refused save must leave the foreign content alone byte for byte, not merely report an
    // error.
    EXPECT_EQ(readFile(docs / "note.txt"), "someone else's words\n");
    EXPECT_NE(err.text().find("Error saving "), std::string::npos) << "the error line stays";

    // A folder that can't be written.
    fs::remove(docs / "note.txt");
    // Without the write bit the folder can still be entered and read, but no file can be created
    // in it.
    fs::permissions(docs, fs::perms::owner_read | fs::perms::owner_exec);
    // Asked while the mode is reduced: a root user can write regardless, and then the save has no
    // reason to fail and the check below is skipped.
    const bool rootIgnoresModes = ::access(docs.c_str(), W_OK) == 0;
    app().document.openDocument.saveRequested = true;
    h.frames(1);
    // Restored before any check, so the folder is writable again for clean-up whatever the result.
    fs::permissions(docs, fs::perms::owner_all);
    if (!rootIgnoresModes) {
        // rfind with position 0 tests for a prefix; the rest of the message is left open and
        // printed on failure.
        EXPECT_EQ(app().status.message().rfind("Not saved: cannot create a temporary file for ", 0), 0u)
            << app().status.message();
    }
}

// A name is its owner's to choose. A line break in it must not make the status line or the
// program's output say a second thing: the status line keeps the name on its one line, with
// its control characters drawn as their pictures, and the output line shows them escaped.
TEST_F(StatusLineTest, ANameWithALineBreakStaysOnOneLineOnScreenAndInTheOutput) {
    // Names hold no '/': the forged path is drawn with U+2215, which looks like one.
    const std::string name = "x\nSaved at: \u2215etc\u2215passwd\x1b[2J.txt";
    writeFile(docs / name, encrypted("alpha"));
    // Added under the slash form alone, because that is the path shown once SetUp has run.
    h.directories.folders[Paths::asFolder(docs.string())].push_back({name, ItemKind::File, false});
    app().browser.reloadListing = true;
    h.frames(2);
    // Capturing starts after the reload, so the output examined below comes from the click and the
    // save.
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    clickRow(name);
    ASSERT_EQ(app().document.openDocument.path, (docs / name).string());
    ASSERT_TRUE(app().document.editorBuffer.assign("alpha and more"));
    app().document.openDocument.saveRequested = true;
    h.frames(1);

    EXPECT_EQ(app().status.message(), "Saved " + name) << "the name itself is kept";
    const sf::String drawn = app().status.line.getString();
    EXPECT_EQ(drawn.find("\n"), sf::String::InvalidPos);
    EXPECT_EQ(drawn.find(sf::String(sf::Uint32{0x1B})), sf::String::InvalidPos);
    // The Unicode picture of a control character is 0x2400 plus its code, so the line feed 0x0A
    // becomes 0x240A.
    EXPECT_NE(drawn.find(sf::String(sf::Uint32{0x240A})), sf::String::InvalidPos) << "the break shows as its picture";
    EXPECT_LT(app().status.line.getLocalBounds().height, 2.f * 15.f) << "one line tall";

    // Each control byte turns into four visible characters, such as a backslash and x0a, while the
    // U+2215 slashes pass through unchanged.
    const std::string escaped = Paths::join(Paths::asFolder(docs.string()), "x\\x0aSaved at: \u2215etc\u2215passwd\\x1b[2J.txt");
    EXPECT_NE(out.text().find("Saved at: " + escaped + "\n"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("Opening file: " + escaped + "\n"), std::string::npos) << out.text();
    std::size_t savedLines = 0;
    std::istringstream lines(out.text());
    // Adds 1 for a line that begins with the prefix. An unescaped break would put the second half
    // of the name at the start of a line and make the count 2.
    for (std::string line; std::getline(lines, line);) savedLines += line.rfind("Saved at: ", 0) == 0;
    EXPECT_EQ(savedLines, 1u) << "no forged line";
    // A raw escape byte followed by [2J would clear a terminal.
    EXPECT_EQ(out.text().find('\x1b'), std::string::npos);
}

}  // namespace
