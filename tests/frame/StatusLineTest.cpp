/*
 * Drives the application frame by frame over a sandbox folder and checks what the status line says
 * after documents are opened and saved, together with the editor state and the files behind each
 * message. SetUp creates docs/ on disk and gives the harness a matching listing, so the two have
 * to name the same entries. The tests then click rows or set request flags and run frames, which
 * is when the application acts on them. A result is checked as text, as a tone and, in places, as
 * coloured pixels of a captured frame.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "crypto/DocumentCipher.h"
#include "documents/FileMenu.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

namespace fs = std::filesystem;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
// Encrypts the test files and also goes to the base class as the vault's key; if the two differed,
// note.txt would not open.
const std::string masterKey = "Status-key-16byt";
const std::array<unsigned char, 16> zeroIv{};

// Gives the contents of a document file: the hex from encryptChecked plus a newline. Failure is
// reported with EXPECT because gtest's ASSERT macros can't be used in a function that returns a
// value.
std::string encrypted(const std::string& plaintext) {
    std::string hex;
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
        // Listed under both spellings: the path is typed without the final slash but shown with it
        // once the folder is listed.
        h.directories.folders[docs.string()] = items;
        h.directories.folders[Paths::asFolder(docs.string())] = items;
        h.directories.folders[docs.string() + "/sub/"] = {{"..", ItemKind::Folder, false}};
        app().browser.pathText = docs.string();
        app().browser.pathChanged = true;
        h.advance(sf::seconds(1.f));
        h.frames(3);
        ASSERT_EQ(app().fileListPanel.entries.size(), 4u);
    }

    void clickRow(const std::string& name) {
        h.advance(sf::seconds(0.5f));
        h.clickAt(h.rowPoint(name));
    }

    // Pixels of a colour on the tool bar, right of its icons.
    int barPixelsOf(const sf::Image& image, sf::Color colour) {
        // Scans 610 by 30 pixels and counts those less than 30 away in each channel, so blended
        // glyph edges can count too. For (231, 76, 60), green passes from 47 to 105. SFML's
        // getPixel does not check coordinates, so the image must be at least 900 wide and 30 high.
        int n = 0;
        for (unsigned y = 0; y < 30; ++y)
            for (unsigned x = 290; x < 900; ++x) {
                const sf::Color c = image.getPixel(x, y);
                if (std::abs(c.r - colour.r) < 30 && std::abs(c.g - colour.g) < 30 && std::abs(c.b - colour.b) < 30) ++n;
            }
        return n;
    }

    fs::path docs;
};

TEST_F(StatusLineTest, AFolderTypedWithoutItsSlashJoinsItsEntriesAsAFolder) {
    EXPECT_EQ(app().browser.pathText, Paths::asFolder(docs.string())) << "a listed folder is shown as one";
    StreamCapture out(std::cout);
    clickRow("note.txt");
    EXPECT_EQ(app().document.openDocument.path, (docs / "note.txt").string());
    EXPECT_EQ(app().document.editorBuffer.text(), "alpha");

    // New File goes into the folder too.
    app().fileMenu.typedName = "fresh";
    // The typed name has no extension; the file expected on disk is fresh.txt.
    app().fileMenu.createRequested = true;
    h.frames(3);  // created, then the folder is read again and shown
    EXPECT_TRUE(fs::exists(docs / "fresh.txt"));
    // This is the name a plain join of "docs" and "fresh.txt" would give: a file beside the folder
    // instead of inside it.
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

    // Title, text and path must stay together after the refusal. If the path alone moved on, a
    // later save could put the text of note.txt into plain.txt.
    clickRow("plain.txt");
    EXPECT_EQ(app().document.docTitle, "note.txt") << "the editor keeps the document it showed";
    EXPECT_EQ(app().document.editorBuffer.text(), "alpha");
    EXPECT_EQ(app().document.openDocument.path, (docs / "note.txt").string());
    EXPECT_EQ(app().status.message(), "Not opened: plain.txt does not decrypt under the master password");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
    const sf::Image shown = h.captureFrame();
    EXPECT_GT(barPixelsOf(shown, sf::Color(231, 76, 60)), 20) << "the reason is on screen";
}

TEST_F(StatusLineTest, EverySaveSaysWhetherTheTextIsStored) {
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    clickRow("note.txt");
    ASSERT_TRUE(app().document.editorBuffer.assign("alpha and more"));
    app().document.openDocument.saveRequested = true;
    h.frames(1);
    EXPECT_EQ(app().status.message(), "Saved note.txt");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::done);
    EXPECT_GT(barPixelsOf(h.captureFrame(), sf::Color(26, 188, 156)), 20);

    // The file was replaced behind the vault's back by something that is not its document.
    writeFile(docs / "note.txt", "someone else's words\n");
    // The save has to look at the file on disk before replacing it, since the editor's own text is
    // still valid here.
    app().document.openDocument.saveRequested = true;
    h.frames(1);
    EXPECT_EQ(app().status.message(),
              "Not saved: note.txt does not decrypt under the master password; the file was left unchanged");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
    EXPECT_EQ(readFile(docs / "note.txt"), "someone else's words\n");
    EXPECT_NE(err.text().find("Error saving "), std::string::npos) << "the error line stays";

    // A folder that can't be written.
    fs::remove(docs / "note.txt");
    // The file is removed first, while the folder is still writable. That also takes away the
    // undecryptable contents, so the save gets past the previous refusal and fails at creating a
    // file.
    fs::permissions(docs, fs::perms::owner_read | fs::perms::owner_exec);
    // A superuser can write despite the mode, so the save may succeed; its message is then not
    // checked.
    const bool rootIgnoresModes = ::access(docs.c_str(), W_OK) == 0;
    app().document.openDocument.saveRequested = true;
    h.frames(1);
    // Write access comes back before the expectation, so the sandbox can be deleted whatever the
    // result.
    fs::permissions(docs, fs::perms::owner_all);
    if (!rootIgnoresModes) {
        // rfind with position 0 tests for a prefix; what follows it is left open and printed on
        // failure.
        EXPECT_EQ(app().status.message().rfind("Not saved: cannot create a temporary file for ", 0), 0u)
            << app().status.message();
    }
}

}  // namespace
