#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "crypto/DocumentCipher.h"
#include "documents/EditorPanel.h"
#include "documents/FileMenu.h"
#include "documents/OpenDocument.h"
#include "platform/SecureRandom.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "crypto/PasswordGenerator.h"
#include "support/UnlockedVaultTest.h"

namespace {

using Key = sf::Keyboard::Key;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
const sf::Vector2f parked(99999.f, 99999.f);
const std::string masterKey = "Editor-key-16byt";

std::string encrypted(const std::string& plaintext) {
    std::string hex;
    EXPECT_TRUE(DocumentCipher::encryptChecked(std::array<unsigned char, 16>{}.data(), plaintext, hex, masterKey));
    return hex + "\n";
}

// The pointer goes through the view's float mapping, so positions match to within rounding.
void expectNear(sf::Vector2f actual, sf::Vector2f expected) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f);
    EXPECT_NEAR(actual.y, expected.y, 0.01f);
}

// Enough long lines that a click anywhere in the editor lands in the middle of the text.
std::string longText() {
    std::string text;
    for (int line = 0; line < 40; ++line) {
        text += "Line " + std::to_string(line + 10) + " the quick brown fox jumps over the lazy dog 0123456789\n";
    }
    return text + "last";
}

// The unlocked vault with a document open in the editor.
class EditorTest : public UnlockedVaultTest {
protected:
    EditorTest() : UnlockedVaultTest(masterKey) {}

    void SetUp() override {
        open("notes.txt", "");
        h.advance(sf::seconds(1.f));
        h.frames(2);
        ASSERT_GT(panel().exitButton.getGlobalBounds().width, 0.f) << "textures missing";
        ASSERT_GT(panel().contextLabel.getGlobalBounds().width, 0.f) << "font missing";
    }

    // Opens a document the way the file list does: open first, then title and flag.
    void open(const std::string& name, const std::string& plaintext) {
        const std::filesystem::path path = h.sandbox.path() / name;
        writeFile(path, encrypted(plaintext));
        StreamCapture out(std::cout);
        std::string whyNot;
        ASSERT_TRUE(openEncryptedDocument(app().document.openDocument, path.string(), masterKey, app().session.DocumentIv,
                                          app().document.editorBuffer, whyNot));
        app().document.docTitle = name;
        app().content.editorOpen = true;
    }

    EditorPanel& panel() { return h.app->editorPanel; }
    std::string text() { return app().document.editorBuffer.text(); }

    // The editor's ImGui window if it was submitted in the last frame.
    ImGuiWindow* shownEditor() {
        ImGuiWindow* window = ImGui::FindWindowByName("###editor");
        return window != nullptr && window->Active ? window : nullptr;
    }

    // A click in the text field makes it the active one.
    void focusField() {
        h.clickAt(h.editorTextPoint());
        ASSERT_NE(ImGui::GetActiveID(), 0u);
    }

    void rightClickAt(sf::Vector2f point) {
        h.moveTo(point);
        h.input.buttons.insert(sf::Mouse::Right);
        h.frames(1);
        h.input.buttons.erase(sf::Mouse::Right);
        h.frames(1);
    }
};

TEST_F(EditorTest, WindowShowsTheDocumentBesideTheSidePanel) {
    ImGuiWindow* window = shownEditor();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->Name, "notes.txt###editor");
    EXPECT_EQ(window->Pos.x, 280.f);
    EXPECT_EQ(window->Pos.y, 30.f);
    EXPECT_EQ(window->Size.x, 1480.f - 280.f);
    EXPECT_EQ(window->Size.y, 815.f + 3.f - 35.f);
    EXPECT_EQ(ImGui::GetIO().UserData, &panel());

    app().document.docTitle = "";
    h.frames(1);
    EXPECT_NE(shownEditor(), nullptr) << "an empty title still shows the editor";
}

TEST_F(EditorTest, TypingAndBackspaceEditTheBuffer) {
    focusField();
    h.type("Hi there");
    EXPECT_EQ(text(), "Hi there");
    h.tapKey(Key::Backspace);
    EXPECT_EQ(text(), "Hi ther");
    h.tapKey(Key::Tab);
    h.type("x");
    EXPECT_EQ(text(), "Hi ther\tx") << "Tab is typed into the text";
}

