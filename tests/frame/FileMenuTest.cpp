/*
 * Drives the tool bar, the new-file and save-as form, and the delete dialog with simulated input,
 * then checks widget state, the status line, console output, shell calls and real files in a
 * sandbox folder. Input travels in two ways that have to agree: the held buttons and keys in
 * h.input, and the events handed to h.frame for the same frame. Time moves when a test advances
 * the harness clock, so pauses and held keys can be measured in exact steps. File contents come
 * from the disk, while the folder list is answered by a scripted lister, so a new file does not
 * appear in the list by itself. Table-driven tests run their cases in one application, so a case
 * has to close its form before the next one starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Settings.h"
#include "crypto/DocumentCipher.h"
#include "documents/FileMenu.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"
#include "ui/ContentPanels.h"
#include "ui/Style.h"

namespace {

namespace fs = std::filesystem;
using Key = sf::Keyboard::Key;

// One frame at 144 Hz, about 6.9 ms. Tests that hold a key or button for N frames thereby hold it
// for N/144 s: 20 frames are about 0.14 s.
const sf::Time frameStep = sf::seconds(1.f / 144.f);
// The label is hidden by moving it here, far outside the window, not by a visibility flag. The
// tests compare positions for exact equality, so this has to match the menu's own parking place.
const sf::Vector2f toolTipParked(1e9f, 1e9f);
// Given to the fixture's vault and used again by openDocument and by the decryption checks. All
// three have to use the same key, or a saved file could not be read back.
const std::string masterKey = "FileMenu-key-16b";

// sf::Event is a union selected by type, so only the mouseButton member is filled here. The
// coordinates lose their fraction, as a window reports whole pixels.
sf::Event buttonEvent(bool pressed, sf::Vector2f at) {
    sf::Event e{};
    e.type = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
    e.mouseButton.button = sf::Mouse::Left;
    e.mouseButton.x = static_cast<int>(at.x);
    e.mouseButton.y = static_cast<int>(at.y);
    return e;
}

// The unlocked vault with the browser showing the sandbox folder docs/.
class FileMenuTest : public UnlockedVaultTest {
protected:
    FileMenuTest() : UnlockedVaultTest(masterKey) {}

    // The folder is made on disk before the browser is pointed at it. The second of clock time
    // then takes the tests past start-up, and two frames run before anything is measured.
    void SetUp() override {
        folder = h.sandbox.path() / "docs";
        fs::create_directories(folder);
        showFolder(Paths::asFolder(folder.string()));
        h.advance(sf::seconds(1.f));
        h.frames(2);
        // A sprite or text without its resource has an empty rectangle. Its centre would then be
        // no usable click target, and later tests would fail for a misleading reason, so the
        // fixture stops here.
        ASSERT_GT(menu().icons[0].getGlobalBounds().width, 0.f) << "textures missing";
        ASSERT_GT(menu().createLabel.getGlobalBounds().width, 0.f) << "font missing";
    }

    FileMenu& menu() { return h.app->fileMenu; }
    // Taken from the bounds on screen and not from fixed numbers, so clicks still land if an icon
    // is moved or scaled.
    sf::Vector2f iconCentre(int icon) { return FrameHarness::centreOf(menu().icons[icon]); }

    // The browser shows path; the scripted lister answers for it.
    void showFolder(const std::string& path) {
        // The text shown and the key in the scripted lister have to be the same string, including
        // a final slash or its absence. Any listing scripted earlier for that path is replaced by
        // an empty one, so a test that wants entries sets them after this call.
        app().browser.pathText = path;
        h.directories.folders[path] = {};
    }

    // A press the way the window reports it: a button event in the frame the button goes down.
    void press(sf::Vector2f point) {
        // The pointer arrives before the button goes down, so the press begins on the target and
        // does not count as a drag onto it. Held state and event are then delivered in one frame.
        h.moveTo(point);
        h.input.buttons.insert(sf::Mouse::Left);
        h.advance(frameStep);
        h.frame({buttonEvent(true, point)});
    }
    void release() {
        // The event is placed where the pointer is now, not where the press began. A test can
        // therefore move h.input.mouse between press and release to make a drag.
        h.input.buttons.erase(sf::Mouse::Left);
        h.advance(frameStep);
        h.frame({buttonEvent(false, sf::Vector2f(h.input.mouse))});
    }
    void click(sf::Vector2f point) {
        press(point);
        release();
    }

    // Needs an unlocked vault, at least one drive and a form that is closed. The ASSERT leaves
    // only this helper when it fails; the calling test goes on.
    void openForm() {
        click(iconCentre(FileMenu::newFileIcon));
        ASSERT_TRUE(menu().newFileFormOpen);
    }

    // A text event with the given keys held, as the window delivers Backspace or Enter.
    void typeWithKeyHeld(Key key, sf::Uint32 character) {
        // The key stays in the held set while its text event is handled, because the form looks at
        // both: the letter x arriving with Backspace held removes a character. The key is lifted
        // before the second frame, so the next call counts as a new press.
        h.input.keys.insert(key);
        h.advance(frameStep);
        h.frame({FrameHarness::keyEvent(key), FrameHarness::textEvent(character)});
        h.input.keys.erase(key);
        h.advance(frameStep);
        h.frame({FrameHarness::keyEvent(key, false)});
    }

    // Whether the last frame asked the file list to read its folder again.
    bool reloadRequestedInLastFrame() const { return h.app->browser.reloadListing && h.app->browser.pathChanged; }

    // A document of the vault, open in the editor.
    fs::path openDocument(const std::string& name, const std::string& plaintext) {
        // Sets the document state directly instead of going through the file list, so a test needs
        // no listing to have a document open. File and editor start with the same text: the file
        // holds it encrypted, as hex digits and a newline.
        const fs::path path = folder / name;
        std::string hex;
        // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a
        // function that returns a path.
        EXPECT_TRUE(DocumentCipher::encryptChecked(app().session.DocumentIv, plaintext, hex, masterKey));
        writeFile(path, hex + "\n");
        app().document.openDocument.path = path.string();
        app().document.docTitle = name;
        EXPECT_TRUE(app().document.editorBuffer.assign(plaintext));
        app().content.editorOpen = true;
        return path;
    }

    // Has no final slash; Paths::asFolder adds it where the browser's form of the path is wanted.
    fs::path folder;
};

TEST_F(FileMenuTest, ToolBarIconsSitInTheirRowAndShowTheirLabelAfterAPause) {
    // Indexed by the Icon enumerators, which do not run from left to right: index 3 stands at 166,
    // to the right of index 4 at 130.
    const float expectedX[FileMenu::iconCount] = {25.f, 60.f, 95.f, 166.f, 130.f, 200.f, 235.f};
    // On the bar, halfway between its last icon and its right end.
    const sf::FloatRect bar = menu().bar.getGlobalBounds();
    // Because index order is not screen order, the right edge is found as a maximum over the icons
    // and not read from the last one.
    float iconsRight = bar.left;
    for (const sf::Sprite& icon : menu().icons) {
        const sf::FloatRect b = icon.getGlobalBounds();
        iconsRight = std::max(iconsRight, b.left + b.width);
    }
    // Rounded down to whole pixels, since the pointer position is held in integers. With the last
    // icon at 235 and 20 wide, the icons end at 255, and the point lies midway between there and
    // the bar's end.
    const sf::Vector2f offIcons{std::floor((iconsRight + bar.left + bar.width) / 2.f), std::floor(bar.top + bar.height / 2.f)};
    for (int i = 0; i < FileMenu::iconCount; ++i) {
        SCOPED_TRACE(FileMenu::iconLabels[i]);
        EXPECT_EQ(menu().icons[i].getPosition(), sf::Vector2f(expectedX[i], 6.f));
        EXPECT_FLOAT_EQ(menu().icons[i].getGlobalBounds().width, 20.f);

        h.moveTo(offIcons);  // on the bar, off every icon: the pause starts again
        h.moveTo(iconCentre(i));
        // Hovered at full white, every other icon dimmed.
        for (int j = 0; j < FileMenu::iconCount; ++j) {
            EXPECT_EQ(menu().icons[j].getColor(), i == j ? sf::Color::White : sf::Color(195, 195, 195, 255));
        }
        EXPECT_EQ(menu().toolTip.getPosition(), toolTipParked);
        // The two steps straddle the 0.6 s limit: at 0.59 s the label is still parked, and at 0.59
        // + 0.02 = 0.61 s it shows. Both are counted from the moment the pointer reached the icon.
        h.advance(sf::seconds(0.59f));
        h.frame();
        EXPECT_EQ(menu().toolTip.getPosition(), toolTipParked) << "shown before 0.6 s";
        h.advance(sf::seconds(0.02f));
        h.frame();
        EXPECT_EQ(menu().toolTip.getString().toAnsiString(), FileMenu::toolTipFor(static_cast<FileMenu::Icon>(i)));
        EXPECT_EQ(menu().toolTip.getPosition(), app().PointerRect.getPosition() + sf::Vector2f(0.f, 20.f));
    }
    // iconLabels holds the bare label and toolTipFor adds the chord in brackets where there is
    // one, so the two texts are checked separately.
    EXPECT_STREQ(FileMenu::iconLabels[FileMenu::exportIcon], "<Export File>");
    // Each action's tip names its chord; the report link has none.
    EXPECT_EQ(FileMenu::toolTipFor(FileMenu::saveIcon), "<Save File> (Ctrl+S)");
    EXPECT_EQ(FileMenu::toolTipFor(FileMenu::lockIcon), "Lock (Ctrl+L)");
    EXPECT_EQ(FileMenu::toolTipFor(FileMenu::reportIcon), "<Report Issue>");
    EXPECT_EQ(menu().toolTip.getFillColor(), sf::Color(205, 255, 255, 255));
    EXPECT_EQ(menu().toolTip.getCharacterSize(), 15u);
}

TEST_F(FileMenuTest, ToolTipFollowsThePointerFromIconToIconAndHidesOffTheBar) {
    h.moveTo(iconCentre(FileMenu::newFileIcon));
    h.advance(sf::seconds(0.7f));
    h.frame();
    ASSERT_EQ(menu().toolTip.getString().toAnsiString(), "<New File> (Ctrl+N)");

    // Straight onto the next icon: no frame off the icons, so the label stays and follows.
    const sf::Vector2f next = iconCentre(FileMenu::deleteIcon) + sf::Vector2f(3.f, 2.f);
    // Slightly off the centre, so the position check below shows that the label hangs from the
    // pointer and not from the icon.
    h.moveTo(next);
    EXPECT_EQ(menu().toolTip.getString().toAnsiString(), "<Delete File> (Ctrl+D)");
    EXPECT_EQ(menu().toolTip.getPosition(), app().PointerRect.getPosition() + sf::Vector2f(0.f, 20.f));
    EXPECT_EQ(menu().icons[FileMenu::newFileIcon].getColor(), sf::Color(195, 195, 195, 255));

    h.moveTo(h.pointOverNothing());
    EXPECT_EQ(menu().toolTip.getPosition(), toolTipParked);
    for (const sf::Sprite& icon : menu().icons) EXPECT_EQ(icon.getColor(), sf::Color(195, 195, 195, 255));
    // Back on an icon, the pause starts from the beginning.
    h.moveTo(iconCentre(FileMenu::saveIcon));
    // 0.3 s is too short by itself but would exceed 0.6 s if the 0.7 s spent on the first icon
    // still counted. The parked label thus proves that leaving the icons reset the pause.
    h.advance(sf::seconds(0.3f));
    h.frame();
    EXPECT_EQ(menu().toolTip.getPosition(), toolTipParked);
}

TEST_F(FileMenuTest, FormTakesTypedNameAndOpensEmptyEachTime) {
    openForm();
    EXPECT_EQ(menu().formBackground.getPosition(), sf::Vector2f(740.f, 337.f));
    EXPECT_EQ(menu().nameField.getPosition(), sf::Vector2f(630.f, 327.f));
    EXPECT_EQ(menu().prompt.getPosition(), sf::Vector2f(660.f, 277.f));
    EXPECT_EQ(menu().createButton.getPosition(), sf::Vector2f(760.f, 507.f));
    EXPECT_EQ(menu().createLabel.getPosition(), sf::Vector2f(785.f, 517.f));

    // The typed name goes from plan to pla to pl by the two Backspace presses below, and to pln
    // once the n after the tab is accepted.
    h.type("plan");
    EXPECT_EQ(menu().typedName, "plan");
    typeWithKeyHeld(Key::BackSpace, 8);
    EXPECT_EQ(menu().typedName, "pla");
    // A character typed while Backspace is held is not added; the last one goes.
    typeWithKeyHeld(Key::BackSpace, 'x');
    EXPECT_EQ(menu().typedName, "pl");
    // Enter's own character is no part of the name (the key itself creates).
    h.advance(frameStep);
    h.frame({FrameHarness::textEvent('\r'), FrameHarness::textEvent('\n')});
    EXPECT_EQ(menu().typedName, "pl");
    // Control characters (C0, DEL, C1) are no part of a name.
    h.type(std::string("\t") + "n");
    h.advance(frameStep);
    h.frame({FrameHarness::textEvent(0x7F), FrameHarness::textEvent(0x9B)});
    EXPECT_EQ(menu().typedName, "pln");
    h.frames(1);
    // The prompt is one text made of the heading, an empty line, the name so far and a final < as
    // the cursor. The frame run just before gives the menu the chance to rebuild it from the last
    // typed events.
    EXPECT_EQ(menu().prompt.getString().toAnsiString(), "Name your file:\n\npln<");

    // Escape closes the form; its own character does not end up in the name.
    typeWithKeyHeld(Key::Escape, 0x1B);
    EXPECT_FALSE(menu().newFileFormOpen);
    EXPECT_EQ(menu().formBackground.getPosition(), sf::Vector2f(99999.f, 99999.f));
    openForm();
    EXPECT_EQ(menu().typedName, "");
    EXPECT_EQ(menu().prompt.getString().toAnsiString(), "Name your file:\n\n<");

    // Backspace on an empty name leaves it empty, and an empty name creates nothing.
    h.type("ab");
    // Four presses against two characters, so the last two meet an empty name and must not run
    // past its start.
    for (int i = 0; i < 4; ++i) typeWithKeyHeld(Key::BackSpace, 8);
    EXPECT_EQ(menu().typedName, "");
    click(FrameHarness::centreOf(menu().createButton));
    EXPECT_TRUE(menu().newFileFormOpen);
    EXPECT_TRUE(fs::is_empty(folder));
}

// The form is left open while the stage changes under it. Whatever is typed afterwards, such as a
// password at the lock screen, must not be collected in the file name.
TEST_F(FileMenuTest, FormIgnoresTypingOnceTheVaultHasLocked) {
    openForm();
    h.type("note");
    app().session.stage = VaultStage::locked;
    h.type("master-password");
    EXPECT_EQ(menu().typedName, "note");
}

TEST_F(FileMenuTest, FormNeedsADriveToOpen) {
    // With the drive list emptied, the same click that opens the form in the other tests has to do
    // nothing.
    app().drivePanel->drives.clear();
    click(iconCentre(FileMenu::newFileIcon));
    EXPECT_FALSE(menu().newFileFormOpen);
}

TEST_F(FileMenuTest, NamesAreCreatedAsTypedOrRefusedWithTheReason) {
    const struct {
        const char* label;
        // Held as code points because one text event carries one of them. The emoji is a single
        // event, yet becomes four UTF-8 bytes in the file name; the accented Latin letter becomes
        // two.
        std::u32string typed;
        std::string fileName;  // empty: refused
        const char* reason;    // on the status line when refused
    } cases[] = {
        {"ASCII", U"plan", "plan.txt", nullptr},
        {"Latin letter", U"caf\u00E9", "caf\xC3\xA9.txt", nullptr},
        {"CJK", U"\u6F22\u5B57", "\xE6\xBC\xA2\xE5\xAD\x97.txt", nullptr},
        {"emoji", U"\U0001F600", "\xF0\x9F\x98\x80.txt", nullptr},
        {"control characters dropped", U"a\tb\x1B\u0085", "ab.txt", nullptr},
        {"its ending given", U"notes.txt", "notes.txt", nullptr},
        {"its ending in capitals", U"LOG.TXT", "LOG.TXT", nullptr},
        {"another ending", U"table.csv", "table.csv.txt", nullptr},
        {"dot dot", U"..", "", "Not created: \"..\" names a folder, not a file"},
        {"slash", U"a/b", "", "Not created: a file name can't contain \"/\""},
        {"an ending alone", U".txt", "", "Not created: a file needs a name before \".txt\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The form opens empty: nothing of the last name is added to.
        openForm();
        EXPECT_EQ(menu().typedName, "");
        std::vector<sf::Event> typing;
        for (const char32_t ch : c.typed) typing.push_back(FrameHarness::textEvent(static_cast<sf::Uint32>(ch)));
        h.advance(frameStep);
        // The whole name arrives in a single frame, so the form has to take several text events
        // per frame and keep their order.
        h.frame(typing);
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        click(FrameHarness::centreOf(menu().createButton));
        if (c.reason == nullptr) {
            EXPECT_FALSE(menu().newFileFormOpen);
            // fileName is UTF-8, and u8path makes the conversion to a path explicit instead of
            // relying on the platform's narrow encoding.
            EXPECT_TRUE(fs::exists(folder / fs::u8path(c.fileName))) << c.fileName;
            EXPECT_EQ(app().status.message(), "Created " + c.fileName);
        } else {
            // Refused: the form stays, saying why, with the name to correct.
            EXPECT_TRUE(menu().newFileFormOpen);
            EXPECT_EQ(app().status.message(), c.reason);
            // The form shows the reason without the words "Not created: " that the status line
            // puts in front, so they are added back before the comparison.
            EXPECT_EQ("Not created: " + menu().formProblem.getString().toAnsiString(), c.reason);
            const sf::FloatRect form = menu().formBackground.getGlobalBounds();
            const sf::FloatRect reason = menu().formProblem.getGlobalBounds();
            // Checking the top left and bottom right corners is enough, as both shapes are upright
            // rectangles.
            EXPECT_TRUE(form.contains(reason.left, reason.top) &&
                        form.contains(reason.left + reason.width, reason.top + reason.height))
                << "the reason is shown inside the form";
            typeWithKeyHeld(Key::Escape, 0x1B);
            ASSERT_FALSE(menu().newFileFormOpen);
        }
    }
    std::vector<std::string> created;
    // Reads back the whole folder, so a stray file from one of the refused names would show up as
    // well as a missing one from the accepted names.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) created.push_back(entry.path().filename().u8string());
    std::vector<std::string> expected = {"ab.txt",   "caf\xC3\xA9.txt", "plan.txt", "\xE6\xBC\xA2\xE5\xAD\x97.txt",
                                         "\xF0\x9F\x98\x80.txt", "notes.txt", "LOG.TXT", "table.csv.txt"};
    // A directory iterator gives its entries in no fixed order, so both lists are sorted before
    // they are compared.
    std::sort(created.begin(), created.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(created, expected);
}

TEST_F(FileMenuTest, CreateMakesAnEmptyDocumentOnlyUnderAFreeName) {
    // The subfolder exists, so sub/evil would be a path that can be written. Its refusal must
    // therefore come from the slash in the name and not from a failing open.
    fs::create_directories(folder / "sub");
    writeFile(folder / "kept.txt", "KEEP");
    const std::string shown = Paths::asFolder(folder.string());
    const struct {
        const char* label;
        std::string pathText;
        const char* name;
        // Also steers the checks: an empty path means that the form stays open, the name is kept,
        // a reason is shown and the list is not read again.
        fs::path created;      // empty: nothing may be created
        const char* errorLine; // on standard error; null: none
    } cases[] = {
        {"free name", shown, "plan", folder / "plan.txt", nullptr},
        {"folder text without its slash", folder.string(), "draft", folder / "draft.txt", nullptr},
        {"taken name", shown, "kept", {}, "already exists"},
        {"name with a slash", shown, "sub/evil", {}, "can't contain \"/\""},
        {"missing folder", Paths::asFolder(Paths::join(shown, "nowhere")), "plan", {}, "Error opening file for writing.\n"},
        {"no folder shown", "", "plan", {}, "no folder is shown"},
    };
    std::error_code ignored;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        showFolder(c.pathText);
        // A value that tells the two outcomes apart: a successful creation puts the list back to
        // 0, a refused one leaves -72 as it was.
        app().browser.fileScroll = -72;
        openForm();
        h.type(c.name);
        // Cleared after the form is open and filled, so that only readings caused by the click on
        // the button are counted.
        h.directories.requests.clear();
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        click(FrameHarness::centreOf(menu().createButton));

        EXPECT_FALSE(menu().createRequested);
        // A made document closes the form; a refusal keeps it and the name, saying why in it.
        EXPECT_EQ(menu().newFileFormOpen, c.created.empty());
        EXPECT_EQ(menu().typedName, c.created.empty() ? c.name : "");
        EXPECT_EQ(menu().formProblem.getString().isEmpty(), !c.created.empty());
        if (!c.created.empty()) {
            EXPECT_TRUE(fs::is_regular_file(c.created));
            // The error_code overload does not throw, so a file that was not made fails the
            // comparison instead of ending the test with an exception.
            EXPECT_EQ(fs::file_size(c.created, ignored), 0u);
            EXPECT_NE(out.text().find(c.created.string() + "\nFile created and written successfully at " +
                                      c.created.string() + "\n"),
                      std::string::npos)
                << out.text();
            EXPECT_EQ(err.text(), "");
            // The list reads the folder again, from its top.
            EXPECT_EQ(app().browser.fileScroll, 0);
            EXPECT_FALSE(h.directories.requests.empty());
        } else {
            EXPECT_EQ(out.text().find("successfully"), std::string::npos);
            EXPECT_NE(err.text().find(c.errorLine), std::string::npos) << err.text();
            EXPECT_TRUE(h.directories.requests.empty()) << "no reload after a failed creation";
            EXPECT_EQ(app().browser.fileScroll, -72);
            // Typing again clears the reason; Escape closes.
            typeWithKeyHeld(Key::BackSpace, 8);
            EXPECT_TRUE(menu().formProblem.getString().isEmpty());
            // Closes the form for the next case, whose openForm clicks the icon again and expects
            // a fresh form.
            typeWithKeyHeld(Key::Escape, 0x1B);
        }
    }
    EXPECT_EQ(readFile(folder / "kept.txt"), "KEEP");
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
    // With no folder shown, the name must not be resolved against some other place; this looks for
    // one such stray file beside docs.
    EXPECT_FALSE(fs::exists(h.sandbox.path() / "plan.txt"));
}

TEST_F(FileMenuTest, ListingReloadEmptiesTheList) {
    openForm();
    h.type("fresh");
    h.advance(sf::seconds(5.f));
    // A press without its release, because the reload flags are read as the last frame left them
    // and a full click would run one more frame.
    press(FrameHarness::centreOf(menu().createButton));
    EXPECT_TRUE(reloadRequestedInLastFrame());
    EXPECT_EQ(app().browser.entryCount, 0);
    release();
}

TEST_F(FileMenuTest, DeleteDialogKeepsOrRemovesTheOpenDocument) {
    const fs::path doc = openDocument("gone.txt", "secret text");
    click(iconCentre(FileMenu::deleteIcon));
    ASSERT_TRUE(menu().deleteDialogOpen);
    EXPECT_EQ(menu().deleteBackground.getPosition(), sf::Vector2f(740.f, 337.f));
    EXPECT_EQ(menu().deleteButton.getPosition(), sf::Vector2f(640.f, 507.f));
    EXPECT_EQ(menu().deleteLabel.getPosition(), sf::Vector2f(663.f, 519.f));
    EXPECT_EQ(menu().keepButton.getPosition(), sf::Vector2f(890.f, 507.f));
    EXPECT_EQ(menu().keepLabel.getPosition(), sf::Vector2f(918.f, 519.f));
    EXPECT_EQ(menu().deleteTitle.getPosition(), sf::Vector2f(640.f, 287.f));
    EXPECT_EQ(menu().deleteFileName.getString().toAnsiString(), "\"gone.txt\" ?");
    // The dialog opens over the editor; it does not close it.
    EXPECT_TRUE(app().content.editorOpen);

    // Hover is seen in the part of the button sheet that the sprite shows: the pointed button
    // takes the hover frame while the other keeps the normal one.
    h.moveTo(FrameHarness::centreOf(menu().keepButton));
    EXPECT_EQ(menu().keepButton.getTextureRect(), app().style.pictures.frame(Picture::button, SheetFrame::hover));
    EXPECT_EQ(menu().deleteButton.getTextureRect(), app().style.pictures.frame(Picture::button, SheetFrame::normal));
    click(FrameHarness::centreOf(menu().keepButton));
    EXPECT_FALSE(menu().deleteDialogOpen);
    EXPECT_EQ(menu().deleteBackground.getPosition(), sf::Vector2f(999999.f, 99999.f));
    EXPECT_TRUE(fs::exists(doc));

    click(iconCentre(FileMenu::deleteIcon));
    // Opening the dialog and keeping the file come first; the requests are cleared here so that
    // the reading found below belongs to the deletion.
    h.directories.requests.clear();
    StreamCapture out(std::cout);
    click(FrameHarness::centreOf(menu().deleteButton));
    EXPECT_FALSE(fs::exists(doc));
    EXPECT_NE(out.text().find("File deleted successfully.\n"), std::string::npos);
    EXPECT_FALSE(menu().deleteDialogOpen);
    EXPECT_FALSE(app().content.editorOpen);
    EXPECT_FALSE(h.directories.requests.empty());
    // Nothing of the deleted document is left to show, save or export.
    EXPECT_EQ(app().document.openDocument.path, "");
    EXPECT_EQ(app().document.docTitle, "");
    EXPECT_EQ(app().document.editorBuffer.text(), "");

    // With no document open the icon opens no dialog and names nothing.
    click(iconCentre(FileMenu::deleteIcon));
    EXPECT_FALSE(menu().deleteDialogOpen);
    EXPECT_EQ(app().status.message(), "Not deleted: no document is open");
}

// Control and key down for one frame, then up: a chord as the window reports it.
void tapChord(FrameHarness& h, Key key) {
    h.input.keys.insert(Key::LControl);
    h.input.keys.insert(key);
    h.frames(1, frameStep);
    // Empties the held set completely, including keys a test had put there before. The frame with
    // nothing held is what makes the next chord a new press.
    h.input.keys.clear();
    h.frames(1, frameStep);
}

TEST_F(FileMenuTest, TheFormAndTheDeleteDialogWorkFromTheKeyboard) {
    // Ctrl+N opens the form, Enter creates the typed name, and the form closes.
    tapChord(h, Key::N);
    ASSERT_TRUE(menu().newFileFormOpen);
    EXPECT_EQ(menu().formPurpose, FileMenu::FormPurpose::newFile);
    h.tapKey(Key::Enter);
    EXPECT_TRUE(menu().newFileFormOpen) << "an empty name creates nothing";
    EXPECT_TRUE(fs::is_empty(folder));
    h.type("keyed");
    // Enter can also mean a rescan of the drives, so this count serves as the baseline for both
    // the form and, further down, the delete dialog.
    const int scans = h.drives.scans;
    h.tapKey(Key::Enter);
    EXPECT_FALSE(menu().newFileFormOpen);
    EXPECT_FALSE(fs::is_empty(folder));
    EXPECT_EQ(h.drives.scans, scans) << "the form's Enter is no drive rescan";

    // Escape closes it with the name typed so far, which the next opening has forgotten.
    tapChord(h, Key::N);
    h.type("half");
    h.tapKey(Key::Escape);
    EXPECT_FALSE(menu().newFileFormOpen);
    tapChord(h, Key::N);
    EXPECT_EQ(menu().typedName, "");
    h.tapKey(Key::Escape);

    // The delete dialog: Ctrl+D opens it; Enter deletes nothing, the dialog showing no default;
    // Escape keeps the file.
    const fs::path doc = openDocument("kept.txt", "text");
    tapChord(h, Key::D);
    ASSERT_TRUE(menu().deleteDialogOpen);
    h.tapKey(Key::Enter);
    EXPECT_TRUE(menu().deleteDialogOpen);
    EXPECT_TRUE(fs::exists(doc));
    EXPECT_EQ(h.drives.scans, scans) << "nor is the dialog's";
    h.tapKey(Key::Escape);
    EXPECT_FALSE(menu().deleteDialogOpen);
    EXPECT_TRUE(fs::exists(doc));
    EXPECT_TRUE(app().content.editorOpen);
}

TEST_F(FileMenuTest, EachToolBarChordActsOncePerPressAndEscapeClosesItsPopUp) {
    openDocument("chords.txt", "text");
    const struct {
        const char* label;
        Key key;
        // A pointer to member, so that one loop can check a different flag of ContentPanels in
        // each row.
        bool ContentPanels::*opened;
    } cases[] = {
        {"Ctrl+, options", Key::Comma, &ContentPanels::optionsOpen},
        {"Ctrl+E export", Key::E, &ContentPanels::exportOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without Control the key is no command.
        h.tapKey(c.key);
        EXPECT_FALSE(app().content.*c.opened);
        tapChord(h, c.key);
        EXPECT_TRUE(app().content.*c.opened);
        h.tapKey(Key::Escape);
        EXPECT_FALSE(app().content.*c.opened);
    }
    // The tools open from their entries; Escape closes them too.
    for (bool ContentPanels::*tool : {&ContentPanels::generatorOpen, &ContentPanels::donateOpen}) {
        // open takes the panel's enumerator while the checks read its flag, so the flag is mapped
        // to the enumerator here.
        app().content.open(tool == &ContentPanels::generatorOpen ? ContentPanels::generator : ContentPanels::donate);
        h.frames(1, frameStep);
        ASSERT_TRUE(app().content.*tool);
        h.tapKey(Key::Escape);
        EXPECT_FALSE(app().content.*tool);
    }
    // Ctrl+L locks; held, once.
    h.input.keys = {Key::LControl, Key::L};
    // The chord stays down for two more frames after the first, by which time the vault is locked,
    // and it must stay locked.
    h.frames(3, frameStep);
    h.input.keys.clear();
    h.frames(1, frameStep);
    EXPECT_EQ(app().session.stage, VaultStage::locked);
}

TEST_F(FileMenuTest, FailedDeleteKeepsTheDialogAndTriesOncePerClick) {
    // Only the path is set and no file is written, so the dialog opens but the removal fails with
    // a real error from the file system.
    app().document.openDocument.path = (folder / "missing.txt").string();
    fs::create_directories(folder / "folder.txt");
    click(iconCentre(FileMenu::deleteIcon));
    StreamCapture err(std::cerr);

    // Held for many frames: one attempt.
    press(FrameHarness::centreOf(menu().deleteButton));
    // Held for about 0.14 s. The exact comparison below leaves room for one error line, so an
    // attempt repeated while the button is down would fail it.
    h.frames(20, frameStep);
    release();
    EXPECT_EQ(err.text(), "Error deleting file: No such file or directory\n");
    EXPECT_TRUE(menu().deleteDialogOpen);
    click(FrameHarness::centreOf(menu().deleteButton));
    // The capture still holds the first error, hence two in total after the second click.
    EXPECT_EQ(countOf(err.text(), "Error deleting file: "), 2u);

    // A path naming a folder is refused, not removed.
    app().document.openDocument.path = (folder / "folder.txt").string();
    err.clear();
    click(FrameHarness::centreOf(menu().deleteButton));
    EXPECT_EQ(countOf(err.text(), "Error deleting file: "), 1u);
    // An empty directory could be removed by a plain remove call, so its survival shows that the
    // kind of entry is checked first.
    EXPECT_TRUE(fs::is_directory(folder / "folder.txt"));
    EXPECT_TRUE(menu().deleteDialogOpen);
}

TEST_F(FileMenuTest, ControlSSavesOncePerPressHoweverLongItIsHeld) {
    const fs::path doc = openDocument("plan.txt", "first");
    StreamCapture out(std::cout);
    const struct {
        const char* label;
        // The array has a fixed size of two, so the row for S alone names the key twice; inserting
        // it again changes nothing in the held keys.
        std::array<Key, 2> keys;
        int presses;
        std::size_t saves;
    } cases[] = {
        {"left Control and S held for 10 frames", {Key::LControl, Key::S}, 1, 1},
        {"left Control and S pressed three times", {Key::LControl, Key::S}, 3, 3},
        {"right Control and S", {Key::RControl, Key::S}, 1, 1},
        {"S alone", {Key::S, Key::S}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        out.clear();
        for (int i = 0; i < c.presses; ++i) {
            h.input.keys.insert(c.keys.begin(), c.keys.end());
            // Ten frames down and two up make 12 per press, so three presses take 36/144 = 0.25 s
            // and must give three saves. Saving is thus limited per press and not by time, and it
            // happens even if the text has not changed since the last save.
            h.frames(10, frameStep);
            h.input.keys.clear();
            h.frames(2, frameStep);
        }
        EXPECT_EQ(countOf(out.text(), "Saved at: " + doc.string() + "\n"), c.saves);
    }
    // The saved file holds the editor's text under the master key, and the user is told.
    std::string plaintext;
    // The log line alone would not prove the contents, so the file is decrypted with the session's
    // IV and the master key.
    ASSERT_TRUE(decryptedText(app().session.DocumentIv, readFile(doc), plaintext, masterKey));
    EXPECT_EQ(plaintext, "first");
    EXPECT_EQ(app().status.message(), "Saved plan.txt");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::done);
}

TEST_F(FileMenuTest, SaveIconSavesOnceAndTheListIsReadAgainWhereItStands) {
    const fs::path doc = openDocument("plan.txt", "first");
    // Set after SetUp had scripted an empty folder. Three entries let the last check tell a list
    // that was read again from one that was only emptied.
    h.directories.folders[Paths::asFolder(folder.string())] = {{"a.txt", ItemKind::File}, {"b.txt", ItemKind::File}, {"plan.txt", ItemKind::File}};
    // The file still holds "first" at this point, so finding "second" in it later proves that the
    // icon wrote the editor's text.
    ASSERT_TRUE(app().document.editorBuffer.assign("second"));
    app().browser.fileScroll = -36;
    h.advance(sf::seconds(1.f));
    StreamCapture out(std::cout);
    // Counted just before the press and compared after 40 further frames, so a second, delayed
    // reading would be noticed. A save also differs from a creation here: the list keeps its
    // scroll position instead of returning to the top.
    const std::size_t listingsBefore = h.directories.requests.size();
    press(iconCentre(FileMenu::saveIcon));
    // Done by the end of the frame of the press.
    EXPECT_EQ(countOf(out.text(), "Saved at: "), 1u);
    EXPECT_FALSE(app().document.unsaved());
    h.frames(20, frameStep);  // held
    release();
    h.frames(20, frameStep);
    EXPECT_EQ(countOf(out.text(), "Saved at: "), 1u);
    std::string plaintext;
    ASSERT_TRUE(decryptedText(app().session.DocumentIv, readFile(doc), plaintext, masterKey));
    EXPECT_EQ(plaintext, "second");
    EXPECT_EQ(h.directories.requests.size(), listingsBefore + 1) << "one reading of the folder after the save";
    EXPECT_EQ(app().browser.fileScroll, -36) << "the list stays where the user had scrolled it";
    EXPECT_EQ(app().fileListPanel.entries.size(), 3u);
}

// Ctrl+Shift+S held for a few frames, then let go.
void pressSaveAs(FrameHarness& h) {
    // Control and S are down here too, so the menu has to look at Shift to keep this chord from
    // being taken as a plain save.
    h.input.keys.insert({Key::LControl, Key::LShift, Key::S});
    h.frames(3, frameStep);
    h.input.keys.clear();
    h.frames(1, frameStep);
}

// Save As writes the open text as a new document in the folder shown (here not the document's
// own, as for a user whose document sits on a disk that can't be written), and the editor then
// holds that document; the old file is never written.
TEST_F(FileMenuTest, SaveAsWritesANewDocumentInTheFolderShownAndTheEditorHoldsIt) {
    const fs::path elsewhere = h.sandbox.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path old = openDocument("plan.txt", "first");
    // openDocument writes into the folder shown, so the file is moved and the path corrected to
    // get a document that lives somewhere else.
    fs::rename(old, elsewhere / "plan.txt");
    app().document.openDocument.path = (elsewhere / "plan.txt").string();
    // Kept as encrypted bytes. Comparing these shows that the old file was not rewritten at all,
    // even with the same text.
    const std::string oldFile = readFile(elsewhere / "plan.txt");
    h.frames(1, frameStep);
    // Typing goes to the editor after a click on its text; here the new words land at the end,
    // giving "first draft".
    h.clickAt(h.editorTextPoint());
    h.type(" draft");
    ASSERT_TRUE(app().document.unsaved());

    StreamCapture out(std::cout);
    pressSaveAs(h);
    ASSERT_TRUE(menu().newFileFormOpen);
    EXPECT_EQ(menu().formPurpose, FileMenu::FormPurpose::saveAs);
    EXPECT_EQ(menu().prompt.getString().toAnsiString(), "Save as:\n\n<");
    EXPECT_EQ(menu().createLabel.getString().toAnsiString(), "Save As");
    EXPECT_EQ(countOf(out.text(), "Saved at: "), 0u) << "the chord is not Ctrl+S";
    h.type("copy");
    EXPECT_EQ(app().document.editorBuffer.text(), "first draft") << "the name goes to the form only";
    h.directories.requests.clear();
    click(FrameHarness::centreOf(menu().createButton));

    const fs::path copy = folder / "copy.txt";
    EXPECT_FALSE(menu().newFileFormOpen);
    std::string plaintext;
    ASSERT_TRUE(decryptedText(app().session.DocumentIv, readFile(copy), plaintext, masterKey));
    EXPECT_EQ(plaintext, "first draft");
    EXPECT_EQ(readFile(elsewhere / "plan.txt"), oldFile) << "the old file is untouched";
    EXPECT_EQ(app().document.openDocument.path, copy.string());
    EXPECT_EQ(app().document.docTitle, "copy.txt");
    EXPECT_EQ(app().document.openDocument.kind, EntryKind::Text);
    EXPECT_FALSE(app().document.unsaved());
    EXPECT_EQ(app().status.message(), "Saved as copy.txt");
    EXPECT_FALSE(h.directories.requests.empty()) << "the folder is read again";

    // Ctrl+S now writes the new document.
    h.clickAt(h.editorTextPoint());
    // One more character makes the new contents differ from those written by Save As, so the next
    // check can tell that Control+S wrote to the copy.
    h.type("!");
    h.input.keys.insert({Key::LControl, Key::S});
    h.frames(2, frameStep);
    h.input.keys.clear();
    h.frames(1, frameStep);
    std::string again;
    ASSERT_TRUE(decryptedText(app().session.DocumentIv, readFile(copy), again, masterKey));
    EXPECT_EQ(again, "first draft!");
    EXPECT_EQ(readFile(elsewhere / "plan.txt"), oldFile);
}

TEST_F(FileMenuTest, SaveAsRefusesWhatCanNotBeSavedAndTakenNamesSayingWhy) {
    writeFile(folder / "kept.txt", "KEEP");
    fs::create_directories(folder / "box.txt");
    const struct {
        const char* label;
        // The read-only row uses the single byte E9, which is not valid UTF-8 on its own. The
        // read-only mark itself is set by the loop.
        const char* text;      // of the open document; null: none open
        bool readOnly;
        std::string shown;     // the folder shown
        // Null means that the form must not open at all: the refusal comes at the chord, before a
        // name could be typed.
        const char* name;      // typed into the form
        const char* status;    // on the status line
        bool formStays;        // the form stays open, saying why in it
    } cases[] = {
        {"a taken name", "words", false, Paths::asFolder(folder.string()), "kept", "Not saved: kept.txt already exists",
         true},
        {"taken by a folder", "words", false, Paths::asFolder(folder.string()), "box",
         "Not saved: box.txt already exists", true},
        {"a name with a slash", "words", false, Paths::asFolder(folder.string()), "a/b",
         "Not saved: a file name can't contain \"/\"", true},
        {"no folder shown", "words", false, "", "plan", "Not saved: no folder is shown", true},
        {"a read-only text", "caf\xE9", true, Paths::asFolder(folder.string()), nullptr,
         "Not saved: plan.txt is read-only, ", false},
        {"no document", nullptr, false, Paths::asFolder(folder.string()), nullptr,
         "Not saved: no document is open", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        showFolder(c.shown);
        // Drops the document of the previous row, so the row without a document really starts with
        // none.
        app().document.close();
        if (c.text != nullptr) {
            openDocument("plan.txt", c.text);
            app().document.openDocument.readOnly = c.readOnly;
        }
        h.frames(1, frameStep);
        StreamCapture quiet(std::cerr);
        pressSaveAs(h);
        ASSERT_EQ(menu().newFileFormOpen, c.name != nullptr);
        if (c.name != nullptr) {
            h.type(c.name);
            click(FrameHarness::centreOf(menu().createButton));
            EXPECT_TRUE(menu().newFileFormOpen);
            EXPECT_EQ(menu().typedName, c.name);
            EXPECT_FALSE(menu().formProblem.getString().isEmpty());
            typeWithKeyHeld(Key::Escape, 0x1B);
        }
        if (c.status != nullptr) {
            // A search backwards from position 0 can match only at the start, so this tests for a
            // prefix. The read-only message goes on after the comma, and that part is left open.
            EXPECT_EQ(app().status.message().rfind(c.status, 0), 0u) << app().status.message();
        }
        EXPECT_EQ(readFile(folder / "kept.txt"), "KEEP");
        if (c.text != nullptr) {
            // A refused Save As must leave the editor on its old document; otherwise the next save
            // would go to the wrong file.
            EXPECT_EQ(app().document.openDocument.path, (folder / "plan.txt").string());
        }
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Just the two prepared entries and the open document remain, so none of the refused names
    // left a file behind.
    EXPECT_EQ(names, (std::vector<std::string>{"box.txt", "kept.txt", "plan.txt"}));
    EXPECT_TRUE(fs::is_empty(folder / "box.txt"));
}

using FileMenuStart = UnlockedVaultTest;

TEST_F(FileMenuStart, NoReloadWindowBeforeTheFirstSave) {
    h.app->browser.fileScroll = -36;
    // Three frames are about 0.02 s. The plain fixture is used because the SetUp of FileMenuTest
    // would already have moved the clock on by a second.
    h.frames(3, frameStep);  // within 0.1 s of start-up
    EXPECT_EQ(h.app->browser.fileScroll, -36);
    EXPECT_FALSE(h.app->browser.reloadListing);
}

TEST_F(FileMenuTest, MenuStepsNeedTheUnlockedFocusedVault) {
    for (const ClosedGate& gate : closedGates) {
        SCOPED_TRACE(gate.label);
        // A gate pairs a vault stage with a focus state. Both are set before the clicks, so the
        // same three clicks are tried against each closed combination.
        app().session.stage = gate.stage;
        h.input.focused = gate.focused;
        click(iconCentre(FileMenu::newFileIcon));
        click(iconCentre(FileMenu::deleteIcon));
        click(iconCentre(FileMenu::saveIcon));
        EXPECT_FALSE(menu().newFileFormOpen);
        EXPECT_FALSE(menu().deleteDialogOpen);
        EXPECT_FALSE(app().document.openDocument.saveRequested);
    }
}

TEST_F(FileMenuTest, ReportIconOpensTheIssueFormOncePerPressOnlyWhereItIsDrawn) {
    const sf::Vector2f icon = iconCentre(FileMenu::reportIcon);
    press(icon);
    // About 0.2 s with the button down; the single call counted below shows that the page opens on
    // the press and not again in later frames.
    h.frames(30, frameStep);
    release();
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].operation, "openWebPage");
    EXPECT_EQ(h.shell.calls[0].name, Settings::issueReportAddress);
    click(icon);
    EXPECT_EQ(h.shell.calls.size(), 2u);

    // A press that began elsewhere opens nothing when dragged onto the icon.
    press({400.f, 600.f});
    // Moves the pointer directly while the button is still held, so that the icon comes under a
    // press which started elsewhere. A new press() would begin on the icon and defeat the purpose.
    h.input.mouse = sf::Vector2i(icon);
    h.frames(5, frameStep);
    release();
    EXPECT_EQ(h.shell.calls.size(), 2u);

    // The locked and set-up screens draw no icon there, and an unfocused window takes no press.
    for (const ClosedGate& gate : closedGates) {
        SCOPED_TRACE(gate.label);
        app().session.stage = gate.stage;
        h.input.focused = gate.focused;
        click(icon);
        // The count is a running total, so it stays at the two calls made by the valid clicks
        // above.
        EXPECT_EQ(h.shell.calls.size(), 2u);
    }
}

TEST_F(FileMenuTest, DrawnBarFormAndDialogCoverTheWindow) {
    const sf::Image bar = h.captureFrame();
    EXPECT_EQ(bar.getPixel(700, 15), sf::Color(29, 44, 50, 255));
    EXPECT_EQ(bar.getPixel(1470, 29), sf::Color(29, 44, 50, 255)) << "the bar spans the window";
    std::size_t iconPixels = 0;
    for (unsigned x = 25; x < 45; ++x) {
        // Counts the pixels that differ from the bar's colour in the 20 by 20 square at (25, 6),
        // where the new-file icon stands. More than 20 of the 400 are asked for, so the check does
        // not depend on the exact picture.
        for (unsigned y = 6; y < 26; ++y) iconPixels += bar.getPixel(x, y) != sf::Color(29, 44, 50, 255) ? 1 : 0;
    }
    EXPECT_GT(iconPixels, 20u) << "the new-file icon sits on the bar";

    // The same pixel is compared through the whole sequence: changed by the form, back to this
    // colour after Escape, and changed again by the dialog.
    const sf::Color beforeForm = bar.getPixel(700, 400);
    openForm();
    const sf::Image form = h.captureFrame();
    EXPECT_NE(form.getPixel(700, 400), beforeForm);
    // Escape, then the delete dialog in the same place.
    typeWithKeyHeld(Key::Escape, 0x1B);
    EXPECT_EQ(h.captureFrame().getPixel(700, 400), beforeForm);
    // The dialog asks only for a document path, so no file has to exist for it to open and be
    // drawn.
    app().document.openDocument.path = (folder / "shown.txt").string();
    click(iconCentre(FileMenu::deleteIcon));
    EXPECT_NE(h.captureFrame().getPixel(700, 400), beforeForm);

    // Nothing of the menu shows in the locked vault.
    app().session.stage = VaultStage::locked;
    EXPECT_NE(h.captureFrame().getPixel(700, 15), sf::Color(29, 44, 50, 255));
}

}  // namespace
