// The find bar in the running App: its shortcuts reach it through the editor, its matches and
// replacements land in the document (and mark it unsaved), its buttons take the pointer, the
// text under it does not, and a lock wipes what was looked for.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "crypto/DocumentCipher.h"
#include "documents/EditorPanel.h"
#include "documents/OpenDocument.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

using Key = sf::Keyboard::Key;
using Part = FindBar::Part;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
const std::string masterKey = "FindBar-key-16by";

std::string encrypted(const std::string& plaintext) {
    std::string hex;
    EXPECT_TRUE(DocumentCipher::encryptChecked(std::array<unsigned char, 16>{}.data(), plaintext, hex, masterKey));
    return hex + "\n";
}

sf::Vector2f middle(const sf::FloatRect& box) { return {box.left + box.width / 2.f, box.top + box.height / 2.f}; }

class FindBarAppTest : public UnlockedVaultTest {
protected:
    FindBarAppTest() : UnlockedVaultTest(masterKey) {}

    // Opens a document the way the file list does, and gives its text the keys with a click.
    void open(const std::string& plaintext) {
        const std::filesystem::path path = h.sandbox.path() / "notes.txt";
        writeFile(path, encrypted(plaintext));
        StreamCapture out(std::cout);
        std::string whyNot;
        ASSERT_TRUE(openEncryptedDocument(app().document.openDocument, path.string(), masterKey, app().session.DocumentIv,
                                          app().document.editorBuffer, whyNot));
        app().document.docTitle = "notes.txt";
        app().content.editorOpen = true;
        h.advance(sf::seconds(1.f));
        h.frames(2);
        h.clickAt(h.editorTextPoint());
        h.frames(1);
        model().moveTo(0, false);
    }

    // A key with modifiers held, as the window reports it, for one frame; text it typed too.
    void chord(Key key, bool control, bool shift = false, bool alt = false, sf::Uint32 typed = 0) {
        const Key mods[] = {Key::LControl, Key::LShift, Key::LAlt};
        const bool held[] = {control, shift, alt};
        for (int i = 0; i < 3; ++i) {
            if (held[i]) h.input.keys.insert(mods[i]);
        }
        h.input.keys.insert(key);
        sf::Event down = FrameHarness::keyEvent(key, true);
        down.key.control = control;
        down.key.shift = shift;
        down.key.alt = alt;
        std::vector<sf::Event> events{down};
        if (typed != 0) events.push_back(FrameHarness::textEvent(typed));
        h.advance(frameStep);
        h.frame(events);
        h.input.keys.clear();
        h.advance(frameStep);
        h.frame({FrameHarness::keyEvent(key, false)});
    }

    EditorPanel& panel() { return h.app->editorPanel; }
    FindBar& bar() { return panel().findBar; }
    TextModel& model() { return panel().editor.model(); }
    std::string text() { return app().document.editorBuffer.text(); }
    TextModel::Range selection() { return model().selection(); }
};

TEST_F(FindBarAppTest, FindThenEscapeLeavesTheMatchSelectedAndTypingReplacesIt) {
    open("alpha beta gamma beta delta");
    chord(Key::F, true);
    ASSERT_TRUE(bar().isOpen());
    h.type("beta");
    EXPECT_EQ(bar().findText().text(), "beta");
    EXPECT_EQ(text(), "alpha beta gamma beta delta") << "the find text went into the document";
    EXPECT_EQ(bar().message(), "1 of 2");
    h.tapKey(Key::Enter);
    EXPECT_EQ(selection().begin, 17u);
    EXPECT_EQ(bar().message(), "2 of 2");
    h.tapKey(Key::Escape);
    EXPECT_FALSE(bar().isOpen());
    EXPECT_EQ(selection().begin, 17u);
    EXPECT_EQ(selection().end, 21u);
    h.type("X");
    EXPECT_EQ(text(), "alpha beta gamma X delta");
    EXPECT_TRUE(app().document.unsaved());
}

TEST_F(FindBarAppTest, ReplaceAllMarksTheDocumentAndIsOneUndo) {
    open("one two one two one");
    chord(Key::H, true);
    h.type("one");
    h.tapKey(Key::Tab);
    h.type("1");
    chord(Key::Enter, true);
    EXPECT_EQ(text(), "1 two 1 two 1");
    EXPECT_EQ(bar().message(), "3 replaced");
    EXPECT_TRUE(app().document.unsaved());
    h.tapKey(Key::Escape);
    chord(Key::Z, true);
    EXPECT_EQ(text(), "one two one two one");
    EXPECT_FALSE(app().document.unsaved());
}