TEST_F(EditorTest, SaveRequestWritesTheEditedText) {
    focusField();
    h.type("secret plans");
    app().document.openDocument.saveRequested = true;
    StreamCapture out(std::cout);
    h.frames(1);
    EXPECT_FALSE(app().document.openDocument.saveRequested);
    std::string saved;
    ASSERT_TRUE(decryptedText(app().session.DocumentIv, readFile(h.sandbox.path() / "notes.txt"), saved,
                                               masterKey));
    EXPECT_EQ(saved, "secret plans");
    EXPECT_NE(out.text().find("Saved at: "), std::string::npos);
}

TEST_F(EditorTest, ANewlyOpenedDocumentIsNotOverwrittenByTheActiveField) {
    focusField();
    h.type("first document");
    open("second.txt", "second document");
    h.frames(2);
    EXPECT_EQ(text(), "second document");
}

TEST_F(EditorTest, ExitButtonClosesTheEditorAndTheDocument) {
    open("kept.txt", "kept");
    h.frames(1);
    h.clickAt(FrameHarness::centreOf(panel().exitButton));
    EXPECT_FALSE(app().content.editorOpen);
    h.frames(1);
    EXPECT_EQ(shownEditor(), nullptr);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(app().document.openDocument.path, "");
}

TEST_F(EditorTest, ControlArrowsZoomOncePerThirdOfASecond) {
    const float step = 0.005f;
    h.input.keys = {Key::LControl, Key::Up};
    h.frames(1, sf::seconds(1.f));
    EXPECT_FLOAT_EQ(panel().zoom, 1.f + step);
    h.frames(3, sf::seconds(0.1f));  // 0.3 s is not more than 0.3 s
    EXPECT_FLOAT_EQ(panel().zoom, 1.f + step);
    h.frames(1, sf::seconds(0.1f));
    EXPECT_FLOAT_EQ(panel().zoom, 1.f + 2 * step);

    h.input.keys = {Key::LControl, Key::Down};
    h.frames(1, sf::seconds(0.4f));
    EXPECT_FLOAT_EQ(panel().zoom, 1.f + step);

    h.input.keys = {Key::Up};
    h.frames(1, sf::seconds(1.f));
    EXPECT_FLOAT_EQ(panel().zoom, 1.f + step) << "no zoom without Control";

    // The font is built at the zoom's size, not the atlas stretched.
    EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 1.f);
    EXPECT_FLOAT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FontSize, 25.f * panel().zoom);
    ImGuiWindow* window = shownEditor();
    ASSERT_NE(window, nullptr);
    // ImGui keeps windows on whole pixels.
    EXPECT_NEAR(window->Pos.y, 35.f * panel().zoom - 5.f, 1.f);
    EXPECT_NEAR(window->Size.y, 818.f - 35.f * panel().zoom, 1.f);
}

// The zoom has no lower bound; at zero and below the editor must still draw and take typing.
TEST_F(EditorTest, ZoomAtZeroAndBelowKeepsTheEditorWorking) {
    focusField();
    for (float zoom : {0.f, -0.005f, -1.f}) {
        SCOPED_TRACE(zoom);
        panel().zoom = zoom;
        h.frames(2);
        ASSERT_NE(shownEditor(), nullptr);
        EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 1.f);
        EXPECT_FLOAT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FontSize, EditorFonts::smallestPixels);
    }
    h.type("x");
    h.frames(1);
    EXPECT_NE(text().find('x'), std::string::npos);
}

