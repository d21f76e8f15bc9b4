#include <gtest/gtest.h>

#include <chrono>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "Settings.h"
#include "crypto/DocumentCipher.h"
#include "documents/FileMenu.h"
#include "platform/Paths.h"
#include "support/FailingDurableIo.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"
#include "support/WritableMemory.h"
#include "platform/FreedMemory.h"
#include "ui/Style.h"

namespace {

namespace fs = std::filesystem;

// Used for the held-button test: ten such frames come to about 0.07 s.
const sf::Time frameStep = sf::seconds(1.f / 144.f);
// Where the pieces of a closed pop-up are put. The tests compare positions with it to tell hidden
// pieces from shown ones.
const sf::Vector2f parked(99999.f, 99999.f);
// Two lines without a closing newline, so both the line ends of an export and the newline added to
// a plain one can be checked.
const std::string documentText = "Plan A\nline two";
// Opens the vault, and is also the key expected on encrypted exports when Settings::exportKey is
// empty.
const std::string masterKey = "Export-vault-key";

// The unlocked vault showing the sandbox folder out/, with plan.txt's text in the editor buffer.
class ExportTest : public UnlockedVaultTest {
protected:
    ExportTest() : UnlockedVaultTest(masterKey) {}

    // Only the title and the buffer are filled; no document is opened and no path is set here. The
    // exports below work from these two and the shown folder alone.
    void SetUp() override {
        folder = h.sandbox.path() / "out";
        fs::create_directories(folder);
        showFolder(Paths::asFolder(folder.string()));
        app().document.docTitle = "plan.txt";
        ASSERT_TRUE(app().document.editorBuffer.assign(documentText));
        h.advance(sf::seconds(1.f));
        h.frames(2);
        ASSERT_GT(app().exportPopup.exportButton.getGlobalBounds().width, 0.f) << "textures missing";
    }

    FileMenu& menu() { return h.app->fileMenu; }

    // Sets the browser's text and gives the harness's directory listing an empty entry under
    // exactly the same string. The files an export writes go to the real sandbox folder and are
    // checked there.
    void showFolder(const std::string& path) {
        app().browser.pathText = path;
        h.directories.folders[path] = {};
    }

    // The assertion ends only this helper, not the test that called it. A caller goes on after a
    // failure here, so later failures may just follow from this one.
    void openPopup() {
        h.clickAt(FrameHarness::centreOf(menu().icons[FileMenu::exportIcon]));
        ASSERT_TRUE(app().content.exportOpen);
    }

    // Opens the pop-up, picks the mode and presses "Export File" once the button may act again.
    void exportAs(int mode) {
        // This wait lets the buttons used by an earlier row act again; the one further down
        // separates the click on the mode box from the press on the export button.
        h.advance(sf::seconds(0.5f));
        openPopup();
        // Mode 0 is plain and 1 is encrypted. The box is clicked even for the current mode,
        // because the choice outlasts the pop-up and an earlier row may have left the other one.
        h.clickAt(FrameHarness::centreOf(mode == 0 ? app().exportPopup.plainBox : app().exportPopup.encryptedBox));
        ASSERT_EQ(app().exportPopup.exportMode, mode);
        h.advance(sf::seconds(0.5f));
        h.clickAt(FrameHarness::centreOf(app().exportPopup.exportButton));
    }

    ConfirmDialog& dialog() { return app().exportPopup.replaceDialog; }

    // The preview window if it was submitted in the last frame.
    ImGuiWindow* shownPreview() {
        // ImGui takes the window's identity from "###" onwards, so the lookup works whatever file
        // name stands in front of it.
        ImGuiWindow* window = ImGui::FindWindowByName("###export");
        // ImGui keeps a window's record after it stops being drawn, so finding it is not enough;
        // Active tells whether it is still being submitted.
        return window != nullptr && window->Active ? window : nullptr;
    }

