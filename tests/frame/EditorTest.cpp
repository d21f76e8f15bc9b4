/*
 * Runs the text editor inside the App and checks the text, caret, selection, layout, title and
 * saved file after simulated keys, clicks and wheel turns. EditorTest opens an encrypted document
 * from a sandbox folder; EditorKeysTest adds keys with modifiers and points on single characters,
 * and EditorUnderFormTest puts the file menu's forms over the text. Input set on the harness takes
 * effect when a frame runs, so a test sets input, runs frames and then reads the panel, the model
 * or the buffer. The tables reuse one App for their rows, so a row has to put back whatever would
 * change the next one.
 */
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
#include "documents/FindBar.h"
#include "documents/OpenDocument.h"
#include "platform/SecureRandom.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "crypto/PasswordGenerator.h"
#include "support/UnlockedVaultTest.h"
#include "ui/GlyphWants.h"

namespace {

using Key = sf::Keyboard::Key;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
// Where the context menu's box stands once a choice has closed the menu.
const sf::Vector2f parked(99999.f, 99999.f);
// The fixture's vault, the files written by encrypted() and the checks that decrypt a saved file
// must share this key, or the documents do not open.
const std::string masterKey = "Editor-key-16byt";

// Produces the content of a document file: the ciphertext as hex with a newline at the end. The
// check is an EXPECT because gtest's ASSERT macros can only be used in functions that return void.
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
        // A fatal failure in SetUp keeps the test body from running, so a missing texture or font
        // is reported here and not as a row of missed clicks.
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
        // The title and the flag are not set by opening; without them the buffer would hold the
        // text while the editor stayed closed or showed another name.
        app().document.docTitle = name;
        app().content.editorOpen = true;
    }

    EditorPanel& panel() { return h.app->editorPanel; }
    std::string text() { return app().document.editorBuffer.text(); }

    // The editor's ImGui window if it was submitted in the last frame.
    ImGuiWindow* shownEditor() {
        // ImGui finds the window by the part from ### on, so the lookup works whatever title
        // stands before it. It also keeps windows that are no longer submitted, which is why being
        // found is not enough and Active has to be asked.
        ImGuiWindow* window = ImGui::FindWindowByName("###editor");
        return window != nullptr && window->Active ? window : nullptr;
    }

    // A click in the text gives it the typing.
    void focusField() {
        h.clickAt(h.editorTextPoint());
        ASSERT_TRUE(panel().editor.focused());
    }
    TextModel& model() { return panel().editor.model(); }

    void rightClickAt(sf::Vector2f point) {
        h.moveTo(point);
        h.input.buttons.insert(sf::Mouse::Right);
        h.frames(1);
        h.input.buttons.erase(sf::Mouse::Right);
        // Press and release fall in separate frames, so the App sees the button both down and up.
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
    // With the zoom at 1 the window starts at 30 and is 783 high, so it ends at 813, two pixels
    // above the bottom of the 815-pixel window.
    EXPECT_EQ(window->Size.y, 815.f + 3.f - 35.f);

    // ImGui does not accept an empty window name; the ### part keeps the name from being empty
    // when the title is.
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
    // The request is a flag which the next frame takes up and clears. The file is written in that
    // same frame, so it can be read back straight after.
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
    // The field still has the typing when the buffer is replaced. Two frames give it the chance to
    // write the earlier text back, which must not happen.
    h.frames(2);
    EXPECT_EQ(text(), "second document");
}

TEST_F(EditorTest, ExitButtonClosesTheEditorAndTheDocument) {
    // Opened and not edited, so there is nothing unsaved when the exit button is clicked.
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
    // The zoom keys go in as held keys and not as events, so the zoom repeats with time for as
    // long as they stay down.
    h.input.keys = {Key::LControl, Key::Up};
    h.frames(1, sf::seconds(1.f));
    EXPECT_FLOAT_EQ(panel().zoom, 1.f + step);
    h.frames(3, sf::seconds(0.1f));  // 0.3 s is not more than 0.3 s
    EXPECT_FLOAT_EQ(panel().zoom, 1.f + step);
    // sf::Time counts whole microseconds, so the three steps before made exactly 0.3 seconds and
    // this one brings 0.4, enough for the second zoom step.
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
    // At zoom 1.005 the height works out as 818 - 35.175 = 782.825, which a window on whole pixels
    // can only meet to within one.
    EXPECT_NEAR(window->Size.y, 818.f - 35.f * panel().zoom, 1.f);
}