TEST_F(FindBarAppTest, ButtonsTakeThePointerAndTheTextUnderTheBarDoesNot) {
    std::string lines;
    for (int i = 0; i < 5; ++i) lines += "Word word WORD and more words to fill the row\n";
    open(lines);
    chord(Key::F, true);
    h.type("word");
    const std::size_t any = bar().matches().size();
    EXPECT_EQ(any, 20u);

    // Match case, by click; the options follow at once.
    h.clickAt(middle(bar().boxOf(Part::matchCase)));
    EXPECT_TRUE(bar().options().matchCase);
    EXPECT_EQ(bar().matches().size(), 10u);
    const TextModel::Range first = selection();
    h.clickAt(middle(bar().boxOf(Part::next)));
    EXPECT_GT(selection().begin, first.begin);
    h.clickAt(middle(bar().boxOf(Part::previous)));
    EXPECT_EQ(selection().begin, first.begin);
    // The selection stayed: the click on the bar never reached the text under it.
    EXPECT_EQ(selection().end, first.end);

    // A click in the text gives it the keys; the bar stays open and counts on.
    h.clickAt(h.editorTextPoint());
    EXPECT_TRUE(bar().isOpen());
    EXPECT_EQ(bar().focus(), FindBar::Field::none);
    h.type("word");
    EXPECT_EQ(bar().findText().text(), "word");
    EXPECT_EQ(bar().matches().size(), 11u);
    // Back into the field, then the close button.
    h.clickAt(middle(bar().boxOf(Part::findField)));
    EXPECT_EQ(bar().focus(), FindBar::Field::find);
    h.clickAt(middle(bar().boxOf(Part::close)));
    EXPECT_FALSE(bar().isOpen());
    // Escape in the text closes it too, and the text stays as it was.
    chord(Key::F, true);
    h.clickAt(h.editorTextPoint());
    const std::string before = text();
    h.tapKey(Key::Escape);
    EXPECT_FALSE(bar().isOpen());
    EXPECT_EQ(text(), before);

}

TEST_F(FindBarAppTest, AClickInAFieldPutsItsCaretWhereItWas) {
    open("some text");
    chord(Key::F, true);
    h.type("middle");
    const sf::FloatRect field = bar().boxOf(Part::findField);
    // At the field's left edge: before the first character.
    h.clickAt({field.left + 2.f, field.top + field.height / 2.f});
    h.type("<");
    // Past the text, in the field's empty part: after the last.
    h.clickAt({field.left + field.width * 0.6f, field.top + field.height / 2.f});
    h.type(">");
    EXPECT_EQ(bar().findText().text(), "<middle>");
    EXPECT_EQ(text(), "some text");
}

TEST_F(FindBarAppTest, AltShortcutsToggleWithoutTypingTheirLetter) {
    open("Case case");
    chord(Key::F, true);
    h.type("case");
    EXPECT_EQ(bar().matches().size(), 2u);
    chord(Key::C, false, false, true, 'c');
    EXPECT_TRUE(bar().options().matchCase);
    EXPECT_EQ(bar().findText().text(), "case");
    EXPECT_EQ(bar().matches().size(), 1u);
}

TEST_F(FindBarAppTest, GoToLineScrollsTheLineIntoView) {
    std::string lines;
    for (int i = 1; i <= 300; ++i) lines += "line " + std::to_string(i) + "\n";
    open(lines);
    chord(Key::G, true);
    h.type("250");
    h.tapKey(Key::Enter);
    h.frames(1);
    EXPECT_FALSE(bar().isOpen());
    const std::size_t at = app().document.editorBuffer.lineBegin(249);
    EXPECT_EQ(model().caret(), at);
    const sf::FloatRect area = panel().editor.textArea();
    const sf::Vector2f shown = panel().editor.pointOf(at);
    EXPECT_GE(shown.y, area.top);
    EXPECT_LT(shown.y, area.top + area.height);
    // The keys are the text's again.
    h.type("#");
    EXPECT_EQ(app().document.editorBuffer.text().substr(at, 9), "#line 250");
}

TEST_F(FindBarAppTest, TheLockWipesTheFindAndReplaceTexts) {
    open("secret phrase");
    chord(Key::H, true);
    h.type("phrase");
    h.tapKey(Key::Tab);
    h.type("other");
    chord(Key::L, true);
    ASSERT_NE(app().session.stage, VaultStage::unlocked);
    EXPECT_FALSE(bar().isOpen());
    for (const TextBuffer* field : {&bar().findText(), &bar().replaceText()}) {
        const std::string room(field->data(), field->reserved());
        EXPECT_EQ(room, std::string(field->reserved(), '\0'));
    }
}

}  // namespace