    fs::path folder;
};

TEST_F(ExportTest, WritesBesideTheShownFolderUnderTheExportName) {
    const std::string shown = Paths::asFolder(folder.string());
    const struct {
        const char* label;
        std::string pathText;
        const char* docTitle;
        int mode;
        const char* exportName;  // null: nothing may be written
    } cases[] = {
        {"plain", shown, "plan.txt", 0, "plan_Export.txt"},
        {"encrypted", shown, "plan.txt", 1, "plan_Export.txt"},
        {"five-character extension", shown, "page.html", 0, "page_Export.html"},
        {"table", shown, "list.csv", 1, "list_Export.csv"},
        {"name without a dot", shown, "notes", 0, "notes_Export"},
        {"folder text without its slash", folder.string(), "plan.txt", 0, "plan_Export.txt"},
        {"no document opened yet", shown, "", 0, nullptr},
        {"no folder shown", "", "plan.txt", 1, nullptr},
        {"folder that is gone", Paths::asFolder(Paths::join(shown, "gone")), "plan.txt", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder);
        fs::create_directories(folder);
        showFolder(c.pathText);
        app().document.docTitle = c.docTitle;
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        exportAs(c.mode);
        h.frames(2);  // the export's outcome taken, then the folder read again after it

        // The export leaves it alone; the listing after it gives a listed folder its "/".
        EXPECT_EQ(app().browser.pathText, Paths::asFolder(c.pathText)) << "the folder text is never changed";
        EXPECT_FALSE(app().document.openDocument.exportRequested);
        if (c.exportName == nullptr) {
            EXPECT_TRUE(fs::is_empty(folder));
            EXPECT_EQ(out.text().find("Saved at: "), std::string::npos);
            EXPECT_NE(err.text().find("Error exporting"), std::string::npos);
            continue;
        }
        const fs::path written = folder / c.exportName;
        if (!fs::is_regular_file(written)) {
            ADD_FAILURE() << written << " was not written";
            continue;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << "no temporary file is left";
        EXPECT_NE(out.text().find("Saved at: " + written.string() + "\n"), std::string::npos) << out.text();
        const std::string content = readFile(written);
        if (c.mode == 0) {
            EXPECT_EQ(content, Paths::asTextFile(documentText + "\n"));
            continue;
        }
        // The vault's document form, under the master key unless the build configures an export key.
        ASSERT_FALSE(content.empty());
        EXPECT_EQ(content.back(), '\n');
        const std::string configured = Settings::exportKey;
        std::string plaintext;
        EXPECT_TRUE(decryptedText(app().session.DocumentIv, content, plaintext,
                                  configured.empty() ? masterKey : configured));
        EXPECT_EQ(plaintext, documentText);
        std::string other;
        EXPECT_FALSE(decryptedText(app().session.DocumentIv, content, other, "another-key-16by"));
    }
}

// Runs the four ways to answer, each against a freshly written older export. In every row the file
// must stay untouched until the answer is given.
TEST_F(ExportTest, AnExistingExportIsReplacedOnlyWhenTheUserSaysSo) {
    const fs::path target = folder / "plan_Export.txt";
    const std::string older = "an older, longer export of the plan\n";
    const struct {
        const char* label;
        bool byKey;      // Enter or Escape instead of a click
        bool replace;
    } answers[] = {
        {"Cancel clicked", false, false},
        {"Escape", true, false},
        {"Replace clicked", false, true},
        {"Enter", true, true},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.label);
        writeFile(target, older);
        // A second name for the old export: a replacement moves a new file into place, it never
        // writes into the old one.
        fs::remove(h.sandbox.path() / "first_export");
        // Both names now lead to the same file data, so writing into the old export would show up
        // under first_export too. The link lies outside the export folder to keep the count there
        // at one, and the previous row's link has to go first because an existing name makes this
        // call throw.
        fs::create_hard_link(target, h.sandbox.path() / "first_export");
        StreamCapture out(std::cout);
        exportAs(0);

        // Asked, nothing written yet, and nothing else in the pop-up acts meanwhile.
        ASSERT_TRUE(dialog().isOpen());
        EXPECT_EQ(dialog().question.getString().toAnsiString(), "Replace \"plan_Export.txt\"?");
        EXPECT_EQ(dialog().labels[0].getString().toAnsiString(), "Replace");
        EXPECT_EQ(dialog().labels[1].getString().toAnsiString(), "Cancel");
        EXPECT_EQ(readFile(target), older);
        // With the wait over, the export button could act again, so it is the open question that
        // holds back the two clicks below.
        h.advance(sf::seconds(0.5f));
        h.clickAt(FrameHarness::centreOf(app().exportPopup.exportButton));
        h.clickAt(FrameHarness::centreOf(app().exportPopup.exportCloseButton));
        EXPECT_TRUE(app().content.exportOpen);
        ASSERT_TRUE(dialog().isOpen());
        EXPECT_EQ(readFile(target), older);

        if (a.byKey) {
            h.tapKey(a.replace ? sf::Keyboard::Enter : sf::Keyboard::Escape);
        } else {
            const sf::Vector2f button = FrameHarness::centreOf(dialog().buttons[a.replace ? 0 : 1]);
            h.moveTo(button);
            h.input.buttons.insert(sf::Mouse::Left);
            // The button stays down after the dialog has closed. The held press must not reach the
            // pop-up beneath, which the count of "Saved at: " and the pop-up's open state check
            // below.
            h.frames(5);  // held: one answer
            // The release needs a frame of its own to be seen, so that the next row starts with
            // the button up.
            h.input.buttons.clear();
            h.frames(1);
        }
        EXPECT_FALSE(dialog().isOpen());
        EXPECT_EQ(readFile(target), a.replace ? Paths::asTextFile(documentText + "\n") : older);
        EXPECT_EQ(readFile(h.sandbox.path() / "first_export"), older);
        EXPECT_EQ(countOf(out.text(), "Saved at: "), a.replace ? 1u : 0u);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << "no temporary file is left";
        // A replacement closes the pop-up like any export; a cancel leaves it open.
        EXPECT_EQ(app().content.exportOpen, !a.replace);
        // Cancel rows leave the pop-up open. Closing it by its flag and running a frame gives the
        // next row the same start as after a replacement.
        app().content.exportOpen = false;
        h.frames(1);
    }
}

// The target is settled when the question is asked. Worked out again at the answer, it would be
// elsewhere/other_Export.txt; the test expects out/plan_Export.txt to be replaced and elsewhere/
// to stay empty.
TEST_F(ExportTest, ReplaceWritesTheFileTheDialogNamedWhereverTheBrowserGoesMeanwhile) {
    writeFile(folder / "plan_Export.txt", "older\n");
    exportAs(1);
    ASSERT_TRUE(dialog().isOpen());
    // Another folder and another title while the question is open do not move the answer.
    const fs::path elsewhere = h.sandbox.path() / "elsewhere";
    fs::create_directories(elsewhere);
    showFolder(Paths::asFolder(elsewhere.string()));
    app().document.docTitle = "other.txt";
    h.tapKey(sf::Keyboard::Enter);
    std::string plaintext;
    const std::string configured = Settings::exportKey;
    EXPECT_TRUE(decryptedText(app().session.DocumentIv, readFile(folder / "plan_Export.txt"), plaintext,
                              configured.empty() ? masterKey : configured));
    EXPECT_EQ(plaintext, documentText);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// Covers a name that is free when the export begins but taken when the finished file is to be
// moved there. That late clash must lead to the same question as an early one.
TEST_F(ExportTest, AFileThatAppearsWhileTheExportIsWrittenIsNotReplacedButAskedAbout) {
    const fs::path target = folder / "plan_Export.txt";
    FailingDurableIo watching;
    // Another program takes the name after the vault looked and before its file is moved there.
    watching.beforeRename = [&](const std::string&) {
        // Runs before each rename. The existence check limits it to the first: when Enter leads to
        // the second attempt, "theirs" is already there and is left for the export to replace.
        if (!fs::exists(target)) writeFile(target, "theirs\n");
    };
    app().services.durableIo = &watching;
    exportAs(0);
    EXPECT_TRUE(dialog().isOpen());
    EXPECT_EQ(readFile(target), "theirs\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "the staged file is gone";
    h.tapKey(sf::Keyboard::Enter);
    EXPECT_EQ(readFile(target), Paths::asTextFile(documentText + "\n"));
    // The App belongs to the fixture and outlives this local, so the pointer is put back before
    // "watching" goes out of scope.
    app().services.durableIo = &systemDurableIo();
}

// A build that sets exportKey: its key is in the program, which the README says, but an export
// copies it only while it writes, and nothing holds a copy after the lock.
TEST_F(ExportTest, AConfiguredKeyEncryptsTheExportAndNoCopyOfItOutlivesTheLock) {
    static const char configured[] = "Configured-key-of-24-byt";
    app().exportPopup.configuredKey = configured;
    exportAs(1);
    ASSERT_TRUE(app().exportPopup.settleExport(std::chrono::seconds(10)));
    h.frames(1);
    ASSERT_TRUE(fs::exists(folder / "plan_Export.txt"));
    app().lockVault();
    h.frames(1);
    // A sanitizer's allocator leaves freed blocks as they were, so only a build that overwrites
    // them can promise no copy.
    if (FreedMemory::overwritten()) {
        EXPECT_EQ(copiesInWritableMemory(configured), 0);
    }

    std::string plaintext;
    EXPECT_TRUE(decryptedText(app().session.DocumentIv, readFile(folder / "plan_Export.txt"), plaintext,
                              SecretBytes(configured)));
    EXPECT_EQ(plaintext, documentText);
}

TEST_F(ExportTest, ALockCancelsTheQuestion) {
    writeFile(folder / "plan_Export.txt", "older\n");
    exportAs(0);
    ASSERT_TRUE(dialog().isOpen());
    // Locks by a direct call while the question is open. The lock has to count as Cancel: the
    // dialog closes and the older export keeps its content.
    app().lockVault();
    h.frames(1);
    EXPECT_FALSE(dialog().isOpen());
    EXPECT_GT(dialog().background.getPosition().x, 99999.f);
    EXPECT_EQ(readFile(folder / "plan_Export.txt"), "older\n");
}

TEST_F(ExportTest, ExportClosesThePopupAndReloadsTheList) {
    openPopup();
    app().browser.fileScroll = -36;
    h.directories.requests.clear();
    h.advance(sf::seconds(0.5f));
    h.clickAt(FrameHarness::centreOf(app().exportPopup.exportButton));
    // The release frame takes the outcome and closes the pop-up; the next one reads the list.
    EXPECT_FALSE(app().content.exportOpen);
    h.frames(1);
    EXPECT_EQ(app().browser.fileScroll, 0);
    EXPECT_FALSE(h.directories.requests.empty());
    EXPECT_EQ(app().exportPopup.exportButton.getPosition(), parked);
    EXPECT_EQ(shownPreview(), nullptr);
}

// The file is written on a helper the test holds: frames go on meanwhile, a second press writes
// nothing more, and the outcome reaches the status line when it comes, also after a lock.
TEST_F(ExportTest, TheExportIsWrittenBesideTheFramesAndReportedWhenDone) {
    const fs::path target = folder / "plan_Export.txt";
    for (const bool lockMeanwhile : {false, true}) {
        SCOPED_TRACE(lockMeanwhile ? "locked meanwhile" : "unlocked");
        fs::remove(target);
        GatedThreads gated;
        app().services.threads = &gated;
        exportAs(0);
        ASSERT_EQ(gated.started, 1);
        h.frames(20);
        EXPECT_TRUE(app().exportPopup.exporting());
        EXPECT_EQ(app().exportPopup.exportButtonLabel.getString().toAnsiString(), "Exporting...");
        EXPECT_FALSE(fs::exists(target));
        h.clickAt(FrameHarness::centreOf(app().exportPopup.exportButton));
        EXPECT_EQ(gated.started, 1) << "one export at a time";
        if (lockMeanwhile) {
            app().lockVault();
            // The buffer is wiped at the lock; the helper writes its own copy.
            h.frame();
        }
        gated.open();
        ASSERT_TRUE(app().exportPopup.settleExport(std::chrono::seconds(20)));
        h.frame();
        EXPECT_FALSE(app().exportPopup.exporting());
        EXPECT_EQ(readFile(target), Paths::asTextFile(documentText + "\n"));
        EXPECT_EQ(app().status.message(), "Exported plan_Export.txt");
        app().services.threads = &systemThreadStarter();
        if (lockMeanwhile) break;
        h.frames(2);
        EXPECT_EQ(app().exportPopup.exportButtonLabel.getString().toAnsiString(), "Export File");
    }
}

TEST_F(ExportTest, ExportButtonExportsOncePerPressHoweverLongItIsHeld) {
    openPopup();
    // Taken while the pop-up is open, because the export parks the button. The second press reuses
    // the point, since a reopened pop-up is laid out the same way.
    const sf::Vector2f button = FrameHarness::centreOf(app().exportPopup.exportButton);
    StreamCapture out(std::cout);
    h.moveTo(button);
    h.input.buttons.insert(sf::Mouse::Left);
    // The first export closes the pop-up while the mouse is still down; the nine or so frames that
    // follow must not start another.
    h.frames(10, frameStep);
    EXPECT_EQ(countOf(out.text(), "Saved at: "), 1u);
    h.input.buttons.clear();
    h.frames(1);

    // A second press exports again (to a new file: an existing one would be asked about).
    fs::remove(folder / "plan_Export.txt");
    h.advance(sf::seconds(0.15f));  // past the reload after the export
    openPopup();
    h.clickAt(button);
    EXPECT_EQ(countOf(out.text(), "Saved at: "), 2u);
    EXPECT_FALSE(dialog().isOpen());
}

TEST_F(ExportTest, OpenPopupLaysOutItsPiecesAndPreviewsTheText) {
    openPopup();
    const struct {
        const char* label;
        const sf::Transformable& piece;
        sf::Vector2f at;
    } pieces[] = {
        {"close button", app().exportPopup.exportCloseButton, {1430.f, 40.f}},
        {"title", app().exportPopup.exportTitle, {740.f, 40.f}},
        {"name bar", app().exportPopup.exportNameBar, {300.f, 140.f}},
        {"name caption", app().exportPopup.exportNameCaption, {300.f, 140.f}},
        {"mode captions", app().exportPopup.exportModeCaptions, {300.f, 470.f}},
        {"plain box", app().exportPopup.plainBox, {580.f, 470.f}},
        {"encrypted box", app().exportPopup.encryptedBox, {580.f, 500.f}},
        {"export button", app().exportPopup.exportButton, {300.f, 710.f}},
        {"button label", app().exportPopup.exportButtonLabel, {320.f, 720.f}},
    };
    for (const auto& p : pieces) EXPECT_EQ(p.piece.getPosition(), p.at) << p.label;
    // The file name follows the caption, at 410 or, where the caption is longer, just after it.
    const sf::Text& caption = app().exportPopup.exportNameCaption;
    EXPECT_EQ(app().exportPopup.exportFileName.getPosition().y, 140.f);
    EXPECT_GE(app().exportPopup.exportFileName.getPosition().x, 410.f);
    EXPECT_GE(app().exportPopup.exportFileName.getPosition().x, caption.findCharacterPos(caption.getString().getSize()).x);
    EXPECT_EQ(app().exportPopup.exportTitle.getString().toAnsiString(), "File export");
    EXPECT_EQ(app().exportPopup.exportFileName.getString().toAnsiString(), "plan.txt");
    EXPECT_EQ(app().exportPopup.plainBox.getTextureRect(), app().style.pictures.frame(Picture::checkBox, SheetFrame::ticked));
    EXPECT_EQ(app().exportPopup.encryptedBox.getTextureRect(), app().style.pictures.frame(Picture::checkBox, SheetFrame::empty));

    ImGuiWindow* preview = shownPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_STREQ(preview->Name, "plan.txt###export");
    EXPECT_EQ(preview->Pos.x, 300.f);
    EXPECT_EQ(preview->Pos.y, 140.f);
    EXPECT_EQ(preview->Size.x, 700.f);
    EXPECT_EQ(preview->Size.y, 300.f);
    EXPECT_EQ(ImGui::GetIO().FontGlobalScale, 1.f);

    h.clickAt(FrameHarness::centreOf(app().exportPopup.encryptedBox));
    EXPECT_EQ(app().exportPopup.plainBox.getTextureRect(), app().style.pictures.frame(Picture::checkBox, SheetFrame::empty));
    EXPECT_EQ(app().exportPopup.encryptedBox.getTextureRect(), app().style.pictures.frame(Picture::checkBox, SheetFrame::ticked));

    h.clickAt(FrameHarness::centreOf(app().exportPopup.exportCloseButton));
    EXPECT_FALSE(app().content.exportOpen);
    for (const auto& p : pieces) EXPECT_EQ(p.piece.getPosition(), parked) << p.label;
    EXPECT_EQ(app().exportPopup.exportFileName.getPosition(), parked);
    // The mode stays for the rest of the run.
    openPopup();
    EXPECT_EQ(app().exportPopup.exportMode, 1);
}

TEST_F(ExportTest, PopupNeedsTheUnlockedFocusedVault) {
    // Each gate sets a stage and a focus state under which the icon must do nothing. openPopup()
    // cannot be used because it asserts that the pop-up opens, and no reset is needed between rows
    // as long as it stays closed.
    for (const ClosedGate& gate : closedGates) {
        SCOPED_TRACE(gate.label);
        app().session.stage = gate.stage;
        h.input.focused = gate.focused;
        h.clickAt(FrameHarness::centreOf(menu().icons[FileMenu::exportIcon]));
        EXPECT_FALSE(app().content.exportOpen);
    }
}

}  // namespace