// The zoom has no lower bound; at zero and below the editor must still draw and take typing.
TEST_F(EditorTest, ZoomAtZeroAndBelowKeepsTheEditorWorking) {
    focusField();
    // The middle value is one arrow step below zero. For all three, 25 * zoom is zero or negative
    // and no usable font size, so the size has to stop at smallestPixels.
    for (float zoom : {0.f, -0.005f, -1.f}) {
        SCOPED_TRACE(zoom);
        panel().zoom = zoom;
        h.frames(2);
        ASSERT_NE(shownEditor(), nullptr);
        EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 1.f);
        EXPECT_FLOAT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FontSize, EditorFonts::smallestPixels);
    }
    // The zoom is still -1 here, the last value of the loop.
    h.type("x");
    h.frames(1);
    EXPECT_NE(text().find('x'), std::string::npos);
}

TEST_F(EditorTest, GeneratedPasswordGoesInAtTheCaret) {
    const std::string original = longText();
    // What the harness's random source yields when its draws start from zero: sixteen generated
    // characters, followed by the two spaces that the insert adds.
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
            // The caret is moved while the context menu is open. The menu stays where it was, so
            // the label can still be chosen, and the password has to follow the caret and not the
            // place of the right click.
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
        const int cursor = static_cast<int>(model().caret());
        const int size = static_cast<int>(original.size());
        // The middle row must have text on both sides of the caret. If the keys had not moved it,
        // the three rows would all test the same place.
        EXPECT_TRUE(c.move == Key::Unknown ? cursor > 0 && cursor < size : cursor == (c.move == Key::Home ? 0 : size))
            << c.name << " at " << cursor;

        // Starting the draws over gives each row the same password, and an empty list leaves only
        // this row's requests in it: sixteen numbers below 75, one for each generated character
        // and none for the spaces.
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
    // Sixteen indices, one for each character, with both ends of the alphabet, 0 and 74, among
    // them. An index shifted by one or a changed order would show in the text.
    h.random.script = {74, 0, 37, 52, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72};
    focusField();
    h.type("pw: ");
    // The text is one short line, so this click leaves the caret at its end and the password is
    // expected after "pw: ".
    rightClickAt(h.editorTextPoint());
    h.clickAt(FrameHarness::centreOf(panel().contextLabel));
    std::string expected;
    for (std::uint32_t index : h.random.script) expected += PasswordGenerator::alphabet[index];
    EXPECT_EQ(text(), "pw: " + expected + "  ");
}

TEST_F(EditorTest, AMenuChoiceThatLeftTheTextInsertsNothingLater) {
    focusField();
    h.type("abc");
    // Chosen over the file list: the click leaves the text, which then takes no password.
    rightClickAt(FrameHarness::centreOf(app().fileListPanel.viewport));
    h.clickAt(FrameHarness::centreOf(panel().contextLabel));
    EXPECT_FALSE(panel().editor.focused());
    h.frames(2);
    EXPECT_FALSE(panel().generateRequested);

    h.clickAt(h.editorTextPoint());
    h.type(" ");
    EXPECT_EQ(text(), "abc ");
    // An empty list shows that no random number was even asked for, so the choice did not generate
    // a password and then drop it.
    EXPECT_TRUE(h.random.bounds.empty());
}