TEST_F(EditorTest, GeneratedPasswordTakesTheQueuedSpacesPlaceAtTheCursor) {
    const std::string original = longText();
    const std::string password = "abcdefghijklmnop  ";
    struct Case {
        const char* name;
        Key move;  // with Control, moves the cursor after the right click; Unknown leaves it there
    };
    const Case cases[] = {
        {"start", Key::Home},
        {"middle", Key::Unknown},
        {"end", Key::End},
    };
    for (const Case& c : cases) {
        open("long.txt", original);
        h.frames(1);
        focusField();
        ASSERT_EQ(text(), original) << c.name;
        // The right click puts the cursor where it was made; the keys then move it.
        const sf::Vector2f menuAt = h.editorTextPoint();
        rightClickAt(menuAt);
        expectNear(panel().contextBox.getPosition(), menuAt);
        if (c.move != Key::Unknown) {
            sf::Event press = FrameHarness::keyEvent(c.move);
            press.key.control = true;
            h.input.keys.insert(c.move);
            h.advance(frameStep);
            h.frame({press});
            h.input.keys.erase(c.move);
            h.frame({FrameHarness::keyEvent(c.move, false)});
        }
        const sf::Vector2f label = FrameHarness::centreOf(panel().contextLabel);
        h.moveTo(label);
        expectNear(panel().contextHighlight.getPosition(), menuAt);  // highlighted under the pointer
        const int cursor = ImGui::GetInputTextState(ImGui::GetActiveID())->GetCursorPos();
        const int size = static_cast<int>(original.size());
        EXPECT_TRUE(c.move == Key::Unknown ? cursor > 0 && cursor < size : cursor == (c.move == Key::Home ? 0 : size))
            << c.name << " at " << cursor;

        h.random.bounds.clear();
        h.random.draws = 0;
        h.clickAt(label);
        EXPECT_EQ(panel().contextBox.getPosition(), parked) << c.name;
        // Every character of the text stays; the password stands where the cursor was.
        const std::string expected = original.substr(0, static_cast<std::size_t>(cursor)) + password +
                                     original.substr(static_cast<std::size_t>(cursor));
        EXPECT_TRUE(text() == expected) << c.name << " at " << cursor << ", found at " << text().find(password);
        EXPECT_EQ(h.random.bounds, std::vector<std::uint32_t>(16, 75u)) << c.name;
        EXPECT_FALSE(panel().generateRequested) << c.name;

        // Typing goes on right after the password.
        h.type("!");
        EXPECT_TRUE(text() == original.substr(0, static_cast<std::size_t>(cursor)) + password + "!" +
                                  original.substr(static_cast<std::size_t>(cursor)))
            << c.name;
        // Back to the file's text, so the next row opens without a question.
        app().document.markSaved();
    }
}

TEST_F(EditorTest, PasswordCharactersComeFromTheAlphabet) {
    h.random.script = {74, 0, 37, 52, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72};
    focusField();
    h.type("pw: ");
    rightClickAt(h.editorTextPoint());
    h.clickAt(FrameHarness::centreOf(panel().contextLabel));
    std::string expected;
    for (std::uint32_t index : h.random.script) expected += PasswordGenerator::alphabet[index];
    EXPECT_EQ(text(), "pw: " + expected + "  ");
}

TEST_F(EditorTest, MenuSpaceThatReachesNoFieldDoesNotCaptureLaterTyping) {
    focusField();
    h.type("abc");
    // Chosen over the file list: the click leaves the text field, so the space goes nowhere.
    rightClickAt(FrameHarness::centreOf(app().fileListPanel.viewport));
    h.clickAt(FrameHarness::centreOf(panel().contextLabel));
    h.frames(2);
    EXPECT_FALSE(panel().generateRequested);

    h.clickAt(h.editorTextPoint());
    h.type(" ");
    EXPECT_EQ(text(), "abc ");
    EXPECT_TRUE(h.random.bounds.empty());
}

TEST_F(EditorTest, BackspaceInTheFrameOfTheSpaceLeavesTheUsersText) {
    focusField();
    h.type("abc");
    rightClickAt(h.editorTextPoint());
    const sf::Vector2f label = FrameHarness::centreOf(panel().contextLabel);
    h.moveTo(label);
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(1);
    h.input.buttons.erase(sf::Mouse::Left);
    // The space arrives in this frame and the Backspace deletes it again.
    h.input.keys.insert(Key::Backspace);
    h.advance(frameStep);
    h.frame({FrameHarness::keyEvent(Key::Backspace)});
    h.input.keys.erase(Key::Backspace);
    h.frame({FrameHarness::keyEvent(Key::Backspace, false)});
    EXPECT_EQ(text(), "abc");
}

