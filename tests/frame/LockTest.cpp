/*
 * Runs the whole application frame by frame and checks what a lock clears from memory and what the
 * next unlock puts back. A test places or opens a document, locks with Ctrl+L, looks for
 * leftovers, then enters the password and compares the document, the editor and the status line
 * with what they were before. The fixture has to write a login record and derive the session's
 * seal key from it before anything is locked, because the lock seals the work with that key and
 * the unlock has to reach the same key through the password. Simulated keys, buttons and focus
 * stay as set until a test changes them, so a press lasts over as many frames as are run in
 * between.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "auth/LoginRecordStore.h"
#include "crypto/DocumentCipher.h"
#include "crypto/Seal.h"
#include "documents/FileMenu.h"
#include "documents/OpenDocument.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

namespace fs = std::filesystem;
using Key = sf::Keyboard::Key;
// The fixture's vault key, the login record's password and the key of the test documents are all
// this one text. If they differed, the unlock would fail or the documents would not decrypt.
const std::string masterKey = "Lock-test-key-16";

// Where a text's bytes occur in a block of memory.
bool holds(const void* memory, std::size_t size, const std::string& text) {
    // A null block counts as not holding the text, which covers ImGui vectors that have no
    // storage. The size check comes first so that the pointer arithmetic below runs on real memory
    // only.
    if (memory == nullptr || size < text.size()) return false;
    const auto* begin = static_cast<const char*>(memory);
    // The search covers every byte given and does not stop at a zero, so text left behind a
    // terminator is still found. An empty text is found at once in any block that is not empty, so
    // callers must leave empty texts out.
    return std::search(begin, begin + size, text.begin(), text.end()) != begin + size;
}

// Looks for text kept as 16-bit characters with the low byte first, by putting a zero byte after
// each character: "ab" is searched for as 61 00 62 00. This works for ASCII only.
bool holdsWide(const void* memory, std::size_t size, const std::string& ascii) {
    std::string wide;
    // The braces make a string of two characters, c and a zero. Parentheses would ask for c copies
    // of the zero character instead.
    for (char c : ascii) wide += std::string{c, '\0'};
    return holds(memory, size, wide);
}

// The unlocked vault of a real login record, so the unlock screen can open it again.
class LockTest : public UnlockedVaultTest {
protected:
    // The record key comes back through the last argument of writeRecord and is the only source of
    // the seal key here. The check is an EXPECT because GoogleTest's fatal assertions cannot be
    // used in a constructor.
    LockTest() : UnlockedVaultTest(masterKey) {
        SecretBytes recordKey;
        EXPECT_TRUE(LoginRecordStore::writeRecord(masterKey, h.random, systemDurableIo(), &recordKey));
        app().session.sealKey = Seal::deriveKey(recordKey);
    }

    void SetUp() override {
        h.advance(sf::seconds(1.f));
        h.frames(2);
    }

    // Fills the document's state directly, without reading a file, so the path need not exist. The
    // frame at the end lets the editor take up the text before a test acts on it. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void showDocument(const std::string& text, const std::string& path, const std::string& title, bool editorOpen) {
        ASSERT_TRUE(app().document.editorBuffer.assign(text));
        app().document.openDocument.path = path;
        app().document.docTitle = title;
        app().content.editorOpen = editorOpen;
        h.frames(1);
    }

    // Ctrl+L held for a few frames.
    void holdCtrlL(int frames = 3) {
        // All the frames in between belong to a single press. The last frame runs with both keys
        // up, so that the next call counts as a new press.
        h.input.keys.insert(Key::LControl);
        h.input.keys.insert(Key::L);
        h.frames(frames);
        h.input.keys.erase(Key::L);
        h.input.keys.erase(Key::LControl);
        h.frames(1);
    }

    // Puts the password straight into the unlock screen's field and submits it with Enter. It does
    // not check the outcome, so callers look at the stage themselves. Error output is captured
    // until the helper returns.
    void unlockWith(const std::string& password) {
        app().unlockScreen.typedPassword.assign(password);
        StreamCapture quiet(std::cerr);
        h.tapKey(Key::Enter);
    }

    // Has to run while the vault is locked, before unlockWith fills these fields again. Both keys
    // must be gone as well as the text, since the sealed work could be opened with a seal key left
    // in memory.
    void expectWiped() {
        EXPECT_EQ(app().session.stage, VaultStage::locked);
        EXPECT_TRUE(app().session.MasterKey.empty());
        EXPECT_TRUE(app().session.sealKey.empty());
        const EditorBuffer& buffer = app().document.editorBuffer;
        // Goes over the reserved storage and not just the current size: an emptied buffer has size
        // 0 but could still carry the old text in its spare bytes.
        EXPECT_TRUE(std::all_of(buffer.data(), buffer.data() + buffer.reserved(), [](char c) { return c == 0; }));
        EXPECT_TRUE(app().document.openDocument.path.empty());
        EXPECT_TRUE(app().document.docTitle.empty());
        EXPECT_FALSE(app().content.editorOpen);
    }

    // Ctrl+S pressed and let go.
    void pressCtrlS() {
        h.input.keys.insert(Key::LControl);
        h.input.keys.insert(Key::S);
        h.frames(2);
        h.input.keys.clear();
        h.frames(1);
    }

    // As a member it is constructed before the constructor's body writes the record, and it lasts
    // as long as the fixture, so the record and each unlock fall within its scope.
    LoginRecordStore::TestCostScope cheap;
};

// What the editor knew of the text comes back with it: a text it must not edit stays read-only, a
// table is still saved beside itself, and the place in the text is handed back to the editor.
TEST_F(LockTest, ReadOnlyKindAndPlaceComeBackAfterTheUnlock) {
    const fs::path folder = h.sandbox.path() / "tables";
    fs::create_directories(folder);
    // In the first text the byte E9 is followed by a comma, which is not valid UTF-8, and this is
    // the table that must open read-only. The second spells the same words in valid UTF-8 and
    // stays editable.
    const struct {
        const char* label;
        std::string content;  // of the .csv file
        bool readOnly;
        const char* status;   // after Ctrl+S once unlocked
        bool savedBeside;     // list.txt written
    } cases[] = {
        {"a Latin-1 table", "caf\xE9,cr\xE8me\n", true, "Not saved: list.csv is read-only, ", false},
        {"a UTF-8 table", "caf\xC3\xA9,cr\xC3\xA8me\n", false, "Saved list.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case begins with an empty folder, so a list.txt found at the end can only come from
        // that case's own save.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path table = folder / "list.csv";
        writeFile(table, c.content);
        std::string whyNot;
        {
            StreamCapture quiet(std::cerr), out(std::cout);
            ASSERT_TRUE(openDocumentOfKind(EntryKind::Table, app().document.openDocument, table.string(),
                                           app().session.MasterKey, app().session.DocumentIv,
                                           app().document.editorBuffer, whyNot))
                << whyNot;
        }
        ASSERT_EQ(app().document.openDocument.readOnly, c.readOnly);
        app().document.docTitle = "list.csv";
        app().content.editorOpen = true;
        h.frames(1);
        // Anchor 3 and caret 7, looked for again after the unlock. In the bytes of the UTF-8 file,
        // 3 lies before the two-byte é and 7 before the r, so neither falls inside a character.
        app().document.place = EditorView{3, 7, 1};
        // Copied before the lock wipes the buffer; it is what the saved list.txt has to decrypt
        // to.
        const std::string shown = app().document.editorBuffer.text();

        holdCtrlL();
        expectWiped();
        // The lock resets the flag, so a read-only document after the unlock shows that the flag
        // came back with the sealed work and was not simply left standing.
        EXPECT_FALSE(app().document.openDocument.readOnly);
        unlockWith(masterKey);
        ASSERT_EQ(app().session.stage, VaultStage::unlocked);
        EXPECT_EQ(app().document.openDocument.readOnly, c.readOnly);
        EXPECT_EQ(app().document.openDocument.kind, EntryKind::Table);
        // The editor took the place back in the unlock's frame.
        EXPECT_FALSE(app().document.placeToRestore);
        EXPECT_EQ(app().editorPanel.editor.model().anchor(), 3u);
        EXPECT_EQ(app().editorPanel.editor.model().caret(), 7u);
        EXPECT_EQ(app().document.place.caret, 7u);

        StreamCapture quiet(std::cerr), out(std::cout);
        pressCtrlS();
        // rfind with position 0 can match only at the start, so this is a prefix test. It leaves
        // the end of the read-only message open.
        EXPECT_EQ(app().status.message().rfind(c.status, 0), 0u) << app().status.message();
        EXPECT_EQ(readFile(table), c.content) << "the table itself is never written";
        EXPECT_EQ(fs::exists(folder / "list.txt"), c.savedBeside);
        if (c.savedBeside) {
            std::string plain;
            ASSERT_TRUE(decryptedText(app().session.DocumentIv, readFile(folder / "list.txt"), plain,
                                      app().session.MasterKey));
            EXPECT_EQ(plain, shown);
        }
        app().document.close();
        app().content.editorOpen = false;
    }
}

// A locked vault keeps the open document's folder and what tells its file apart, never its name:
// a name given another file or a link while the vault was locked is not saved over after the
// unlock, and the edits stay unsaved. A link opened on purpose still leads the save to its file.
TEST_F(LockTest, WhatTheNameHoldsAfterTheUnlockMustBeTheFileThatWasOpened) {
    const fs::path shared = h.sandbox.path() / "shared";
    const fs::path diary = h.sandbox.path() / "private" / "diary.txt";
    const struct {
        const char* label;
        const char* opened;
        bool plantLink;  // notes.txt moved away and a link to the diary put in its place
        const char* status;
        // Null means that the save must be refused, and the document is then expected to stay
        // unsaved. For link.txt the file named here is notes.txt, because the save follows the
        // link while the status line still names what was opened.
        const char* written;  // in shared/, when saved
    } cases[] = {
        {"a link planted while locked", "notes.txt", true, "Not saved: notes.txt was replaced by a link since it was opened",
         nullptr},
        {"nothing changed", "notes.txt", false, "Saved notes.txt", "notes.txt"},
        {"a link opened on purpose", "link.txt", false, "Saved link.txt", "notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // remove_all deletes a link itself and not what it points to, so the diary's folder has to
        // be removed on its own.
        fs::remove_all(shared);
        fs::remove_all(diary.parent_path());
        fs::create_directories(shared);
        fs::create_directories(diary.parent_path());
        // Both of the same password: the check that a replaced file decrypts lets the diary through.
        std::string diaryCipher, notesCipher;
        ASSERT_TRUE(DocumentCipher::encryptChecked(app().session.DocumentIv, "pay Bob 5", diaryCipher, masterKey));
        writeFile(diary, diaryCipher + "\n");
        ASSERT_TRUE(DocumentCipher::encryptChecked(app().session.DocumentIv, "meeting at noon", notesCipher, masterKey));
        writeFile(shared / "notes.txt", notesCipher + "\n");
        // The link is there in every case but is opened only in the last one.
        fs::create_symlink(shared / "notes.txt", shared / "link.txt");
        const std::string diaryBefore = readFile(diary);
        std::string whyNot;
        {
            StreamCapture quiet(std::cerr), out(std::cout);
            ASSERT_TRUE(openDocumentOfKind(EntryKind::Text, app().document.openDocument, (shared / c.opened).string(),
                                           app().session.MasterKey, app().session.DocumentIv,
                                           app().document.editorBuffer, whyNot))
                << whyNot;
        }
        app().document.docTitle = c.opened;
        // The order is what makes the document unsaved: track comes while the buffer still holds
        // the file's text, and adoptAsEdit after the new text was assigned. The assertion below
        // confirms it before the lock.
        app().document.track();
        app().content.editorOpen = true;
        ASSERT_TRUE(app().document.editorBuffer.assign("meeting moved to one"));
        app().document.adoptAsEdit();
        h.frames(1);
        ASSERT_TRUE(app().document.unsaved());

        holdCtrlL();
        expectWiped();
        const DurableFile::HeldFile& kept = app().session.sealedFile;
        EXPECT_TRUE(kept.held());
        EXPECT_TRUE(kept.name.empty() && kept.folderPath.empty() && kept.openedAs.empty()) << "no path while locked";
        if (c.plantLink) {
            // The opened file lives on as notes.old while its old name now leads to the diary. A
            // save that went by the name alone would write the meeting notes into the diary.
            fs::rename(shared / "notes.txt", shared / "notes.old");
            fs::create_symlink(diary, shared / "notes.txt");
        }
        unlockWith(masterKey);
        ASSERT_EQ(app().session.stage, VaultStage::unlocked);
        ASSERT_EQ(app().document.editorBuffer.text(), "meeting moved to one");

        StreamCapture quiet(std::cerr), out(std::cout);
        pressCtrlS();
        EXPECT_EQ(app().status.message(), c.status);
        // Compares the encrypted bytes as they lie on disk, so no decryption is needed to notice a
        // write.
        EXPECT_EQ(readFile(diary), diaryBefore) << "the diary is never written";
        EXPECT_EQ(app().document.unsaved(), c.written == nullptr);
        if (c.written != nullptr) {
            std::string plain;
            ASSERT_TRUE(decryptedText(app().session.DocumentIv, readFile(shared / c.written), plain,
                                      app().session.MasterKey));
            EXPECT_EQ(plain, "meeting moved to one");
        }
        app().document.close();
        app().content.editorOpen = false;
    }
}

TEST_F(LockTest, ALockSealsTheWorkAndTheNextUnlockPutsItBackAsItWas) {
    // 999,998 bytes with a line break at every 61st, starting at index 0, which gives lines of 60
    // characters and not one enormous line.
    std::string large(1000 * 1000 - 2, 'x');
    for (std::size_t i = 0; i < large.size(); i += 61) large[i] = '\n';
    const struct {
        const char* label;
        std::string text;
        std::string path;
        std::string title;
        bool editorOpen;
    } cases[] = {
        {"edited document", "Dear diary, \xF0\x9F\x94\x92 unsaved words", "/docs/diary.txt", "diary.txt", true},
        {"empty document", "", "/docs/empty.txt", "empty.txt", true},
        {"largest document", large, "/docs/large.txt", "large.txt", true},
        {"editor closed", "left in the buffer", "/docs/old.txt", "old.txt", false},
        {"nothing open", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        showDocument(c.text, c.path, c.title, c.editorOpen);
        holdCtrlL();
        expectWiped();
        // A seal is made even when nothing is open, so the unlock takes the same path in every
        // case.
        EXPECT_FALSE(app().session.sealedWork.empty());
        // Without this condition the case with no title would fail, because holds finds an empty
        // text in any sealed bytes.
        if (!c.title.empty()) {
            EXPECT_FALSE(holds(app().session.sealedWork.data(), app().session.sealedWork.size(), c.title));
        }

        unlockWith(masterKey);
        ASSERT_EQ(app().session.stage, VaultStage::unlocked);
        EXPECT_EQ(app().document.editorBuffer.text(), c.text);
        EXPECT_EQ(app().document.openDocument.path, c.path);
        EXPECT_EQ(app().document.docTitle, c.title);
        EXPECT_EQ(app().content.editorOpen, c.editorOpen);
        // The seal is used once and then dropped. The empty status below shows that the reopening
        // reported no trouble.
        EXPECT_TRUE(app().session.sealedWork.empty());
        EXPECT_EQ(app().status.message(), "");
    }
}

TEST_F(LockTest, ASealOfAnotherKeyNeverOpensAndLeavesTheEditorClosed) {
    showDocument("their words", "/docs/theirs.txt", "theirs.txt", true);
    holdCtrlL();
    // The seal as another vault's key made it.
    Seal::Work work;
    work.text.assign("someone else's text");
    // The foreign work claims an open editor, so the closed editor expected below shows that
    // nothing was taken from it.
    work.editorOpen = true;
    std::string error;
    // Replaces the seal the lock has just made. The login record is untouched, so the password is
    // still right and the unlock itself succeeds; only opening the seal can fail.
    ASSERT_TRUE(Seal::close(Seal::deriveKey("another-record-key-of-32-bytes!!"), work, h.random,
                            app().session.sealedWork, error));

    unlockWith(masterKey);
    ASSERT_EQ(app().session.stage, VaultStage::unlocked);
    EXPECT_FALSE(app().content.editorOpen);
    EXPECT_EQ(app().document.editorBuffer.text(), "");
    EXPECT_TRUE(app().document.docTitle.empty());
    EXPECT_NE(app().status.message().find("could not be reopened"), std::string::npos) << app().status.message();
    EXPECT_TRUE(app().session.sealedWork.empty());
}

TEST_F(LockTest, TheIconAndCtrlLLockOncePerPress) {
    // Held over many frames, Ctrl+L locks once; unlocked while still held, it does not lock again.
    h.input.keys.insert(Key::LControl);
    h.input.keys.insert(Key::L);
    h.frames(3);
    EXPECT_EQ(app().session.stage, VaultStage::locked);
    unlockWith(masterKey);
    // Put in again so that both keys are surely down during the next five frames, whatever tapping
    // Enter left in the set. The vault staying open shows that the lock needs a release before it
    // reacts again.
    h.input.keys.insert(Key::LControl);
    h.input.keys.insert(Key::L);
    h.frames(5);
    EXPECT_EQ(app().session.stage, VaultStage::unlocked);
    h.input.keys.clear();
    h.frames(1);
    holdCtrlL();
    EXPECT_EQ(app().session.stage, VaultStage::locked);
    unlockWith(masterKey);
    ASSERT_EQ(app().session.stage, VaultStage::unlocked);

    // The padlock sits right after the report icon, says "Lock", and locks once per press.
    const sf::Sprite& padlock = app().fileMenu.icons[FileMenu::lockIcon];
    EXPECT_EQ(padlock.getPosition(), sf::Vector2f(235.f, 6.f));
    EXPECT_STREQ(FileMenu::iconLabels[FileMenu::lockIcon], "Lock");
    h.moveTo(FrameHarness::centreOf(padlock));
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(4);
    EXPECT_EQ(app().session.stage, VaultStage::locked);
    unlockWith(masterKey);
    h.frames(4);  // the button still down over the icon
    EXPECT_EQ(app().session.stage, VaultStage::unlocked);
    h.input.buttons.clear();
    // One frame with the button up ends the old press. The next frame with it down is a new one
    // and locks at once.
    h.frames(1);
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(1);
    EXPECT_EQ(app().session.stage, VaultStage::locked);
    h.input.buttons.clear();

    // Nothing locks where the vault is not open and focused.
    unlockWith(masterKey);
    h.input.focused = false;
    holdCtrlL();
    EXPECT_EQ(app().session.stage, VaultStage::unlocked);
}

// After the unlock the caret, the selection and the scroll are where they were, and typing goes
// into the text without a click.
TEST_F(LockTest, TheEditorComesBackWhereItWasAndTakesTyping) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
    showDocument(text, (h.sandbox.path() / "long.txt").string(), "long.txt", true);
    TextEditor& editor = app().editorPanel.editor;
    editor.layout().setTop({120, 0});
    const std::size_t line130 = app().document.editorBuffer.lineBegin(130);
    // Selects the word "line", bytes 1060 to 1064. The top was set ten lines above, so the scroll
    // and the selection are two separate places to restore.
    editor.model().select(line130, line130 + 4);
    h.frames(1);

    holdCtrlL();
    expectWiped();
    unlockWith(masterKey);
    ASSERT_EQ(app().session.stage, VaultStage::unlocked);
    h.frames(1);
    EXPECT_EQ(editor.layout().top(), (TextLayout::Place{120, 0}));
    EXPECT_EQ(editor.model().anchor(), line130);
    EXPECT_EQ(editor.model().caret(), line130 + 4);
    EXPECT_TRUE(editor.focused());
    EXPECT_EQ(app().document.editorBuffer.size(), text.size());
    h.type("X");
    EXPECT_EQ(app().document.editorBuffer.text().substr(line130, 6), "X 130\n");
}

// The Enter that unlocks, held until the vault is open, repeats into nothing.
TEST_F(LockTest, RepeatsOfTheUnlockingEnterTypeNothingIntoTheText) {
    showDocument("kept", (h.sandbox.path() / "kept.txt").string(), "kept.txt", true);
    holdCtrlL();
    // unlockWith is not used here because it taps Enter, and this test needs the key to stay down
    // past the unlock.
    app().unlockScreen.typedPassword.assign(masterKey);
    StreamCapture quiet(std::cerr);
    h.input.keys.insert(Key::Enter);
    h.frame({FrameHarness::keyEvent(Key::Enter)});
    // Allows up to 20 frames for the unlock. The loop ends early once the vault is open, and the
    // assertion below reports a vault that never opened.
    for (int i = 0; i < 20 && app().session.stage != VaultStage::unlocked; ++i) h.frames(1);
    ASSERT_EQ(app().session.stage, VaultStage::unlocked);
    ASSERT_TRUE(app().editorPanel.editor.focused());
    // Two presses with no release between them are what a held key's repeat looks like. The editor
    // already has the focus, so it would take them as line breaks if they were let through.
    h.frame({FrameHarness::keyEvent(Key::Enter), FrameHarness::keyEvent(Key::Enter)});
    EXPECT_EQ(app().document.editorBuffer.text(), "kept");
    h.input.keys.erase(Key::Enter);
    h.frame({FrameHarness::keyEvent(Key::Enter, false)});
    h.tapKey(Key::Enter);
    EXPECT_EQ(app().document.editorBuffer.text(), "\nkept") << "a new press is the text's";
}

TEST_F(LockTest, AfterALockImGuiHoldsNoTextOfTheEditor) {
    const std::string opened = "opened-words-4417";
    const std::string typed = "typed-words-9923";
    showDocument(opened + "\n", "/docs/note.txt", "note.txt", true);
    h.clickAt(h.editorTextPoint());
    ASSERT_TRUE(app().editorPanel.editor.focused());
    h.type(typed);
    h.tapKey(Key::Backspace);  // an undo record of its own
    // The Backspace took the last character, so the text is searched for without it.
    ASSERT_NE(app().document.editorBuffer.text().find(typed.substr(0, typed.size() - 1)), std::string::npos);
    // Characters queued for a frame that never comes.
    ImGui::GetIO().AddInputCharacter('Q');

    holdCtrlL();
    expectWiped();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    EXPECT_EQ(g.ActiveId, 0u);
    // ImGui keeps its own copies of a text field's content here: a wide one being edited, a UTF-8
    // one and the initial text. Clearing the application's buffer does not reach them.
    const ImGuiInputTextState& field = g.InputTextState;
    for (const std::string& text : {opened, typed.substr(0, 10)}) {
        SCOPED_TRACE(text);
        // Searches up to the capacity, not the size, since a shortened vector keeps its old bytes
        // behind its end. If the storage was released, Data is null and holds answers false.
        EXPECT_FALSE(holdsWide(field.TextW.Data, sizeof(ImWchar) * field.TextW.Capacity, text));
        EXPECT_FALSE(holds(field.TextA.Data, field.TextA.Capacity, text));
        EXPECT_FALSE(holds(field.InitialTextA.Data, field.InitialTextA.Capacity, text));
        // The undo storage may keep only pieces of the text, so four characters, "open" or "type",
        // are enough to fail. The whole structure is searched, including the parts that no undo
        // record uses.
        EXPECT_FALSE(holdsWide(&field.Stb.undostate, sizeof field.Stb.undostate, text.substr(0, 4)));
    }
    EXPECT_EQ(field.Stb.undostate.undo_point, 0);
    EXPECT_EQ(g.IO.InputQueueCharacters.Size, 0);
    EXPECT_FALSE(app().editorPanel.editor.model().canUndo()) << "the editing history goes with the lock";

    // Unlocked again, the field shows the sealed text and edits it as before.
    unlockWith(masterKey);
    h.frames(1);
    h.clickAt(h.editorTextPoint());
    h.type("!");
    EXPECT_NE(app().document.editorBuffer.text().find(opened), std::string::npos);
    EXPECT_NE(app().document.editorBuffer.text().find("!"), std::string::npos);
}

}  // namespace
