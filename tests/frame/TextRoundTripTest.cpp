/*
 * Follows texts from an encrypted file through the editor and back to disk, checking that no byte
 * is lost or altered. A test first calls showFiles to write and list its documents, then openRow
 * to load one, then edits by simulated keys and saves. Results are read from two sides: the
 * editor's buffer, and the file decrypted again independently of the application. Texts the editor
 * can't hold faithfully must open read-only, and a paste that is too large must change nothing.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "crypto/DocumentCipher.h"
#include "documents/OpenDocument.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

namespace fs = std::filesystem;
using Key = sf::Keyboard::Key;
const std::string masterKey = "Unicode-key-16by";
// Shared by encrypted() and savedText(), which have to agree on it.
const std::array<unsigned char, 16> zeroIv{};

std::string encrypted(const std::string& plaintext) {
    std::string hex;
    EXPECT_TRUE(DocumentCipher::encryptChecked(zeroIv.data(), plaintext, hex, masterKey));
    return hex + "\n";
}

// Lines of characters from every plane the editor must keep, to a little under the editor's size.
std::string megabyteText() {
    // Mixes ASCII with UTF-8 sequences of two, three and four bytes, 38 bytes in all. Whole lines
    // are appended, so the text never ends inside a character, and over 100 bytes stay free for
    // the character typed later.
    const std::string line = "Zeile \xF0\x9D\x84\x9E \xE6\xBC\xA2\xE5\xAD\x97 e\xCC\x81 \xF0\x9F\x98\x80 0123456789\n";
    std::string text;
    while (text.size() + line.size() < EditorBuffer::capacity - 100) text += line;
    return text;
}

// The unlocked vault showing the folder docs/ of the sandbox; documents open from its file list.
class TextRoundTripTest : public UnlockedVaultTest {
protected:
    TextRoundTripTest() : UnlockedVaultTest(masterKey) {}

    // Creates the folder only; each test lists its own files through showFiles.
    void SetUp() override {
        docs = h.sandbox.path() / "docs";
        fs::create_directories(docs);
    }

    // Writes the files, lists the folder and lays it out.
    void showFiles(const std::vector<std::pair<std::string, std::string>>& files) {
        // The parent row comes first, so the list ends up one entry longer than the files given.
        std::vector<DirectoryItem> items = {{"..", ItemKind::Folder, false}};
        for (const auto& [name, content] : files) {
            writeFile(docs / name, content);
            items.push_back({name, ItemKind::File, false});
        }
        h.directories.folders[docs.string()] = items;
        h.directories.folders[Paths::asFolder(docs.string())] = items;
        app().browser.pathText = docs.string();
        app().browser.pathChanged = true;
        h.advance(sf::seconds(1.f));
        h.frames(3);
        // Returns from this helper alone when it fails; the calling test continues.
        ASSERT_EQ(app().fileListPanel.entries.size(), items.size());
    }

    // Output of the opening is captured and dropped here, so tests judge the result by the
    // document and the status line.
    void openRow(const std::string& name) {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        h.advance(sf::seconds(0.5f));
        h.clickAt(h.rowPoint(name));
        h.frames(2);
    }

    // Control held around a key's press and release, as X reports it.
    void withControl(Key key) {
        const auto event = [](Key code, bool pressed) {
            sf::Event e = FrameHarness::keyEvent(code, pressed);
            // The flag gives the modifiers as they were before the event: it is false for the
            // press of Control itself and true for the other key's press and release and for the
            // release of Control.
            e.key.control = code != Key::LControl || !pressed;
            return e;
        };
        // Held keys and key events are two separate inputs, so the set is updated before the frame
        // that delivers the matching event.
        h.input.keys.insert(Key::LControl);
        h.frame({event(Key::LControl, true)});
        h.input.keys.insert(key);
        h.frame({event(key, true)});
        h.input.keys.erase(key);
        h.frame({event(key, false)});
        h.input.keys.erase(Key::LControl);
        h.frame({event(Key::LControl, false)});
    }

    // Gives the text the typing and puts the caret after the last character.
    void cursorToEnd() {
        // The click gives the field focus but leaves the caret wherever it landed; Control+End
        // then moves it to the end of the whole text, not just of the line.
        h.clickAt(h.editorTextPoint());
        ASSERT_TRUE(app().editorPanel.editor.focused());
        withControl(Key::End);
    }

    // Reads the file itself, so it tells what was stored even if the editor's copy differs.
    std::string savedText(const std::string& name) {
        std::string text;
        StreamCapture quiet(std::cerr);
        EXPECT_TRUE(decryptedText(zeroIv.data(), readFile(docs / name), text, masterKey));
        return text;
    }

    void save() {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        // Raises the request directly, without a key or button, which lets a test ask for a save
        // of a read-only document too.
        app().document.openDocument.saveRequested = true;
        h.frames(1);
    }

    // What the editor shows: its one copy of the text.
    std::string fieldText() { return app().document.editorBuffer.text(); }

    fs::path docs;
};

TEST_F(TextRoundTripTest, TextsKeepEveryByteThroughAnEditAtTheEnd) {
    struct Row {
        const char* name;
        std::string text;
    };
    // Each row holds something an editor might tidy up: CR LF, tabs and trailing spaces, joined
    // emoji, or letters with separate combining marks that must not be merged.
    const std::vector<Row> rows = {
        {"ascii.txt", "Plain ASCII\r\nwith a CR LF, a\ttab and trailing spaces   "},
        {"cjk.txt", "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA \xED\x95\x9C\xEA\xB8\x80\n\xF0\xA0\x80\x8B rare"},
        {"emoji.txt", "\xF0\x9F\x98\x80\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB \xF0\x9D\x84\x9E clef"},
        {"combining.txt", "e\xCC\x81 a\xCC\x8A n\xCC\x83\xCC\x84 \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7"},
        {"large.txt", megabyteText()},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const Row& row : rows) files.emplace_back(row.name, encrypted(row.text));
    showFiles(files);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openRow(row.name);
        ASSERT_EQ(app().document.docTitle, row.name);
        EXPECT_FALSE(app().document.openDocument.readOnly);
        EXPECT_EQ(app().status.message(), std::string("Opened ") + row.name);

        // Saved untouched, the document decrypts to the same bytes.
        save();
        // Compared inside EXPECT_TRUE so that a failure on the large text does not print about a
        // megabyte twice.
        EXPECT_TRUE(savedText(row.name) == row.text) << "saved untouched";

        cursorToEnd();
        h.type("!");
        EXPECT_TRUE(fieldText() == row.text + "!") << "the field holds every character";
        // This save also leaves no unsaved edit behind when the next row is opened.
        save();
        EXPECT_EQ(app().status.message(), std::string("Saved ") + row.name);
        EXPECT_TRUE(savedText(row.name) == row.text + "!") << "the saved text is the old one plus the typed character";
    }
}

TEST_F(TextRoundTripTest, TextsThatAreNotUtf8OpenReadOnlyAndShowNothingOfTheDocumentBefore) {
    // Much longer than the texts opened after it, so leftovers of it in the field would be
    // noticed.
    std::string diary;
    for (int line = 0; line < 40; ++line) diary += "Diary line " + std::to_string(line) + " about the garden\n";
    // The first text ends in a byte that starts a UTF-8 sequence but has nothing following it. The
    // second contains a zero byte and needs its length given, 6 + 1 + 5 = 12, or the string would
    // stop at \"before\".
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"latin1.txt", "caf\xE9"},
        {"zero.txt", std::string("before\0after", 12)},
    };
    std::vector<std::pair<std::string, std::string>> files = {{"diary.txt", encrypted(diary)}};
    for (const auto& [name, text] : texts) files.emplace_back(name, encrypted(text));
    showFiles(files);

    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        // Shown and edited first.
        openRow("diary.txt");
        cursorToEnd();
        // On the second pass this also shows that the field recovers after a read-only document.
        ASSERT_EQ(fieldText(), diary);

        // Taken before the document is opened, so a write at any later step is caught.
        const std::string file = readFile(docs / name);
        openRow(name);
        ASSERT_EQ(app().document.docTitle, name);
        EXPECT_TRUE(app().document.openDocument.readOnly);
        EXPECT_EQ(app().status.message(), name + ": " + notEditableReason);
        EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);

        // Clicked and typed into, the field changes nothing and shows nothing of the diary.
        h.clickAt(h.editorTextPoint());
        h.type("typed");
        const std::string shown = app().document.editorBuffer.text();
        // Without a zero byte find gives npos and the whole text is expected; for zero.txt it
        // gives 6, so just \"before\" is.
        EXPECT_EQ(shown, text.substr(0, text.find('\0')));
        EXPECT_EQ(shown.find("Diary"), std::string::npos);

        save();
        EXPECT_EQ(app().status.message(), "Not saved: " + name + " is read-only, " + notEditableReason);
        EXPECT_EQ(readFile(docs / name), file);
    }
}

TEST_F(TextRoundTripTest, APasteThatDoesNotFitIsRefusedAndSaid) {
    // Filled to 20 bytes below capacity, yet the messages offer 19: one byte of the capacity is
    // never available for text.
    const std::string text(EditorBuffer::capacity - 20, 'a');
    showFiles({{"full.txt", encrypted(text)}});
    openRow("full.txt");
    cursorToEnd();

    const struct {
        std::size_t bytes;
        const char* message;
    } refused[] = {
        {30, "Not pasted: the clipboard holds 30 bytes of text, the field has room for 19"},
        // More than any field takes: refused by the size the clipboard reports.
        {5000000, "Not pasted: the clipboard holds 5000000 bytes of text, the field has room for 19"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.bytes);
        h.clipboard.contents.assign(r.bytes, 'p');
        withControl(Key::V);
        // A refused paste is dropped whole; its first 19 bytes are not inserted.
        EXPECT_EQ(app().document.editorBuffer.text(), text);
        EXPECT_EQ(app().status.message(), r.message);
        EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
    }

    // What fits is pasted.
    const std::string fits(19, 'q');
    // Exactly the room reported, the largest paste that fits. A different letter shows that it
    // went in after the old text, so the refusals left the caret at the end.
    h.clipboard.contents = fits;
    withControl(Key::V);
    EXPECT_TRUE(app().document.editorBuffer.text() == text + fits);
}

}  // namespace