// The menu's insert on its own: at the caret, over the selection, one undo step, and refused
// with a word on the status line when the text is full.
TEST_F(EditorTest, PasswordReplacesTheSelectionAndIsOneUndoStep) {
    const std::string password = "abcdefghijklmnop  ";
    struct Case {
        const char* name;
        std::string text;
        std::size_t anchor, caret;
        std::string expected;
    };
    // The password is 18 bytes, so inserting it here would make the text textLimit + 1 bytes long,
    // one too many.
    const std::string nearlyFull(EditorBuffer::textLimit - 17, 'f');
    const Case cases[] = {
        {"at the caret", "ab cd", 3, 3, "ab " + password + "cd"},
        {"at the end", "abcd", 4, 4, "abcd" + password},
        {"over the selection", "keep SECRET keep", 5, 11, "keep " + password + " keep"},
        {"a selection made backwards", "keep SECRET keep", 11, 5, "keep " + password + " keep"},
        {"one byte short: nothing changes", nearlyFull, 0, 0, nearlyFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("p.txt", c.text);
        h.frames(1);
        // Anchor and caret are byte offsets. Equal values mean a bare caret, and an anchor above
        // the caret is a selection made backwards.
        model().select(c.anchor, c.caret);
        h.random.draws = 0;
        panel().insertPassword();
        EXPECT_TRUE(text() == c.expected);
        // A row whose text is expected to stay the same is the refused one. It has no insert to
        // undo, so it ends after the refusal has been read.
        if (c.expected == c.text) {
            std::string why;
            EXPECT_TRUE(panel().takeRefusal(why));
            EXPECT_NE(why.find("Not inserted"), std::string::npos) << why;
            continue;
        }
        // The caret ends up behind the password whichever way the selection was made: from 11 back
        // to 5 it stands at 5 + 18 = 23.
        EXPECT_EQ(model().caret(), std::min(c.anchor, c.caret) + password.size());
        EXPECT_TRUE(model().undo());
        EXPECT_TRUE(text() == c.text) << "one step takes it out again";
        app().document.markSaved();
    }
}

TEST_F(EditorTest, UnreadableRandomSourceInsertsNothing) {
    // Throws from the first draw, as a random source does when reading it fails.
    class FailingRandom final : public SecureRandom {
    public:
        std::uint32_t below(std::uint32_t) override { throw std::system_error(EIO, std::generic_category()); }
    } failing;
    class NoWants final : public GlyphWants {
    public:
        void want(char32_t) override {}
    } wants;
    EditorBuffer buffer;
    ASSERT_TRUE(buffer.assign("ab "));
    // A panel built by hand, because the App's own one draws from the harness's working random
    // source. It has its own buffer, so the open document is not involved.
    EditorPanel editor(h.time, &failing, h.clipboard, buffer, wants, h.app->style.pictures);
    editor.generateRequested = true;
    StreamCapture err(std::cerr);
    editor.insertPassword();
    EXPECT_EQ(buffer.text(), "ab ");
    // The request is dropped after a failure too, so it cannot fire again later. The exception
    // does not leave insertPassword; it becomes a line on std::cerr.
    EXPECT_FALSE(editor.generateRequested);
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
    // The loss of focus is noticed when an event comes in, so a pointer event is sent, which has
    // nothing to do with keys.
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
        // Hiding leaves the flag up. That is how the editor comes back by itself below, once the
        // stage and the focus are restored.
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

// Built on the plain fixture because EditorTest's SetUp has already run frames with a document
// open. Only the flag and the title are set, which is enough for the window to show.
TEST_F(EditorFirstFrameTest, AnOpenDocumentShowsInTheFirstUnlockedFrame) {
    app().content.editorOpen = true;
    app().document.docTitle = "first.txt";
    h.frames(1);
    ImGuiWindow* window = ImGui::FindWindowByName("###editor");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Active);
    EXPECT_EQ(app().editorPanel.shownTitle, "first.txt");
}

// ---- The widget's keys, pointer, wrap, clipboard and find, through the real App.

struct Stroke {
    // The modifiers default to off, so a table row names only those it needs.
    Key key;
    bool control = false;
    bool shift = false;
};

class EditorKeysTest : public EditorTest {
protected:
    // A key pressed with its modifiers, as the window reports it, then let go.
    void press(const Stroke& stroke) {
        // The modifiers travel in the event, while the held keys get the key itself only. The
        // release comes in a frame of its own, so pressing the same key again counts as a new
        // press.
        sf::Event e = FrameHarness::keyEvent(stroke.key);
        e.key.control = stroke.control;
        e.key.shift = stroke.shift;
        h.input.keys.insert(stroke.key);
        h.advance(frameStep);
        h.frame({e});
        h.input.keys.erase(stroke.key);
        h.frame({FrameHarness::keyEvent(stroke.key, false)});
    }
    void press(Key key, bool control = false, bool shift = false) { press(Stroke{key, control, shift}); }
    // One character a frame, as a person types.
    void typeSlowly(const std::string& typed) {
        // Goes byte by byte, so it suits ASCII only; a character of several UTF-8 bytes would be
        // torn apart.
        for (char c : typed) h.type(std::string(1, c));
    }
    // The screen point in the middle of the character at offset.
    sf::Vector2f pointAt(std::size_t offset) {
        // Three pixels in is still the left half of a character about 14 wide, so a click there
        // puts the caret before it and not after. The point is rounded down because mouse
        // positions are whole pixels.
        const sf::Vector2f at = panel().editor.pointOf(offset);
        return {std::floor(at.x + 3.f), std::floor(at.y + 12.f)};
    }
    TextLayout& layout() { return panel().editor.layout(); }
};

TEST_F(EditorKeysTest, KeysChangeTextCaretAndSelection) {
    const std::string words = "one two three";
    struct Case {
        const char* name;
        std::string text;
        // The state before the strokes, in byte offsets. The last two fields hold the same pair
        // after them, so a key that changes the text rightly but leaves a stray selection still
        // fails.
        std::size_t anchor, caret;
        std::vector<Stroke> strokes;
        std::string expected;
        std::size_t anchorAfter, caretAfter;
    };
    // In the column row the caret starts at column 5, stops at 9, the end of the two-letter line,
    // and goes on to 10 + 5 = 15: the wanted column outlives the short line. Enter follows the
    // text's line ending, so in the CRLF row it adds two bytes and the caret goes from 1 to 3.
    // Ctrl+Right stops at the end of a word, 3, and not at the start of the next.
    const Case cases[] = {
        {"Left collapses a selection to its start", words, 4, 7, {{Key::Left}}, words, 4, 4},
        {"Right collapses it to its end", words, 4, 7, {{Key::Right}}, words, 7, 7},
        {"Shift+Right extends", words, 0, 0, {{Key::Right, false, true}, {Key::Right, false, true}}, words, 0, 2},
        {"Ctrl+Right goes past the next word", words, 0, 0, {{Key::Right, true}}, words, 3, 3},
        {"Ctrl+Shift+Left selects back to a word's start", words, 7, 7, {{Key::Left, true, true}}, words, 7, 4},
        {"End of the row", words, 5, 5, {{Key::End}}, words, 13, 13},
        {"Shift+Home selects to the row's start", words, 5, 5, {{Key::Home, false, true}}, words, 5, 0},
        {"Ctrl+End", "a\nb\nc", 2, 2, {{Key::End, true}}, "a\nb\nc", 5, 5},
        {"Ctrl+Home", "a\nb\nc", 4, 4, {{Key::Home, true}}, "a\nb\nc", 0, 0},
        {"Up and Down keep the column", "abcdef\nab\nabcdef", 5, 5, {{Key::Down}, {Key::Down}}, "abcdef\nab\nabcdef", 15, 15},
        {"Down on the last line goes to the end", "abc\ndef", 5, 5, {{Key::Down}}, "abc\ndef", 7, 7},
        {"Up on the first line goes to the start", "abc\ndef", 1, 1, {{Key::Up}}, "abc\ndef", 0, 0},
        {"Shift+Down extends", "abc\ndef", 1, 1, {{Key::Down, false, true}}, "abc\ndef", 1, 5},
        {"Backspace", words, 3, 3, {{Key::Backspace}}, "on two three", 2, 2},
        {"Backspace takes the selection", words, 4, 8, {{Key::Backspace}}, "one three", 4, 4},
        {"Ctrl+Backspace takes a word", words, 7, 7, {{Key::Backspace, true}}, "one  three", 4, 4},
        {"Delete", words, 0, 0, {{Key::Delete}}, "ne two three", 0, 0},
        {"Ctrl+Delete takes up to the next word's end", words, 3, 3, {{Key::Delete, true}}, "one three", 3, 3},
        {"Backspace takes a CRLF pair whole", "a\r\nb", 3, 3, {{Key::Backspace}}, "ab", 1, 1},
        {"Enter", "ab", 1, 1, {{Key::Enter}}, "a\nb", 2, 2},
        {"Enter in a CRLF text", "a\r\nb", 1, 1, {{Key::Enter}}, "a\r\n\r\nb", 3, 3},
        {"Tab", "ab", 1, 1, {{Key::Tab}}, "a\tb", 2, 2},
        {"Ctrl+A", words, 5, 5, {{Key::A, true}}, words, 0, 13},
        {"Escape changes nothing", words, 0, 5, {{Key::Escape}}, words, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("keys.txt", c.text);
        h.frames(1);
        // Set through the model and not with a click, so each row starts from exact offsets
        // whatever the layout is.
        model().select(c.anchor, c.caret);
        for (const Stroke& stroke : c.strokes) press(stroke);
        EXPECT_EQ(text(), c.expected);
        EXPECT_EQ(model().anchor(), c.anchorAfter);
        EXPECT_EQ(model().caret(), c.caretAfter);
        app().document.markSaved();
    }
}

// Typed words stay when Escape is pressed and the document is saved with Ctrl+S.
TEST_F(EditorKeysTest, EscapeKeepsTypingAndTheSaveHasIt) {
    open("kept.txt", "alpha");
    h.frames(1);
    press(Key::End, true);
    typeSlowly(" beta gamma");
    press(Key::Escape);
    EXPECT_EQ(text(), "alpha beta gamma");
    EXPECT_EQ(panel().shownTitle, "\u2022 kept.txt") << "still unsaved";
    StreamCapture out(std::cout);
    // Ctrl+S goes in as held keys, unlike the strokes sent by press(), and they are let go again
    // before the file is read.
    h.input.keys = {Key::LControl, Key::S};
    h.frames(2);
    h.input.keys.clear();
    h.frames(1);
    std::string saved;
    ASSERT_TRUE(decryptedText(app().session.DocumentIv, readFile(h.sandbox.path() / "kept.txt"), saved, masterKey));
    EXPECT_EQ(saved, "alpha beta gamma");
    EXPECT_EQ(panel().shownTitle, "kept.txt");
}

TEST_F(EditorKeysTest, UndoAndRedoGoByWordAndSurviveASave) {
    // The characters arrive in separate frames, and undo still has to gather them into words. A
    // space belongs to the word before it, so the first undo leaves "alpha " and the second
    // nothing.
    typeSlowly("alpha beta");
    struct Step {
        Stroke stroke;
        const char* text;
    };
    const Step steps[] = {
        {{Key::Z, true}, "alpha "},
        {{Key::Z, true}, ""},
        {{Key::Y, true}, "alpha "},
        {{Key::Z, true, true}, "alpha beta"},
        {{Key::Z, true}, "alpha "},
    };
    for (const Step& step : steps) {
        press(step.stroke);
        EXPECT_EQ(text(), step.text);
    }
    // rfind with position 0 looks at the start only, so this is a test for the prefix that marks
    // an unsaved document.
    EXPECT_TRUE(panel().shownTitle.rfind("\u2022 ", 0) == 0);
    StreamCapture out(std::cout);
    // The save happens with "alpha " in the buffer. The undo after it makes the document unsaved,
    // and the redo brings back the saved text, so the mark has to go without another save.
    app().document.openDocument.saveRequested = true;
    h.frames(1);
    press(Key::Z, true);
    EXPECT_EQ(text(), "") << "the history goes on after a save";
    EXPECT_TRUE(panel().shownTitle.rfind("\u2022 ", 0) == 0) << "an undo past the save is an edit";
    press(Key::Y, true);
    EXPECT_EQ(text(), "alpha ");
    EXPECT_EQ(panel().shownTitle, "notes.txt") << "back to the saved text";
}

TEST_F(EditorKeysTest, PageKeysMoveAScreenfulAndTheCaretStaysInView) {
    open("long.txt", longText() + "\n" + longText());
    h.frames(1);
    // A line of longText is 62 characters, about 870 pixels at 14 each, and the view is about
    // 1,180 wide. No line wraps, so counts of rows can be compared with line numbers.
    const std::size_t visible = panel().editor.visibleRows();
    ASSERT_GT(visible, 5u);
    press(Key::PageDown);
    // caretLine counts from 1 and top().line from 0, so the same line shows as visible + 1 here
    // and as visible below.
    EXPECT_EQ(model().caretLine(), visible + 1);
    EXPECT_EQ(layout().top().line, visible);
    press(Key::End, true);
    EXPECT_EQ(model().caret(), app().document.editorBuffer.size());
    const TextLayout::Place top = layout().top();
    EXPECT_EQ(layout().rowIndex(layout().placeOf(model().caret())) - layout().rowIndex(top), visible - 1)
        << "the caret's row is the last in view";
    press(Key::PageUp);
    EXPECT_EQ(layout().top().line, top.line - visible);
    press(Key::Home, true);
    EXPECT_EQ(layout().top(), (TextLayout::Place{0, 0}));
}

TEST_F(EditorKeysTest, ALongParagraphWrapsAtWordEndsAndTheCaretMovesByRows) {
    std::string paragraph;
    for (int i = 0; paragraph.size() < 700; ++i) paragraph += "word" + std::to_string(i) + " ";
    open("prose.txt", paragraph + "\nnext");
    struct Case {
        float zoom;
        bool wrap;
    };
    // Wrapping is tried at three font sizes, because the widths change with the zoom while the
    // view does not grow with them. The last row turns wrapping off at normal size.
    const Case cases[] = {{1.f, true}, {0.6f, true}, {2.f, true}, {1.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        panel().zoom = c.zoom;
        app().softWrap = c.wrap;
        h.frames(1);
        const std::size_t rows = layout().rowsOf(0);
        if (!c.wrap) {
            EXPECT_EQ(rows, 1u);
            // The row runs on past the view's edge, which follows the caret.
            press(Key::End);
            const sf::FloatRect area = panel().editor.textArea();
            // The end of the row lies some 9,800 pixels along it. Had the view not moved sideways,
            // x would be far to the right of the scroll bar.
            const float x = panel().editor.pointOf(model().caret()).x;
            EXPECT_GT(x, area.left);
            EXPECT_LT(x, area.left + area.width - TextEditor::scrollBarWidth);
            continue;
        }
        // At 25 pixels a character is about 14 wide; the text is about 1,180 wide.
        EXPECT_GE(rows, static_cast<std::size_t>(700 * 14 * c.zoom / 1180));
        // The last row is left out, since it ends with the paragraph and not at a wrap. Written as
        // r + 1 < rows, the condition also holds up for an unsigned count of zero.
        for (std::size_t r = 0; r + 1 < rows; ++r) {
            const TextLayout::Row row = layout().row({0, r});
            EXPECT_EQ(paragraph[row.end - 1], ' ') << "row " << r << " ends after a word";
            // Measured up to the left edge of the space that ends the row. The space itself may
            // hang over the wrap width; the word before it may not.
            EXPECT_LE(layout().xOf(row.end - 1), layout().wrapWidth());
        }
        model().moveTo(2, false);
        press(Key::Down);
        EXPECT_EQ(layout().placeOf(model().caret()), (TextLayout::Place{0, 1}));
        // The offset just behind a wrapped row is also where the next row begins. End has to stop
        // where the caret still counts as being on row 1.
        press(Key::End);
        EXPECT_EQ(layout().placeOf(model().caret()), (TextLayout::Place{0, 1})) << "End stays on the row";
    }
}

// Glyphs added for a script once it is shown are wider than the stand-in first measured: the
// rows are laid out again with them.
TEST_F(EditorKeysTest, RowsFollowTheWidthsOfGlyphsAddedAsTheyAreShown) {
    std::string ideographs;
    for (int i = 0; i < 150; ++i) ideographs += "\xe6\x97\xa5";  // U+65E5
    open("cjk.txt", ideographs);
    h.frames(3);
    const ImFont& font = *ImGui::GetIO().Fonts->Fonts[0];
    ASSERT_NE(font.FindGlyphNoFallback(0x65e5), nullptr) << "the glyph was added";
    const float wide = font.GetCharAdvance(0x65e5);
    const TextLayout::Row first = layout().row({0, 0});
    // The character takes three bytes in UTF-8, so the row's length in bytes divided by three is
    // its number of glyphs.
    const float drawn = static_cast<float>((first.end - first.begin) / 3) * wide;
    EXPECT_LE(drawn, layout().wrapWidth());
    EXPECT_GT(drawn, layout().wrapWidth() - wide);
}

TEST_F(EditorKeysTest, ClicksDragsAndTheWheel) {
    open("click.txt", longText());
    h.frames(1);
    // "Line 10 the quick ..." starts each line; line 3 begins at lineBegin(3).
    const std::size_t line3 = app().document.editorBuffer.lineBegin(3);
    h.clickAt(pointAt(line3 + 5));
    EXPECT_EQ(model().caret(), line3 + 5);
    EXPECT_TRUE(model().selection().empty());

    h.input.keys.insert(Key::LShift);
    sf::Event shifted = FrameHarness::buttonEvent(sf::Mouse::Left, true, sf::Vector2i(pointAt(line3 + 12)));
    h.moveTo(pointAt(line3 + 12));
    // An SFML mouse event carries no modifiers, so Shift is put into ImGui's state by hand. It has
    // to be taken back below, or the later clicks would extend the selection as well.
    ImGui::GetIO().KeyShift = true;
    h.input.buttons.insert(sf::Mouse::Left);
    h.frame({shifted});
    h.input.buttons.erase(sf::Mouse::Left);
    h.frames(1);
    h.input.keys.erase(Key::LShift);
    ImGui::GetIO().KeyShift = false;
    EXPECT_EQ(model().anchor(), line3 + 5) << "Shift+click extends";
    EXPECT_EQ(model().caret(), line3 + 12);

    // A second's pause ends the run of clicks, so the next two count as one double click and the
    // third, made without a pause, as a triple click.
    h.advance(sf::seconds(1.f));
    h.clickAt(pointAt(line3 + 9));  // inside "the"
    h.clickAt(pointAt(line3 + 9));
    EXPECT_EQ(model().selectedText(), "the") << "a double click selects the word";
    h.clickAt(pointAt(line3 + 9));
    EXPECT_EQ(model().selection().begin, line3) << "a triple click selects the line";
    EXPECT_EQ(model().selection().end, app().document.editorBuffer.lineBegin(4));

    // A drag from one character to another selects between them.
    h.advance(sf::seconds(1.f));
    h.moveTo(pointAt(line3 + 1));
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(1);
    h.moveTo(pointAt(line3 + 60));
    h.input.buttons.erase(sf::Mouse::Left);
    h.frames(1);
    EXPECT_EQ(model().anchor(), line3 + 1);
    EXPECT_EQ(model().caret(), line3 + 60);

    // The wheel scrolls three rows a notch and leaves the caret.
    const std::size_t caret = model().caret();
    const sf::Vector2i over(h.editorTextPoint());
    h.frame({FrameHarness::wheelEvent(-2.f, over.x, over.y)});
    // Two notches down make six rows, and the one notch up after it leaves three.
    EXPECT_EQ(layout().top().line, 6u);
    h.frame({FrameHarness::wheelEvent(1.f, over.x, over.y)});
    EXPECT_EQ(layout().top().line, 3u);
    EXPECT_EQ(model().caret(), caret);
}

TEST_F(EditorKeysTest, ControlWheelZoomsByATenthANotch) {
    const sf::Vector2i over(h.editorTextPoint());
    h.moveTo(h.editorTextPoint());
    sf::Event control = FrameHarness::keyEvent(Key::LControl);
    control.key.control = true;
    h.input.keys.insert(Key::LControl);
    // Control has to be down in the App's view before the wheel turns, so it gets a frame of its
    // own.
    h.frame({control});
    h.frame({FrameHarness::wheelEvent(1.f, over.x, over.y)});
    EXPECT_FLOAT_EQ(panel().zoom, 1.1f);
    // Three notches in one event count at once, 1.1 - 0.3 = 0.8, with none of the waiting that the
    // arrow keys have between steps.
    h.frame({FrameHarness::wheelEvent(-3.f, over.x, over.y)});
    EXPECT_FLOAT_EQ(panel().zoom, 0.8f);
    h.input.keys.erase(Key::LControl);
    h.frame({FrameHarness::keyEvent(Key::LControl, false)});
    h.frames(2);
    EXPECT_FLOAT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FontSize, 25.f * 0.8f) << "the font is built at the new size";
    h.frame({FrameHarness::wheelEvent(-1.f, over.x, over.y)});
    EXPECT_FLOAT_EQ(panel().zoom, 0.8f) << "without Control the wheel scrolls";
}

TEST_F(EditorKeysTest, TheScrollBarsThumbDragsTheView) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "row " + std::to_string(i) + "\n";
    open("rows.txt", text);
    h.frames(2);
    const sf::FloatRect area = panel().editor.textArea();
    // With the view at the top the thumb is at the top of the track too, so five pixels down is on
    // the thumb.
    const sf::Vector2f thumb(area.left + area.width - TextEditor::scrollBarWidth / 2.f, area.top + 5.f);
    h.moveTo(thumb);
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(1);
    h.moveTo({thumb.x, area.top + area.height + 100.f});  // dragged past the track's end
    h.input.buttons.erase(sf::Mouse::Left);
    h.frames(1);
    EXPECT_EQ(layout().top().line, 401u - panel().editor.visibleRows()) << "the last row at the bottom";
    // A press on the track above the thumb goes up a page.
    const std::size_t before = layout().top().line;
    // The same point as at the start of the drag, but the thumb is at the bottom now, so the press
    // lands on the bare track.
    h.clickAt({thumb.x, area.top + 5.f});
    EXPECT_EQ(layout().top().line, before - panel().editor.visibleRows());
}

TEST_F(EditorKeysTest, CopyCutAndPasteGoThroughTheClipboard) {
    open("clip.txt", "one two three");
    h.frames(1);
    press(Key::C, true);
    EXPECT_EQ(h.clipboard.count("setText"), 0u) << "nothing selected, nothing copied";
    model().select(4, 7);
    press(Key::C, true);
    EXPECT_EQ(h.clipboard.contents, "two");
    EXPECT_EQ(text(), "one two three");
    press(Key::X, true);
    EXPECT_EQ(h.clipboard.contents, "two");
    EXPECT_EQ(text(), "one  three");
    press(Key::Home, true);
    press(Key::V, true);
    EXPECT_EQ(text(), "twoone  three");
    // The caret stands behind the three pasted bytes and not back at the start.
    EXPECT_EQ(model().caret(), 3u);
    press(Key::Z, true);
    EXPECT_EQ(text(), "one  three") << "a paste is one undo step";

    // A paste takes the text's own line ending.
    open("crlf.txt", "a\r\nb");
    h.frames(1);
    model().moveTo(1, false);
    // The clipboard has a bare newline while the text uses CRLF. Pasted behind the "a", x and y
    // come out with \r\n between them, like the line break that follows.
    h.clipboard.contents = "x\ny";
    press(Key::V, true);
    EXPECT_EQ(text(), "ax\r\ny\r\nb");

    // The copy leaves the clipboard with the lock.
    model().select(0, 2);
    press(Key::C, true);
    ASSERT_EQ(h.clipboard.contents, "ax");
    // Locking has to empty the clipboard, or text copied from an encrypted document could still be
    // pasted once the vault is closed.
    app().lockVault();
    EXPECT_EQ(h.clipboard.contents, "");
}

TEST_F(EditorKeysTest, FindSelectsTheMatchAndTypingReplacesItAfterEscape) {
    open("find.txt", "one two three two");
    h.frames(1);
    // The search starts from the caret. From 0 it selects the match at 4 and not the one at 14.
    model().moveTo(0, false);
    press(Key::F, true);
    ASSERT_TRUE(panel().findBar.isOpen());
    typeSlowly("two");
    EXPECT_EQ(text(), "one two three two") << "typing goes into the bar";
    EXPECT_EQ(panel().findBar.matches().size(), 2u);
    EXPECT_EQ(model().selectedText(), "two");
    press(Key::Escape);
    EXPECT_FALSE(panel().findBar.isOpen());
    EXPECT_EQ(model().selection().begin, 4u) << "the match stays selected";
    // Escape gave the typing back to the text with the match still selected, so a single character
    // replaces all of "two".
    h.type("2");
    EXPECT_EQ(text(), "one 2 three two");

    // Replace all is one step for Ctrl+Z.
    press(Key::H, true);
    ASSERT_EQ(panel().findBar.mode(), FindBar::Mode::replace);
    model().moveTo(0, false);
    panel().findBar.replaceEvery(model());
    h.frames(1);
    press(Key::Escape);
    // The exact result is left open. What counts is that the text did change, so that the one
    // Ctrl+Z after it has something to bring back.
    EXPECT_TRUE(text() != "one 2 three two");
    press(Key::Z, true);
    EXPECT_EQ(text(), "one 2 three two");
}

TEST_F(EditorKeysTest, TheStatusRowCountsLinesColumnsSelectionAndWords) {
    // The literal is split after \xa9 because a hex escape takes in all hex digits that follow,
    // and the "e" of the next word part is one.
    open("count.txt", "one two\nthr\xc3\xa9" "e four");
    h.frames(1);
    struct Case {
        std::size_t anchor, caret;
        const char* row;
    };
    const Case cases[] = {
        {0, 0, "Ln 1, Col 1   4 words"},
        {13, 13, "Ln 2, Col 5   4 words"},
        {0, 3, "Ln 1, Col 4   3 characters selected   4 words"},
        {9, 8, "Ln 2, Col 1   1 character selected   4 words"},
    };
    for (const Case& c : cases) {
        model().select(c.anchor, c.caret);
        h.frames(1);
        EXPECT_EQ(panel().statusRow, c.row);
    }
}

TEST_F(EditorKeysTest, TypingPastTheLimitIsRefusedOnTheStatusLine) {
    // Leaves room for exactly one byte. Of "ab" the first letter fits and the second is refused by
    // itself, so the text keeps the "a".
    const std::string full(EditorBuffer::textLimit - 1, 'f');
    open("full.txt", full);
    h.frames(1);
    press(Key::End, true);
    h.type("ab");
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of nearly a million
    // bytes.
    EXPECT_TRUE(text() == full + "a");
    EXPECT_EQ(app().status.message(), "Not typed: 1 byte would pass the document's limit of 999998 bytes");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
}

}  // namespace

