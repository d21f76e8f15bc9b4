// The find bar's keyboard and steps against a real editing model: finding with the options,
// the count as the text changes, replace and replace all as undo steps, going to a line, the
// fields' own editing keys, and forget() at the lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/FindBar.h"
#include "platform/Clipboard.h"
#include "ui/PasteRefusal.h"
#include "ui/Keystrokes.h"

namespace {

using Key = sf::Keyboard::Key;
using Range = TextModel::Range;

// One key or one piece of typed text of a script the bar reads, a frame per entry.
struct Stroke {
    Key key = Key::Unknown;
    bool control = false;
    bool shift = false;
    bool alt = false;
    std::string typed;
};
Stroke press(Key key) { return {key, false, false, false, {}}; }
Stroke ctrl(Key key) { return {key, true, false, false, {}}; }
Stroke shift(Key key) { return {key, false, true, false, {}}; }
Stroke ctrlShift(Key key) { return {key, true, true, false, {}}; }
Stroke alt(Key key) { return {key, false, false, true, {}}; }
Stroke type(std::string text) { return {Key::Unknown, false, false, false, std::move(text)}; }

// ASCII only; the keys deliver everything else as code points too.
void feed(Keystrokes& keys, const std::string& text) {
    for (char c : text) keys.typeCharacter(static_cast<unsigned char>(c));
}

struct Document {
    explicit Document(const std::string& text) : buffer(100000), model(buffer) {
        EXPECT_TRUE(buffer.assign(text));
        model.moveTo(0, false);
    }
    TextBuffer buffer;
    TextModel model;
};

// Each stroke is a frame of its own, as a user types them; returns whether the last one was
// the bar's.
bool run(FindBar& bar, Document& doc, const std::vector<Stroke>& strokes, Clipboard* clipboard = nullptr) {
    bool taken = false;
    for (const Stroke& stroke : strokes) {
        Keystrokes keys;
        if (stroke.key != Key::Unknown) keys.press(stroke.key, stroke.control, stroke.shift, stroke.alt);
        feed(keys, stroke.typed);
        taken = bar.read(keys, doc.model, clipboard);
    }
    return taken;
}

std::vector<std::size_t> begins(const std::vector<Range>& ranges) {
    std::vector<std::size_t> out;
    for (const Range& r : ranges) out.push_back(r.begin);
    return out;
}

Range sel(const Document& doc) { return doc.model.selection(); }

TEST(FindBar, FindsWithEachOptionForwardAndBackWrappingRound) {
    // 0    5    10   15        25
    // "Beta beta alphabeta BETA"
    const std::string text = "Beta beta alphabeta BETA";
    struct Case {
        const char* name;
        std::vector<Stroke> toggles;
        std::vector<std::size_t> matches;
    } cases[] = {
        {"any case, inside words", {}, {0, 5, 15, 20}},
        {"match case", {alt(Key::C)}, {5, 15}},
        {"whole word", {alt(Key::W)}, {0, 5, 20}},
        {"match case and whole word", {alt(Key::C), alt(Key::W)}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc(text);
        FindBar bar;
        run(bar, doc, {ctrl(Key::F)});
        run(bar, doc, c.toggles);
        // The toggle's letter came as typed text too; it must not reach the field.
        run(bar, doc, {type("beta")});
        EXPECT_EQ(bar.findText().text(), "beta");
        EXPECT_EQ(begins(bar.matches()), c.matches);
        const std::size_t n = c.matches.size();
        // Typing selects the first match from where the caret was.
        EXPECT_EQ(sel(doc).begin, c.matches[0]);
        EXPECT_EQ(sel(doc).length(), 4u);
        EXPECT_EQ(bar.message(), "1 of " + std::to_string(n));
        // Enter and F3 step forward and come round to the first again.
        for (std::size_t i = 1; i <= n; ++i) {
            run(bar, doc, {i % 2 ? press(Key::Enter) : press(Key::F3)});
            EXPECT_EQ(sel(doc).begin, c.matches[i % n]) << "forward step " << i;
            EXPECT_EQ(bar.message(), std::to_string(i % n + 1) + " of " + std::to_string(n));
        }
        // Shift+Enter and Shift+F3 go back, round the start to the last.
        for (std::size_t i = 1; i <= n; ++i) {
            run(bar, doc, {i % 2 ? shift(Key::Enter) : shift(Key::F3)});
            EXPECT_EQ(sel(doc).begin, c.matches[(n - i % n) % n]) << "backward step " << i;
        }
    }
}

TEST(FindBar, CountFollowsTheTextAndTheFindText) {
    Document doc("cat dog cat");
    FindBar bar;
    run(bar, doc, {ctrl(Key::F), type("cat")});
    EXPECT_EQ(bar.message(), "1 of 2");
    // The user clicks into the text and types another: the count follows, and the selection,
    // no longer on a match, shows the total.
    doc.model.moveTo(doc.buffer.size(), false);
    ASSERT_EQ(doc.model.type(" cat"), TextModel::Edit::applied);
    run(bar, doc, {type("")});
    EXPECT_EQ(bar.message(), "3 matches");
    EXPECT_EQ(begins(bar.matches()), (std::vector<std::size_t>{0, 8, 12}));
    run(bar, doc, {press(Key::Enter)});
    EXPECT_EQ(bar.message(), "1 of 3");  // round the end
    // A find text nothing matches, then none at all.
    run(bar, doc, {type("s")});
    EXPECT_EQ(bar.message(), "No matches");
    EXPECT_TRUE(bar.matches().empty());
    run(bar, doc, {ctrl(Key::A), press(Key::Backspace)});
    EXPECT_EQ(bar.message(), "");
    EXPECT_TRUE(bar.matches().empty());
}

TEST(FindBar, EscapeClosesAndLeavesTheMatchSelectedForTyping) {
    Document doc("alpha beta gamma beta");
    doc.model.moveTo(8, false);  // inside the first "beta": the search starts there
    FindBar bar;
    EXPECT_TRUE(run(bar, doc, {ctrl(Key::F), type("beta")}));
    EXPECT_EQ(sel(doc).begin, 17u);
    EXPECT_TRUE(run(bar, doc, {press(Key::Escape)}));  // that frame's keys were the bar's
    EXPECT_FALSE(bar.isOpen());
    EXPECT_EQ(bar.focus(), FindBar::Field::none);
    EXPECT_TRUE(bar.matches().empty());
    EXPECT_EQ(sel(doc).begin, 17u);
    EXPECT_EQ(sel(doc).end, 21u);
    // The next frame's typing is the editor's, and it replaces the match.
    EXPECT_FALSE(run(bar, doc, {type("delta")}));
    ASSERT_EQ(doc.model.type("delta"), TextModel::Edit::applied);
    EXPECT_EQ(doc.buffer.text(), "alpha beta gamma delta");
    // F3 still finds the last find text with the bar closed.
    run(bar, doc, {press(Key::F3)});
    EXPECT_EQ(sel(doc).begin, 6u);
    EXPECT_FALSE(bar.isOpen());
}

TEST(FindBar, OneLineSelectionBecomesTheFindText) {
    struct Case {
        const char* name;
        std::size_t anchor, caret;
        const char* expected;
    } cases[] = {
        {"a word", 4, 9, "quick"},
        {"backwards", 9, 4, "quick"},
        {"over a line break: kept out", 4, 16, "old"},
        {"nothing selected", 4, 4, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc("the quick\nbrown fox");
        FindBar bar;
        run(bar, doc, {ctrl(Key::F), type("old"), press(Key::Escape)});
        doc.model.select(c.anchor, c.caret);
        run(bar, doc, {ctrl(Key::F)});
        EXPECT_EQ(bar.findText().text(), c.expected);
        // The field's text is selected, so typing replaces it.
        run(bar, doc, {type("fox")});
        EXPECT_EQ(bar.findText().text(), "fox");
        EXPECT_EQ(sel(doc).begin, 16u);
    }
}

TEST(FindBar, ReplaceThenReplaceAllEachOneUndoStep) {
    Document doc("a cat, a Cat, a cat");
    FindBar bar;
    run(bar, doc, {ctrl(Key::H), type("cat"), press(Key::Tab), type("dog")});
    EXPECT_EQ(bar.mode(), FindBar::Mode::replace);
    EXPECT_EQ(bar.replaceText().text(), "dog");
    EXPECT_EQ(bar.message(), "1 of 3");
    // Enter in the replace field replaces the current match and selects the next.
    run(bar, doc, {press(Key::Enter)});
    EXPECT_EQ(doc.buffer.text(), "a dog, a Cat, a cat");
    EXPECT_EQ(sel(doc).begin, 9u);
    EXPECT_EQ(bar.message(), "1 of 2");
    // Replace all says how many, and is one step back.
    run(bar, doc, {alt(Key::A)});
    EXPECT_EQ(doc.buffer.text(), "a dog, a dog, a dog");
    EXPECT_EQ(bar.message(), "2 replaced");
    EXPECT_TRUE(bar.matches().empty());
    ASSERT_TRUE(doc.model.undo());
    EXPECT_EQ(doc.buffer.text(), "a dog, a Cat, a cat");
    ASSERT_TRUE(doc.model.undo());
    EXPECT_EQ(doc.buffer.text(), "a cat, a Cat, a cat");
    // Nothing to replace: said, and the text stays.
    run(bar, doc, {press(Key::Tab), ctrl(Key::A), type("zebra"), press(Key::Tab), ctrl(Key::Enter)});
    EXPECT_EQ(bar.message(), "No matches");
    EXPECT_EQ(doc.buffer.text(), "a cat, a Cat, a cat");
}

TEST(FindBar, ReadOnlyTextRefusesReplacing) {
    Document doc("one one");
    doc.model.setReadOnly(true);
    FindBar bar;
    run(bar, doc, {ctrl(Key::H), type("one"), press(Key::Tab), type("two"), press(Key::Enter)});
    EXPECT_EQ(bar.message(), "This text is read-only");
    run(bar, doc, {ctrl(Key::Enter)});
    EXPECT_EQ(bar.message(), "This text is read-only");
    EXPECT_EQ(doc.buffer.text(), "one one");
    // Finding still works.
    run(bar, doc, {press(Key::Tab), press(Key::Enter)});
    EXPECT_EQ(bar.message(), "2 of 2");
}

TEST(FindBar, GoToLine) {
    // Lines begin at 0, 4, 9 and 15 (the empty last line).
    const std::string text = "one\ntwo\r\nthree\n";
    struct Case {
        const char* typed;
        bool goes;
        std::size_t caret;
    } cases[] = {
        {"1", true, 0}, {"2", true, 4}, {" 3 ", true, 9}, {"4", true, 15},
        {"99", true, 15}, {"99999999999999999999999", true, 15},
        {"0", false, 0}, {"", false, 0}, {"abc", false, 0}, {"2a", false, 0}, {"-1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        Document doc(text);
        doc.model.select(1, 2);
        FindBar bar;
        run(bar, doc, {ctrl(Key::G)});
        EXPECT_EQ(bar.mode(), FindBar::Mode::goToLine);
        EXPECT_EQ(bar.message(), "Line 1 to 4");
        run(bar, doc, {type(c.typed), press(Key::Enter)});
        if (c.goes) {
            EXPECT_FALSE(bar.isOpen());
            EXPECT_EQ(doc.model.caret(), c.caret);
            EXPECT_TRUE(sel(doc).empty());
        } else {
            EXPECT_TRUE(bar.isOpen());
            EXPECT_EQ(bar.message(), "Type a line number, 1 to 4");
            EXPECT_EQ(sel(doc).begin, 1u);
            EXPECT_EQ(sel(doc).end, 2u);
        }
    }
}

TEST(FindBar, FieldEditingKeys) {
    struct Case {
        const char* name;
        std::vector<Stroke> keys;
        const char* expected;
    } cases[] = {
        {"Backspace and Delete", {press(Key::Backspace), press(Key::Home), press(Key::Delete)}, "ello worl"},
        {"Ctrl+Backspace by word", {ctrl(Key::Backspace)}, "hello "},
        {"Ctrl+Delete by word", {press(Key::Home), ctrl(Key::Delete)}, " world"},
        {"Left then type", {press(Key::Left), press(Key::Left), type("X")}, "hello worXld"},
        {"Ctrl+Left by word", {ctrl(Key::Left), type("big ")}, "hello big world"},
        {"Ctrl+Right by word", {press(Key::Home), ctrl(Key::Right), type("!")}, "hello! world"},
        {"Shift selects", {shift(Key::Left), shift(Key::Left), type("k")}, "hello work"},
        {"Home, Shift+End, type", {press(Key::Home), shift(Key::End), type("x")}, "x"},
        {"Ctrl+A, type", {ctrl(Key::A), type("y")}, "y"},
        {"AltGr (Ctrl+Alt) types, no command", {{Key::A, true, false, true, "@"}}, "hello world@"},
        {"Ctrl+Z undoes", {ctrl(Key::Backspace), ctrl(Key::Z)}, "hello world"},
        {"Ctrl+Y and Ctrl+Shift+Z redo", {ctrl(Key::Backspace), ctrl(Key::Z), ctrl(Key::Y), ctrl(Key::Z), ctrlShift(Key::Z)}, "hello "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc("nothing to see");
        FindBar bar;
        run(bar, doc, {ctrl(Key::F), type("hello world")});
        run(bar, doc, c.keys);
        EXPECT_EQ(bar.findText().text(), c.expected);
    }
}

TEST(FindBar, TabMovesBetweenFieldsAndTypingGoesToTheFocusedOne) {
    Document doc("text");
    FindBar bar;
    run(bar, doc, {ctrl(Key::H), type("a"), press(Key::Tab), type("b"), press(Key::Tab), type("c")});
    EXPECT_EQ(bar.findText().text(), "c");  // Tab selects the field's text: typing replaces it
    EXPECT_EQ(bar.replaceText().text(), "b");
    EXPECT_EQ(bar.focus(), FindBar::Field::find);
    // Ctrl+F hides the replace field; Tab stays in the find field.
    run(bar, doc, {ctrl(Key::F), press(Key::Tab), type("d")});
    EXPECT_EQ(bar.mode(), FindBar::Mode::find);
    EXPECT_EQ(bar.findText().text(), "d");
}

TEST(FindBar, KeysAreTheEditorsWhileTheBarHasNoFocus) {
    Document doc("abc abc");
    FindBar bar;
    EXPECT_FALSE(run(bar, doc, {type("typing"), press(Key::Enter), press(Key::Escape)}));
    EXPECT_EQ(bar.findText().text(), "");
    EXPECT_TRUE(run(bar, doc, {ctrl(Key::F)}));
    // Several keys and typed text in one frame, in their order.
    Keystrokes keys;
    feed(keys, "ab");
    keys.press(Key::Backspace, false, false, false);
    feed(keys, "bc");
    EXPECT_TRUE(bar.read(keys, doc.model, nullptr));
    EXPECT_EQ(bar.findText().text(), "abc");
}

// Holds what the fields copy and gives what a paste reads, as the platform's clipboard does.
class HeldClipboard final : public Clipboard {
public:
    bool setText(const SecretBytes& bytes) override {
        held.assign(bytes);
        return true;
    }
    bool clear() override {
        held.clear();
        return true;
    }
    bool clearIfOwn() override { return clear(); }
    Read getText(SecretBytes& into, std::size_t limit, std::size_t& found) override {
        into.clear();
        found = held.size();
        if (held.empty()) return Read::empty;
        if (held.size() > limit) return Read::tooLarge;
        into.assign(held);
        return Read::text;
    }
    SecretBytes held;
};

TEST(FindBar, PasteCopyAndCutInAField) {
    const std::size_t limit = FindBar::fieldLimit;
    struct Case {
        const char* name;
        std::string clipboard;
        std::vector<Stroke> keys;
        const char* field;
        std::string refusal;
    } cases[] = {
        {"a paste at the caret", "xyz", {ctrl(Key::V)}, "abcxyz", ""},
        {"over the selection", "xyz", {shift(Key::Left), ctrl(Key::V)}, "abxyz", ""},
        {"up to its first line break", "two\r\nlines", {ctrl(Key::A), ctrl(Key::V)}, "two", ""},
        {"nothing there", "", {ctrl(Key::V)}, "abc", ""},
        {"as much as the room left", std::string(limit - 3, 'q'), {ctrl(Key::V)}, nullptr, ""},
        {"past the room left", std::string(limit - 2, 'q'), {ctrl(Key::V)}, "abc",
         refusedPasteMessage(limit - 2, limit - 3)},
        {"the selection's room counts", std::string(limit - 2, 'q'), {shift(Key::Left), ctrl(Key::V)}, nullptr, ""},
        {"a copy of the selection pasted back twice", "", {shift(Key::Left), ctrl(Key::C), ctrl(Key::V), ctrl(Key::V)},
         "abcc", ""},
        {"a cut", "", {shift(Key::Left), ctrl(Key::X), press(Key::Home), ctrl(Key::V)}, "cab", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc("abc");
        FindBar bar;
        HeldClipboard clipboard;
        clipboard.held.assign(c.clipboard);
        run(bar, doc, {ctrl(Key::F), type("abc")}, &clipboard);
        run(bar, doc, c.keys, &clipboard);
        if (c.field != nullptr) {
            EXPECT_EQ(bar.findText().text(), c.field);
        } else {
            EXPECT_EQ(bar.findText().size(), limit);
        }
        std::string why;
        EXPECT_EQ(bar.takeRefusal(why), !c.refusal.empty());
        EXPECT_EQ(why, c.refusal);
        EXPECT_FALSE(bar.takeRefusal(why));
    }
}

TEST(FindBar, ForgetWipesTheFieldsAndTheirHistory) {
    Document doc("secret word here");
    FindBar bar;
    run(bar, doc, {ctrl(Key::H), type("word"), press(Key::Tab), type("term")});
    run(bar, doc, {press(Key::Tab), ctrl(Key::G), type("2")});
    bar.forget();
    EXPECT_FALSE(bar.isOpen());
    EXPECT_TRUE(bar.matches().empty());
    EXPECT_EQ(bar.message(), "");
    for (const TextBuffer* field : {&bar.findText(), &bar.replaceText(), &bar.lineText()}) {
        EXPECT_TRUE(field->empty());
        const std::string room(field->data(), field->reserved());
        EXPECT_EQ(room, std::string(field->reserved(), '\0'));
    }
    // Undo in a field brings nothing back, and F3 has nothing to look for.
    doc.model.moveTo(0, false);
    run(bar, doc, {ctrl(Key::H), ctrl(Key::Z), press(Key::Tab), ctrl(Key::Z)});
    EXPECT_EQ(bar.findText().text(), "");
    EXPECT_EQ(bar.replaceText().text(), "");
    run(bar, doc, {press(Key::Escape), press(Key::F3)});
    EXPECT_TRUE(sel(doc).empty());
}

}  // namespace