// The callback on its own, over small buffers whose size stands in for the editor's capacity.
TEST_F(EditorTest, PasswordIsInsertedOnlyAfterTheQueuedSpaceAndOnlyIfItFits) {
    struct Case {
        const char* name;
        std::string text;
        int cursor;
        int bufferSize;
        std::string expected;
    };
    const std::string password = "abcdefghijklmnop  ";
    const Case cases[] = {
        {"space at the cursor", "ab cd", 3, 100, "ab" + password + "cd"},
        {"space at the end", "abcd ", 5, 100, "abcd" + password},
        {"just fits", "ab cd", 3, 5 + 18 + 2, "ab" + password + "cd"},
        {"one byte short: space stays", "ab cd", 3, 5 + 18 + 1, "ab cd"},
        {"no space before the cursor", "abcd", 2, 100, "abcd"},
        {"cursor at the start", " abc", 0, 100, " abc"},
    };
    for (const Case& c : cases) {
        std::vector<char> bytes(static_cast<std::size_t>(c.bufferSize), '\0');
        std::copy(c.text.begin(), c.text.end(), bytes.begin());
        ImGuiInputTextCallbackData data;
        data.EventFlag = ImGuiInputTextFlags_CallbackEdit;
        data.Flags = ImGuiInputTextFlags_AllowTabInput | ImGuiInputTextFlags_CallbackEdit;
        data.Buf = bytes.data();
        data.BufTextLen = static_cast<int>(c.text.size());
        data.BufSize = c.bufferSize;
        data.CursorPos = data.SelectionStart = data.SelectionEnd = c.cursor;
        h.random.draws = 0;
        h.random.bounds.clear();
        panel().generateRequested = true;

        panel().insertPassword(data);
        EXPECT_EQ(std::string(data.Buf), c.expected) << c.name;
        EXPECT_EQ(data.BufTextLen, static_cast<int>(c.expected.size())) << c.name;
        EXPECT_EQ(data.BufDirty, c.expected != c.text) << c.name;
        if (data.BufDirty) {
            EXPECT_EQ(data.CursorPos, c.cursor - 1 + static_cast<int>(password.size())) << c.name;
        }
        EXPECT_FALSE(panel().generateRequested) << c.name;
    }
}

TEST_F(EditorTest, UnreadableRandomSourceInsertsNothing) {
    class FailingRandom final : public SecureRandom {
    public:
        std::uint32_t below(std::uint32_t) override { throw std::system_error(EIO, std::generic_category()); }
    } failing;
    EditorPanel editor(h.time, &failing);
    char bytes[64] = "ab ";
    ImGuiInputTextCallbackData data;
    data.EventFlag = ImGuiInputTextFlags_CallbackEdit;
    data.Buf = bytes;
    data.BufTextLen = 3;
    data.BufSize = sizeof bytes;
    data.CursorPos = 3;
    editor.generateRequested = true;
    StreamCapture err(std::cerr);
    editor.insertPassword(data);
    EXPECT_STREQ(bytes, "ab ");
    EXPECT_FALSE(data.BufDirty);
    EXPECT_NE(err.text().find("Error generating password"), std::string::npos);
}

TEST_F(EditorTest, KeyHeldFollowsKeysAndFocus) {
    const sf::Event press = FrameHarness::keyEvent(Key::A, true);
    const sf::Event release = FrameHarness::keyEvent(Key::A, false);
    h.frame({press});
    EXPECT_TRUE(panel().keyHeld);
    EXPECT_TRUE(app().session.keyActivity);
    h.frame({release});
    EXPECT_FALSE(panel().keyHeld);
    EXPECT_FALSE(app().session.keyActivity);

    h.frame({press});
    h.input.focused = false;
    h.frame({h.pointerEvent()});
    EXPECT_FALSE(panel().keyHeld) << "any event without focus clears it";
    h.frame({press});
    EXPECT_FALSE(panel().keyHeld) << "keys pressed without focus are not activity";
}

TEST_F(EditorTest, EditorHidesOutsideTheUnlockedStageAndWithoutFocus) {
    struct Case {
        const char* name;
        VaultStage stage;
        bool focused;
    };
    const Case cases[] = {
        {"locked", VaultStage::locked, true},
        {"unfocused", VaultStage::unlocked, false},
    };
    for (const Case& c : cases) {
        app().session.stage = c.stage;
        h.input.focused = c.focused;
        h.frames(1);
        EXPECT_EQ(shownEditor(), nullptr) << c.name;
        EXPECT_TRUE(app().content.editorOpen) << c.name;

        app().session.stage = VaultStage::unlocked;
        h.input.focused = true;
        h.frames(1);
        EXPECT_NE(shownEditor(), nullptr) << c.name;
    }
}