// The New-File form and the delete dialog are drawn over the editor by the window, not by the
// editor's toolkit: clicks and typing meant for them must not reach the text under them.
class EditorUnderFormTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        open("note.txt", "alpha");
        // The file menu creates files in the browser's folder, so it has to point at the sandbox
        // for fresh.txt to appear there.
        app().browser.pathText = Paths::asFolder(h.sandbox.path().string());
        h.frames(2);
    }
    FileMenu& menu() { return app().fileMenu; }
};

TEST_F(EditorUnderFormTest, TheNewFileFormTakesTheClickAndTheName) {
    focusField();
    h.clickAt(FrameHarness::centreOf(menu().icons[FileMenu::newFileIcon]));
    ASSERT_TRUE(menu().newFileFormOpen);
    // The field gives up the typing when it next runs with the form open, so a frame has to pass
    // before the focus is checked.
    h.frames(1);
    EXPECT_FALSE(panel().editor.focused()) << "the editor's text lets go while the form is open";
    // The form's field lies over the editor's text.
    h.clickAt(FrameHarness::centreOf(menu().nameField));
    EXPECT_FALSE(panel().editor.focused());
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
    // Only "fresh" was typed; the form adds the extension.
    EXPECT_TRUE(std::filesystem::exists(h.sandbox.path() / "fresh.txt"));
    // Creating a file leaves the open document in the editor, so the text must still be the one
    // from note.txt.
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
    // The click decides where the caret goes, so the test looks for the character anywhere in the
    // text.
    EXPECT_NE(text().find('!'), std::string::npos);
}

TEST_F(EditorUnderFormTest, TheDeleteDialogKeepsTypingOutOfTheDocument) {
    focusField();
    h.clickAt(FrameHarness::centreOf(menu().icons[FileMenu::deleteIcon]));
    ASSERT_TRUE(menu().deleteDialogOpen);
    // The point lies in the text under the dialog. Neither this click nor the typing after it may
    // give the editor its focus back.
    h.clickAt(h.editorTextPoint());
    h.type("zz");
    EXPECT_EQ(text(), "alpha");
    EXPECT_FALSE(panel().editor.focused());
    h.clickAt(FrameHarness::centreOf(menu().keepButton));
    EXPECT_FALSE(menu().deleteDialogOpen);
}
