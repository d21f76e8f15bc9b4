/*
 * Drives a whole app through simulated clicks, keys and frames to check what becomes of edited
 * text when something would drop it. The tests work on fresh Vaults, whose helpers open rows,
 * type, press chords and answer the question, and then compare three things: the text in the
 * editor, the decrypted document on disk and the number of draft files. Input takes effect as
 * frames run, so a check comes after the frames that carry out the step before it. Where a test
 * ends the app, only the app object inside the harness is replaced, so the login record, documents
 * and drafts in the sandbox carry over to the next unlock.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "auth/LoginRecordStore.h"
#include "crypto/DocumentCipher.h"
#include "crypto/Seal.h"
#include "documents/DraftStore.h"
#include "documents/FileMenu.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Key = sf::Keyboard::Key;
const std::string masterKey = "Unsaved-key-16by";
const sf::Time frameStep = sf::seconds(1.f / 144.f);

// A vault with a real login record, unlocked, showing docs/ with two documents, a table and a
// folder.
struct Vault {
    // Order matters here: the record is written first because the seal key is derived from the
    // record key it hands back, and the session needs its keys before the documents are encrypted
    // and the first frames run.
    Vault() {
        // Lives to the end of the constructor, so the record is written within this scope.
        LoginRecordStore::TestCostScope cheap;
        SecretBytes recordKey;
        EXPECT_TRUE(LoginRecordStore::writeRecord(masterKey, h.random, systemDurableIo(), &recordKey));
        h.app->session.stage = VaultStage::unlocked;
        h.app->session.MasterKey = masterKey;
        h.app->session.sealKey = Seal::deriveKey(recordKey);
        folder = h.sandbox.path() / "docs";
        // Creates docs/ on the way to docs/sub, so the files written next have a folder to go
        // into.
        fs::create_directories(folder / "sub");
        writeDocument("a.txt", "alpha");
        writeDocument("b.txt", "beta");
        writeFile(folder / "list.csv", "name,note\nx,y\n");
        // One string serves both as the browser's path and as the key of the listing, so the two
        // must be spelled the same. The listing is filled by hand, apart from the files on disk: a
        // test that wants a row adds it here, as the one with "tool" does.
        const std::string shown = Paths::asFolder(folder.string());
        app().browser.pathText = shown;
        h.directories.folders[shown] = {{"a.txt", ItemKind::File},
                                        {"b.txt", ItemKind::File},
                                        {"list.csv", ItemKind::File},
                                        {"sub", ItemKind::Folder}};
        // An empty listing under the key of the subfolder, for the trigger that opens it.
        h.directories.folders[Paths::asFolder((folder / "sub").string())] = {};
        // Set only after the listings are in place, then followed by frames, so the rows are
        // already shown when a test asks for the point of one.
        app().browser.pathChanged = true;
        h.advance(sf::seconds(1.f));
        h.frames(2);
    }

    // Looked up anew on each call because some tests replace h.app; a reference kept across that
    // reset would dangle.
    AppHarness& app() { return *h.app; }

    // Encrypts with the session's IV and the master key and ends the hex with a newline, which
    // onDisk cuts off again before decrypting. Calling it for an existing name replaces that
    // document.
    void writeDocument(const std::string& name, const std::string& text) {
        std::string hex;
        EXPECT_TRUE(DocumentCipher::encryptChecked(app().session.DocumentIv, text, hex, masterKey));
        writeFile(folder / name, hex + "\n");
    }
    // The document's text as openssl would give it; "<unreadable>" when it does not decrypt.
    std::string onDisk(const std::string& name) {
        std::string plain;
        const std::string hex = readFile(folder / name);
        // If the file has no newline, find gives npos and substr keeps the whole content.
        return decryptedText(app().session.DocumentIv, hex.substr(0, hex.find('\n')), plain, masterKey)
                   ? plain
                   : "<unreadable>";
    }

    // Moves the clock on by a second first, so this press is well apart from the one before. What
    // the app prints to std::cout during the click is captured; each test checks the outcome
    // itself.
    void openRow(const std::string& name) {
        h.advance(sf::seconds(1.f));
        StreamCapture quiet(std::cout);
        h.clickAt(h.rowPoint(name));
    }
    // Clicks into the text for focus and goes to the end of the line, so the words are appended:
    // "alpha" and " edited" give "alpha edited". A failed ASSERT leaves only this helper, and the
    // test that called it goes on.
    void typeInEditor(const std::string& text) {
        h.clickAt(h.editorTextPoint());
        ASSERT_TRUE(app().editorPanel.editor.focused());
        h.tapKey(Key::End);
        h.type(text);
    }
    // Holds both keys down for two frames, then lets go and runs one more, so the app sees the
    // release and the next chord counts as a new press.
    void pressChord(Key key) {
        h.input.keys.insert(Key::LControl);
        h.input.keys.insert(key);
        h.frames(2);
        h.input.keys.erase(key);
        h.input.keys.erase(Key::LControl);
        h.frames(1);
    }
    // The title as the next frame shows it.
    std::string title() {
        h.frames(1);
        return app().editorPanel.shownTitle;
    }
    std::string text() { return app().document.editorBuffer.text(); }
    // True only when the pending question and the open dialog agree. A false result does not tell
    // which of the two is off, so tests that care read unsaved.asking() directly.
    bool asking() { return app().unsaved.asking() && app().unsavedDialog.isOpen(); }
    void clickButton(int index) {
        h.clickAt(FrameHarness::centreOf(app().unsavedDialog.buttons[static_cast<std::size_t>(index)]));
    }
    // Counts by extension, adding 1 for each match. With the error code passed in, a drafts folder
    // that does not exist gives an empty walk and a count of 0 instead of an exception.
    std::size_t draftCount() {
        std::size_t count = 0;
        const fs::path drafts = h.sandbox.path() / DraftStore::defaultFolder;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(drafts, ec)) count += entry.path().extension() == ".draft";
        return count;
    }

    FrameHarness h;
    fs::path folder;
};

// The values double as indexes into the dialog's buttons, save 0, discard 1, cancel 2, and are
// passed straight to clickButton. Reordering them would click the wrong button.
enum Answer { save, discard, cancel };

// The open is carried out where the App applies what the panels asked, still in the frame the
// row was pressed in: the document opens, or the question is up, before the button comes back.
TEST(UnsavedChangesTest, ADocumentRowOpensOrAsksInTheFrameOfThePress) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "unsaved edits" : "no edits");
        Vault v;
        v.openRow("a.txt");
        if (edited) v.typeInEditor(" edited");
        v.h.advance(sf::seconds(1.f));
        v.h.moveTo(v.h.rowPoint("b.txt"));
        // Pressed by hand instead of through clickAt, so the checks after this single frame run
        // while the button is still down.
        v.h.input.buttons.insert(sf::Mouse::Left);
        {
            StreamCapture quiet(std::cout);
            v.h.frames(1);
        }
        EXPECT_FALSE(v.app().requests.openDocument) << "applied, not left for the next frame";
        if (edited) {
            EXPECT_TRUE(v.asking());
            EXPECT_EQ(v.app().document.docTitle, "a.txt");
            EXPECT_EQ(v.text(), "alpha edited");
        } else {
            EXPECT_FALSE(v.app().unsaved.asking());
            EXPECT_EQ(v.app().document.docTitle, "b.txt");
            EXPECT_EQ(v.text(), "beta");
            EXPECT_TRUE(v.app().content.editorOpen);
            EXPECT_EQ(v.app().status.message(), "Opened b.txt");
        }
        v.h.input.buttons.erase(sf::Mouse::Left);
        v.h.frames(2);
        EXPECT_EQ(v.app().document.docTitle, edited ? "a.txt" : "b.txt") << "one open per press";
        EXPECT_EQ(v.asking(), edited);
    }
}

// The mark follows a comparison with the saved text, not the mere fact that a key was pressed:
// "alpha!" shows the bullet, and one Backspace back to "alpha" takes it away. Saving makes the
// current text the one compared with.
TEST(UnsavedChangesTest, TheTitleIsMarkedWhileTheTextDiffersFromTheSavedOne) {
    Vault v;
    v.openRow("a.txt");
    ASSERT_EQ(v.text(), "alpha");
    EXPECT_EQ(v.title(), "a.txt");

    v.typeInEditor("!");
    EXPECT_EQ(v.title(), "\u2022 a.txt");
    v.h.tapKey(Key::Backspace);
    EXPECT_EQ(v.title(), "a.txt") << "typed back to the saved text";

    // No new click is needed: the editor still has the focus and its caret at the end, so the text
    // becomes "alpha?".
    v.h.type("?");
    StreamCapture quiet(std::cout);
    v.pressChord(Key::S);
    EXPECT_EQ(v.onDisk("a.txt"), "alpha?");
    EXPECT_EQ(v.title(), "a.txt");
}

// Each way of dropping the editor's text, with each answer.
TEST(UnsavedChangesTest, EveryTriggerAsksAndEachAnswerDoesWhatItSays) {
    // One way of losing the text: act starts it while there are edits, and expectDone checks the
    // result. expectDone runs after save and discard but not after cancel, where the action must
    // not have happened.
    struct Trigger {
        const char* name;
        std::function<void(Vault&)> act;
        // What the action leaves once it went on.
        std::function<void(Vault&)> expectDone;
    };
    // Six triggers with three answers each make 18 rounds, and every round gets a fresh Vault
    // because some of them close the window.
    const Trigger triggers[] = {
        {"close request",
         [](Vault& v) {
             sf::Event closed{};
             closed.type = sf::Event::Closed;
             v.h.frame({closed});
         },
         [](Vault& v) { EXPECT_FALSE(v.app().window.isOpen()); }},
        {"another document", [](Vault& v) { v.openRow("b.txt"); },
         [](Vault& v) {
             EXPECT_EQ(v.text(), "beta");
             EXPECT_EQ(v.app().document.docTitle, "b.txt");
         }},
        {"the same document", [](Vault& v) { v.openRow("a.txt"); },
         [](Vault& v) {
             // Compared with the file, not a fixed text, because the answer decides what is
             // reloaded: "alpha edited" after save, "alpha" after discard.
             EXPECT_EQ(v.text(), v.onDisk("a.txt"));
             EXPECT_FALSE(v.app().document.unsaved());
         }},
        {"a table", [](Vault& v) { v.openRow("list.csv"); },
         [](Vault& v) { EXPECT_EQ(v.app().document.docTitle, "list.csv"); }},
        {"a folder", [](Vault& v) { v.openRow("sub"); },
         [](Vault& v) {
             // Either system's separator after it.
             EXPECT_TRUE(endsWith(v.app().browser.pathText, "sub/") || endsWith(v.app().browser.pathText, "sub\\"))
                 << v.app().browser.pathText;
             EXPECT_FALSE(v.app().content.editorOpen);
             EXPECT_EQ(v.text(), "");
         }},
        {"the editor's close button",
         [](Vault& v) { v.h.clickAt(FrameHarness::centreOf(v.app().editorPanel.exitButton)); },
         [](Vault& v) {
             EXPECT_FALSE(v.app().content.editorOpen);
             EXPECT_FALSE(v.app().document.isOpen());
             EXPECT_EQ(v.text(), "");
         }},
    };
    for (const Trigger& trigger : triggers) {
        for (const Answer answer : {save, discard, cancel}) {
            SCOPED_TRACE(std::string(trigger.name) + " / " + (answer == save ? "save" : answer == discard ? "discard" : "cancel"));
            Vault v;
            v.openRow("a.txt");
            v.typeInEditor(" edited");
            trigger.act(v);
            // The later steps need the dialog's buttons, so a missing question ends the whole test
            // here instead of failing in a confusing way further on.
            ASSERT_TRUE(v.asking());
            EXPECT_EQ(v.app().unsavedDialog.question.getString().toAnsiString(), "\"a.txt\" has unsaved changes");
            EXPECT_TRUE(v.app().window.isOpen());
            EXPECT_EQ(v.text(), "alpha edited") << "nothing happens before the answer";
            // The dialog is drawn over the vault.
            EXPECT_GT(v.app().unsavedDialog.background.getGlobalBounds().width, 0.f);

            StreamCapture quiet(std::cout);
            // The three answers also cover both ways of giving one: the keyboard for save and
            // cancel, the mouse for discard.
            switch (answer) {
                case save: v.h.tapKey(Key::Enter); break;  // Enter is Save
                case discard: v.clickButton(1); break;
                case cancel: v.h.tapKey(Key::Escape); break;  // Escape is Cancel
            }
            v.h.frames(1);
            EXPECT_FALSE(v.app().unsaved.asking());
            if (answer == cancel) {
                EXPECT_EQ(v.text(), "alpha edited");
                EXPECT_TRUE(v.app().document.unsaved());
                EXPECT_TRUE(v.app().window.isOpen());
                EXPECT_EQ(v.onDisk("a.txt"), "alpha");
                // After a cancel the edits are still live and may have a draft, so neither the
                // trigger's result nor the draft count is checked.
                continue;
            }
            EXPECT_EQ(v.onDisk("a.txt"), answer == save ? "alpha edited" : "alpha");
            trigger.expectDone(v);
            // Both answers settle the fate of the edits. A draft left behind would bring them back
            // at the next unlock.
            EXPECT_EQ(v.draftCount(), 0u);
        }
    }
}

// The counterpart of the trigger test: with clean text, both the switch to b.txt and the close
// request go through at once.
TEST(UnsavedChangesTest, WithoutEditsNothingAsks) {
    Vault v;
    v.openRow("a.txt");
    v.openRow("b.txt");
    EXPECT_FALSE(v.app().unsaved.asking());
    EXPECT_EQ(v.text(), "beta");
    sf::Event closed{};
    closed.type = sf::Event::Closed;
    v.h.frame({closed});
    EXPECT_FALSE(v.app().window.isOpen());
}

TEST(UnsavedChangesTest, ARefusedSaveKeepsTheQuestionAndSaysWhy) {
    Vault v;
    v.openRow("a.txt");
    v.typeInEditor(" edited");
    // Someone replaced the file with one the vault can't read: a save must not overwrite it.
    std::string foreign;
    // Same IV but another key, so the session's master key does not fit what now lies under the
    // document's name.
    ASSERT_TRUE(DocumentCipher::encryptChecked(v.app().session.DocumentIv, "theirs", foreign, "another-key-16by"));
    writeFile(v.folder / "a.txt", foreign + "\n");
    v.openRow("b.txt");
    ASSERT_TRUE(v.asking());

    StreamCapture quiet(std::cerr);
    v.clickButton(save);
    // Extra frames show that the question holds and does not just linger for the frame of the
    // click.
    v.h.frames(2);
    EXPECT_TRUE(v.asking()) << "the question stays after a refused save";
    EXPECT_NE(v.app().status.message().find("Not saved"), std::string::npos) << v.app().status.message();
    // Compares the raw file, since onDisk decrypts with the master key and could not show that the
    // foreign content is untouched.
    EXPECT_EQ(readFile(v.folder / "a.txt"), foreign + "\n");
    EXPECT_EQ(v.text(), "alpha edited");

    // The press that answers does not reach the row under the pointer after the dialog closes.
    v.clickButton(cancel);
    v.h.frames(2);
    EXPECT_FALSE(v.app().unsaved.asking());
    EXPECT_EQ(v.text(), "alpha edited");
}

TEST(UnsavedChangesTest, EditsBecomeAnEncryptedDraftThatComesBackAfterTheVaultEnds) {
    Vault v;
    v.openRow("a.txt");
    v.typeInEditor(" never saved words");
    // Within two seconds of the last edit.
    for (int i = 0; i < 2 * 144; ++i) v.h.frames(1);
    ASSERT_TRUE(v.app().drafts.store.settle());
    ASSERT_EQ(v.draftCount(), 1u);
    for (const auto& entry : fs::directory_iterator(v.h.sandbox.path() / DraftStore::defaultFolder)) {
        const std::string content = readFile(entry.path());
        // Neither the typed words nor the document's name may be readable from the draft: the
        // content is searched for the first, the file name for the second.
        EXPECT_EQ(content.find("never saved"), std::string::npos);
        EXPECT_EQ(entry.path().filename().string().find("a.txt"), std::string::npos);
    }
    EXPECT_EQ(v.onDisk("a.txt"), "alpha") << "nothing is written to the document itself";

    // The vault ends as a kill would leave it, and a new one unlocks.
    v.h.app.reset();
    v.h.app = std::make_unique<AppHarness>(v.h.services);
    v.app().session.stage = VaultStage::locked;
    v.h.frames(2);
    // The password is put straight into the unlock screen, and Enter then submits it against the
    // record the constructor wrote.
    v.app().unlockScreen.typedPassword.assign(masterKey);
    {
        LoginRecordStore::TestCostScope cheap;
        StreamCapture quiet(std::cerr);
        StreamCapture out(std::cout);
        v.h.tapKey(Key::Enter);
    }
    ASSERT_EQ(v.app().session.stage, VaultStage::unlocked);
    // The edits are back without any row being clicked: the unlock itself reopens the document
    // with the draft's text.
    EXPECT_EQ(v.text(), "alpha never saved words");
    EXPECT_TRUE(v.app().document.unsaved());
    EXPECT_TRUE(v.app().content.editorOpen);
    EXPECT_EQ(v.app().status.message(), "Restored unsaved edits of a.txt");

    StreamCapture quiet(std::cout);
    // Saving from the restored state shows that the new app also knows which file the text belongs
    // to.
    v.pressChord(Key::S);
    EXPECT_EQ(v.onDisk("a.txt"), "alpha never saved words");
    ASSERT_TRUE(v.app().drafts.store.settle());
    EXPECT_EQ(v.draftCount(), 0u) << "a save removes the draft";
}

// A copy of the draft taken before a save and put back after it (a backup restored, a sync
// client) is older than the save: the next unlock does not restore it and says so once, so no
// Ctrl+S can roll the document back.
TEST(UnsavedChangesTest, ADraftPutBackAfterItsDocumentWasSavedIsNotRestored) {
    Vault v;
    // Replaces the "alpha" document before it is opened, so the text starts as "pay Bob".
    v.writeDocument("a.txt", "pay Bob");
    v.openRow("a.txt");
    v.typeInEditor(" 100");
    for (int i = 0; i < 2 * 144; ++i) v.h.frames(1);
    ASSERT_TRUE(v.app().drafts.store.settle());
    ASSERT_EQ(v.draftCount(), 1u);
    const std::string documentPath = (v.folder / "a.txt").string();
    // The draft's file name is computed from the document's full path, which lets the test find
    // this draft and later put the old bytes back in the same place.
    const fs::path draft = v.h.sandbox.path() / DraftStore::defaultFolder / DraftStore::fileNameOf(documentPath);
    const std::string older = readFile(draft);
    // Three backspaces take off "100" but leave the space, so typing "5" gives "pay Bob 5".
    for (int i = 0; i < 3; ++i) v.h.tapKey(Key::BackSpace);
    v.h.type("5");
    ASSERT_EQ(v.text(), "pay Bob 5");
    {
        StreamCapture quiet(std::cout);
        v.pressChord(Key::S);
    }
    ASSERT_EQ(v.onDisk("a.txt"), "pay Bob 5");
    ASSERT_TRUE(v.app().drafts.store.settle());
    // The save has already removed the draft, so the file written next is the only one the unlock
    // can find.
    ASSERT_EQ(v.draftCount(), 0u);
    writeFile(draft, older);

    // The vault ends as a kill would leave it, and a new one unlocks.
    v.h.app.reset();
    v.h.app = std::make_unique<AppHarness>(v.h.services);
    v.app().session.stage = VaultStage::locked;
    v.h.frames(2);
    v.app().unlockScreen.typedPassword.assign(masterKey);
    ::testing::internal::CaptureStderr();
    {
        LoginRecordStore::TestCostScope cheap;
        StreamCapture quiet(std::cerr);
        StreamCapture out(std::cout);
        v.h.tapKey(Key::Enter);
        v.h.frames(2);
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(v.app().session.stage, VaultStage::unlocked);
    const std::string said = "An older copy of unsaved edits to " + documentPath +
                             ", from before its last save, was not restored and was removed";
    EXPECT_EQ(v.app().status.message(), said);
    // Equality, not a search: any further output on stderr would fail the test as well.
    EXPECT_EQ(errors, said + "\n") << "one diagnostic line";
    EXPECT_FALSE(v.app().document.unsaved());
    EXPECT_EQ(v.text().find("100"), std::string::npos);
    EXPECT_EQ(v.draftCount(), 0u);

    StreamCapture quiet(std::cout);
    // The last proof: had the old draft been loaded, this chord would write "pay Bob 100" over the
    // newer "pay Bob 5".
    v.pressChord(Key::S);
    EXPECT_EQ(v.onDisk("a.txt"), "pay Bob 5");
}

// A draft is named after its document's path, so a new a.txt in the same folder would match a
// draft left over from the deleted one. The test therefore deletes, recreates and reopens the same
// name and expects empty text.
TEST(UnsavedChangesTest, ADeletedDocumentTakesItsDraftAndANewOneOfItsNameOpensEmpty) {
    Vault v;
    v.openRow("a.txt");
    v.typeInEditor(" deleted words");
    for (int i = 0; i < 2 * 144; ++i) v.h.frames(1);
    ASSERT_TRUE(v.app().drafts.store.settle());
    ASSERT_EQ(v.draftCount(), 1u);

    // Keeping this reference is fine because this test never replaces h.app.
    FileMenu& menu = v.app().fileMenu;
    StreamCapture out(std::cout);
    v.h.clickAt(FrameHarness::centreOf(menu.icons[FileMenu::deleteIcon]));
    ASSERT_TRUE(menu.deleteDialogOpen);
    v.h.clickAt(FrameHarness::centreOf(menu.deleteButton));
    ASSERT_FALSE(fs::exists(v.folder / "a.txt"));
    ASSERT_TRUE(v.app().drafts.store.settle());
    EXPECT_EQ(v.draftCount(), 0u) << "the deleted document's draft goes with it";

    v.h.clickAt(FrameHarness::centreOf(menu.icons[FileMenu::newFileIcon]));
    ASSERT_TRUE(menu.newFileFormOpen);
    // Only "a" is typed; the form adds the extension, which gives a.txt, the path of the deleted
    // document.
    v.h.type("a");
    v.h.clickAt(FrameHarness::centreOf(menu.createButton));
    ASSERT_TRUE(fs::exists(v.folder / "a.txt"));
    v.h.frames(3);  // the folder is read again and shown
    v.openRow("a.txt");
    EXPECT_EQ(v.app().document.openDocument.path, (v.folder / "a.txt").string());
    EXPECT_EQ(v.text(), "");
    EXPECT_FALSE(v.app().document.unsaved());
    EXPECT_EQ(v.app().status.message().find("Restored"), std::string::npos) << v.app().status.message();
}

// Here the same app object is locked and unlocked again, while a question about opening b.txt is
// up. The question and the open it held back are dropped, and the unlock returns to a.txt with its
// edits.
TEST(UnsavedChangesTest, ALockDropsTheQuestionAndKeepsTheEditsForTheNextUnlock) {
    Vault v;
    v.openRow("a.txt");
    v.typeInEditor(" at lock");
    v.openRow("b.txt");
    ASSERT_TRUE(v.asking());
    v.app().lockVault();
    v.h.frames(1);
    EXPECT_FALSE(v.app().unsaved.asking());
    EXPECT_FALSE(v.app().unsavedDialog.isOpen());
    // Counted without calling settle first, so the draft must already be on disk once the lock is
    // done.
    EXPECT_EQ(v.draftCount(), 1u) << "the lock writes the draft before the key goes";

    v.app().unlockScreen.typedPassword.assign(masterKey);
    {
        LoginRecordStore::TestCostScope cheap;
        StreamCapture quiet(std::cerr);
        v.h.tapKey(Key::Enter);
    }
    ASSERT_EQ(v.app().session.stage, VaultStage::unlocked);
    EXPECT_EQ(v.text(), "alpha at lock");
    EXPECT_TRUE(v.app().document.unsaved());
    v.h.frames(1);
    EXPECT_EQ(v.title(), "\u2022 a.txt");
}

// A table saved as a document, then deleted: the dialog names the document, which is what goes;
// afterwards nothing is left to save or export.
TEST(UnsavedChangesTest, DeletingASavedTableRemovesTheDocumentTheDialogNames) {
    Vault v;
    v.openRow("list.csv");
    {
        StreamCapture quiet(std::cout);
        v.pressChord(Key::S);
    }
    ASSERT_TRUE(fs::exists(v.folder / "list.txt"));
    EXPECT_EQ(v.app().document.docTitle, "list.txt");

    FileMenu& menu = v.app().fileMenu;
    v.h.clickAt(FrameHarness::centreOf(menu.icons[FileMenu::deleteIcon]));
    ASSERT_TRUE(menu.deleteDialogOpen);
    EXPECT_EQ(menu.deleteFileName.getString().toAnsiString(), "\"list.txt\" ?");
    {
        StreamCapture quiet(std::cout);
        v.h.clickAt(FrameHarness::centreOf(menu.deleteButton));
    }
    EXPECT_FALSE(fs::exists(v.folder / "list.txt"));
    EXPECT_TRUE(fs::exists(v.folder / "list.csv"));
    EXPECT_EQ(v.text(), "");

    // Ctrl+S with nothing open touches no file or folder.
    const auto listing = [](const fs::path& dir) {
        std::string names;
        for (const auto& e : fs::directory_iterator(dir)) names += e.path().filename().string() + "|";
        return names;
    };
    // Covers docs/ and the sandbox's root, so a stray file in either one is noticed.
    const std::string before = listing(v.folder) + listing(v.h.sandbox.path());
    StreamCapture err(std::cerr);
    v.pressChord(Key::S);
    EXPECT_EQ(v.app().status.message(), "Not saved: no document is open");
    EXPECT_EQ(listing(v.folder) + listing(v.h.sandbox.path()), before);
}

// Starting a program closes the document: the question about starting comes first, so a No
// keeps the edits without a word about them; a Yes then asks about the edits, and its Cancel
// starts nothing.
TEST(UnsavedChangesTest, AProgramsQuestionComesBeforeTheOneAboutEditsAndEitherCanStopTheStart) {
    Vault v;
    const std::string shown = v.app().browser.pathText;
    // The entry exists only in the listing, with no file on disk. With its third field true, its
    // row brings up the start question instead of opening a document.
    v.h.directories.folders[shown].push_back({"tool", ItemKind::File, true});
    // The listing was changed after it had been read, so the browser has to be told to read it
    // again before the row can be clicked.
    v.app().browser.reloadListing = true;
    v.h.frames(2);
    v.openRow("a.txt");
    v.typeInEditor(" edited");
    // Checks each time that only the start question is up. The ASSERT returns from the lambda
    // alone, not from the test.
    const auto askToStart = [&] {
        v.openRow("tool");
        ASSERT_TRUE(v.app().startDialog.isOpen());
        EXPECT_FALSE(v.app().unsaved.asking()) << "not yet: the start may not happen";
    };
    askToStart();
    v.h.clickAt(FrameHarness::centreOf(v.app().startDialog.buttons[1]));  // No
    v.h.frames(2);
    EXPECT_FALSE(v.app().startDialog.isOpen());
    EXPECT_FALSE(v.app().unsaved.asking());
    EXPECT_EQ(v.text(), "alpha edited");
    EXPECT_TRUE(v.app().content.editorOpen);

    askToStart();
    v.h.clickAt(FrameHarness::centreOf(v.app().startDialog.buttons[0]));  // Yes
    v.h.frames(1);
    ASSERT_TRUE(v.asking());
    // A Yes is not enough to start anything while the edits still wait for an answer.
    EXPECT_TRUE(v.h.shell.calls.empty());
    v.clickButton(cancel);
    v.h.frames(2);
    EXPECT_FALSE(v.asking());
    EXPECT_TRUE(v.h.shell.calls.empty());
    EXPECT_EQ(v.text(), "alpha edited");

    askToStart();
    v.h.clickAt(FrameHarness::centreOf(v.app().startDialog.buttons[0]));  // Yes
    v.h.frames(1);
    ASSERT_TRUE(v.asking());
    // No further frames are run: the start has to follow within the click that discards the edits.
    v.clickButton(discard);
    ASSERT_EQ(v.h.shell.calls.size(), 1u);
    EXPECT_EQ(v.h.shell.calls[0].operation, "startProgram");
    EXPECT_EQ(v.h.shell.calls[0].name, "tool");
    // The program is started in the folder being shown, in the same spelling the browser uses for
    // its path.
    EXPECT_EQ(v.h.shell.calls[0].directory, shown);
    EXPECT_FALSE(v.app().content.editorOpen);
    EXPECT_EQ(v.onDisk("a.txt"), "alpha");
}

}  // namespace