// The editor follows the options pop-up as it stands when the editor runs, not as a flag the
// pop-up's step left behind in the frame before.
TEST_F(EditorTest, AnOpenOptionsPopUpHidesTheEditorInThatFrame) {
    app().content.optionsOpen = true;
    h.frames(1);
    EXPECT_EQ(shownEditor(), nullptr);
    EXPECT_FALSE(app().content.editorOpen) << "the pop-up keeps the editor closed";
}

// A document open when the vault comes up (reopened or restored at the unlock) shows in that
// first frame: nothing the options step does later in the frame holds it back.
using EditorFirstFrameTest = UnlockedVaultTest;

TEST_F(EditorFirstFrameTest, AnOpenDocumentShowsInTheFirstUnlockedFrame) {
    app().content.editorOpen = true;
    app().document.docTitle = "first.txt";
    h.frames(1);
    ImGuiWindow* window = ImGui::FindWindowByName("###editor");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Active);
    EXPECT_EQ(app().editorPanel.shownTitle, "first.txt");
}

}  // namespace

// The New-File form and the delete dialog are drawn over the editor by the window, not by the
// editor's toolkit: clicks and typing meant for them must not reach the text under them.
class EditorUnderFormTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        open("note.txt", "alpha");
        app().browser.pathText = Paths::asFolder(h.sandbox.path().string());
        h.frames(2);
    }
    FileMenu& menu() { return app().fileMenu; }
};

TEST_F(EditorUnderFormTest, TheNewFileFormTakesTheClickAndTheName) {
    focusField();
    h.clickAt(FrameHarness::centreOf(menu().icons[FileMenu::newFileIcon]));
    ASSERT_TRUE(menu().newFileFormOpen);
    h.frames(1);
    EXPECT_EQ(ImGui::GetActiveID(), 0u) << "the editor's field lets go while the form is open";
    // The form's field lies over the editor's text.
    h.clickAt(FrameHarness::centreOf(menu().nameField));
    EXPECT_EQ(ImGui::GetActiveID(), 0u);
    h.type("fresh");
    EXPECT_EQ(menu().typedName, "fresh");
    EXPECT_EQ(text(), "alpha");

    // The form reads its button as events come in.
    StreamCapture out(std::cout);
    h.moveTo(FrameHarness::centreOf(menu().createButton));
    h.input.buttons.insert(sf::Mouse::Left);
    h.frame({FrameHarness::mouseMoveEvent(h.input.mouse.x, h.input.mouse.y)});
    h.input.buttons.erase(sf::Mouse::Left);
    h.frames(1);
    ASSERT_FALSE(menu().newFileFormOpen);
    EXPECT_TRUE(std::filesystem::exists(h.sandbox.path() / "fresh.txt"));
    EXPECT_EQ(text(), "alpha");

    // Saved afterwards, the open document holds its own text only.
    app().document.openDocument.saveRequested = true;
    h.frames(1);
    std::string saved;
    ASSERT_TRUE(decryptedText(app().session.DocumentIv, readFile(h.sandbox.path() / "note.txt"), saved,
                                               masterKey));
    EXPECT_EQ(saved, "alpha");
    // With the form gone the editor takes clicks and typing again.
    focusField();
    h.type("!");
    EXPECT_NE(text().find('!'), std::string::npos);
}

TEST_F(EditorUnderFormTest, TheDeleteDialogKeepsTypingOutOfTheDocument) {
    focusField();
    h.clickAt(FrameHarness::centreOf(menu().icons[FileMenu::deleteIcon]));
    ASSERT_TRUE(menu().deleteDialogOpen);
    h.clickAt(h.editorTextPoint());
    h.type("zz");
    EXPECT_EQ(text(), "alpha");
    EXPECT_EQ(ImGui::GetActiveID(), 0u);
    h.clickAt(FrameHarness::centreOf(menu().keepButton));
    EXPECT_FALSE(menu().deleteDialogOpen);
}
