/*
 * Checks the editing model over a text buffer: caret and selection, erasing, typing and pasting,
 * undo and redo, searching, replacing and the counts shown to a user. Most tests are tables of
 * texts with the caret and anchor marked in them; a row is parsed into a buffer and a model, one
 * operation runs, and the result is rendered with marks again to be compared. The model works on a
 * buffer it does not own, so several tests change that buffer directly and check that the model
 * notices. Refused edits must leave text, selection and history as they were.
 */
#include "documents/TextModel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Texts in the tables mark the caret with '|' and, when there is a selection, the anchor with '^'.
struct Marked {
    std::string text;
    std::size_t anchor = 0;
    std::size_t caret = 0;
};

// Offsets are taken from the text collected so far, so the marks do not shift each other: "a^bc|d"
// gives "abcd" with anchor 1 and caret 3. A '|' or '^' can therefore not be part of a tested text,
// and a text without marks has its caret at 0.
Marked parse(const std::string& marked) {
    Marked result;
    bool anchorSeen = false;
    for (char c : marked) {
        if (c == '|') {
            result.caret = result.text.size();
        } else if (c == '^') {
            result.anchor = result.text.size();
            anchorSeen = true;
        } else {
            result.text.push_back(c);
        }
    }
    // Without this the anchor would stay at 0 and "ab|c" would start with "ab" selected.
    if (!anchorSeen) result.anchor = result.caret;
    return result;
}

// The inverse of parse. An empty selection is written as a lone '|', so an anchor that should have
// moved with the caret but did not shows up as a stray '^'.
std::string render(const TextModel& model) {
    std::string text = model.text().text();
    const std::size_t caret = model.caret();
    const std::size_t anchor = model.anchor();
    // Insert from the back so the first insertion does not move the second.
    if (anchor != caret && anchor > caret) text.insert(anchor, "^");
    text.insert(caret, "|");
    if (anchor != caret && anchor < caret) text.insert(anchor, "^");
    return text;
}

// A buffer and a model over it, set up from a marked text.
struct Editor {
    // The model is built over the still empty buffer and the text is assigned afterwards, so it
    // has to pick up the new text before select can place anything in it.
    explicit Editor(const std::string& marked, std::size_t limit = 1000) : buffer(limit), model(buffer) {
        const Marked m = parse(marked);
        EXPECT_TRUE(buffer.assign(m.text));
        model.select(m.anchor, m.caret);
    }
    TextBuffer buffer;
    TextModel model;
};

using Step = TextModel::Step;
using Edit = TextModel::Edit;

TEST(TextModel, StepsMoveByCharacterWordAndLine) {
    struct Row {
        const char* before;
        Step step;
        // True stands for a held Shift: the anchor stays and only the caret moves. Otherwise the
        // anchor follows the caret.
        bool extend;
        const char* after;
    };
    // Some literals are split, as in "\xC3\xA9" "b", because a hex escape takes in every hex digit
    // after it and would swallow the b. A word step first passes spaces and marks, then the word:
    // from "one, |two" back over ", " and "one" to 0, and from "one| two" forward to the end of
    // "two".
    const Row rows[] = {
        {"ab|c", Step::characterBack, false, "a|bc"},
        {"|abc", Step::characterBack, false, "|abc"},
        {"abc|", Step::characterForward, false, "abc|"},
        {"a|\xC3\xA9" "b", Step::characterForward, false, "a\xC3\xA9|b"},
        {"a\xF0\x9F\x98\x80|b", Step::characterBack, false, "a|\xF0\x9F\x98\x80" "b"},
        {"a|\r\nb", Step::characterForward, false, "a\r\n|b"},
        {"a\r\n|b", Step::characterBack, false, "a|\r\nb"},
        {"a\xE9|b", Step::characterBack, false, "a|\xE9" "b"},  // a stray byte is a character
        // Over a selection a character step without Shift goes to the side it points at.
        {"a^bc|d", Step::characterBack, false, "a|bcd"},
        {"a|bc^d", Step::characterForward, false, "abc|d"},
        {"a^bc|d", Step::characterForward, true, "a^bcd|"},
        {"a|bcd", Step::characterForward, true, "a^b|cd"},
        // Words: Ctrl+Left to a word's start, Ctrl+Right past a word's end, over spaces and marks.
        {"one two| three", Step::wordBack, false, "one |two three"},
        {"one two |three", Step::wordBack, false, "one |two three"},
        {"one, |two", Step::wordBack, false, "|one, two"},
        {"|one two", Step::wordForward, false, "one| two"},
        {"one| two", Step::wordForward, false, "one two|"},
        {"one|", Step::wordForward, false, "one|"},
        {"\xD0\xBC\xD0\xB8\xD1\x80 |x", Step::wordBack, false, "|\xD0\xBC\xD0\xB8\xD1\x80 x"},
        {"snake_case|", Step::wordBack, false, "|snake_case"},
        {"|\xE6\xBC\xA2\xE5\xAD\x97\xE3\x80\x82", Step::wordForward, false, "\xE6\xBC\xA2\xE5\xAD\x97|\xE3\x80\x82"},
        {"ab|c", Step::wordBack, true, "|ab^c"},
        // Lines: Home and End of the logical line, before a "\r\n".
        {"one\r\ntw|o\r\nthree", Step::lineStart, false, "one\r\n|two\r\nthree"},
        {"one\r\ntw|o\r\nthree", Step::lineEnd, false, "one\r\ntwo|\r\nthree"},
        {"one\nt|wo", Step::lineEnd, false, "one\ntwo|"},
        {"a\nb|c", Step::textStart, false, "|a\nbc"},
        {"a|\nbc", Step::textEnd, true, "a^\nbc|"},
    };
    for (const Row& row : rows) {
        Editor e(row.before);
        e.model.move(row.step, row.extend);
        EXPECT_EQ(render(e.model), row.after) << row.before << " step " << static_cast<int>(row.step);
    }
}

TEST(TextModel, CaretAlwaysStandsOnACharacterStart) {
    struct Row {
        const char* text;
        std::size_t offset;
        std::size_t start;
    };
    // An offset inside a character goes back to its start: the emoji fills bytes 1 to 4, so 4
    // becomes 1. Bytes that form no valid character are one character apiece, so an offset between
    // them stands.
    const Row rows[] = {
        {"a\xC3\xA9" "b", 2, 1},              // inside é
        {"a\xF0\x9F\x98\x80" "b", 4, 1},      // inside an emoji
        {"a\r\nb", 2, 1},                     // between \r and \n
        {"a\x80\x80" "b", 2, 2},              // stray continuation bytes stand alone
        {"ab", 99, 2},                        // past the end
        {"\xE6\xBC", 1, 1},                   // a cut sequence is two stray bytes
    };
    for (const Row& row : rows) {
        Editor e(row.text);
        e.model.moveTo(row.offset, false);
        EXPECT_EQ(e.model.caret(), row.start) << row.text << " at " << row.offset;
        // The same rule asked for directly, without moving the caret.
        EXPECT_EQ(e.model.characterStart(row.offset), row.start);
    }
}

TEST(TextModel, ErasesByCharacterWordAndSelection) {
    // Maps the keys to the model's calls: the Ctrl variants pass true to erase by word, and cut
    // goes through eraseSelection.
    enum class Key { backspace, del, ctrlBackspace, ctrlDel, cut };
    struct Row {
        const char* before;
        Key key;
        const char* after;
        Edit result;
    };
    // A selection is erased whole, whatever side the caret is on. By word, the erased part is what
    // the word step would pass: "one two  |" loses both spaces and "two", while "|one two" forward
    // loses "one" and keeps the space after it. With nothing to erase the result is nothing, not
    // applied.
    const Row rows[] = {
        {"ab|c", Key::backspace, "a|c", Edit::applied},
        {"|abc", Key::backspace, "|abc", Edit::nothing},
        {"abc|", Key::del, "abc|", Edit::nothing},
        {"a\xC3\xA9|", Key::backspace, "a|", Edit::applied},
        {"a|\xF0\x9F\x98\x80" "b", Key::del, "a|b", Edit::applied},
        {"a\r\n|b", Key::backspace, "a|b", Edit::applied},
        {"a|\r\nb", Key::del, "a|b", Edit::applied},
        {"a^bc|d", Key::backspace, "a|d", Edit::applied},
        {"a|bc^d", Key::del, "a|d", Edit::applied},
        {"one two|", Key::ctrlBackspace, "one |", Edit::applied},
        {"one two  |", Key::ctrlBackspace, "one |", Edit::applied},
        {"one t|wo", Key::ctrlBackspace, "one |wo", Edit::applied},
        {"|one two", Key::ctrlDel, "| two", Edit::applied},
        {"one|  two", Key::ctrlDel, "one|", Edit::applied},
        {"^ab|c", Key::cut, "|c", Edit::applied},
        {"ab|c", Key::cut, "ab|c", Edit::nothing},
    };
    for (const Row& row : rows) {
        Editor e(row.before);
        Edit result = Edit::nothing;
        switch (row.key) {
        case Key::backspace: result = e.model.eraseBack(false); break;
        case Key::del: result = e.model.eraseForward(false); break;
        case Key::ctrlBackspace: result = e.model.eraseBack(true); break;
        case Key::ctrlDel: result = e.model.eraseForward(true); break;
        case Key::cut: result = e.model.eraseSelection(); break;
        }
        EXPECT_EQ(render(e.model), row.after) << row.before;
        EXPECT_EQ(result, row.result) << row.before;
    }
}

// Types text a character at a time, as the keyboard delivers it.
void typeEach(TextModel& model, const std::string& text) {
    // One call per char, so the grouping of undo steps is put to work; this suits ASCII only, as a
    // longer character would arrive in pieces. A failed ASSERT leaves this helper, not the test
    // that called it.
    for (char c : text) ASSERT_EQ(model.type(std::string(1, c)), Edit::applied);
}

TEST(TextModel, UndoStepsFollowWordsAndEditKinds) {
    struct Row {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture and get all they
        // need from the model.
        void (*edits)(TextModel&);
        std::vector<std::string> afterEachUndo;  // the text after each undo, until none is left
    };
    // A step of typing is a word with the spaces after it: "one two  three" splits into "one ",
    // "two  " and "three", so the first undo takes back "three" and leaves both spaces.
    const Row rows[] = {
        {"typing is grouped by word", [](TextModel& m) { typeEach(m, "one two  three"); },
         {"one two  |", "one |", "|"}},
        {"a caret move ends a group", [](TextModel& m) {
             typeEach(m, "abc");
             // The two moves bring the caret back to where it was; that it moved at all is enough
             // to end the group.
             m.move(Step::characterBack, false);
             m.move(Step::characterForward, false);
             typeEach(m, "def");
         },
         {"abc|", "|"}},
        {"Enter is a step of its own", [](TextModel& m) {
             typeEach(m, "ab");
             m.newline();
             typeEach(m, "cd");
         },
         {"ab\n|", "ab|", "|"}},
        {"a paste is one step", [](TextModel& m) {
             typeEach(m, "x");
             m.insert("pasted text, with words");
         },
         {"x|", "|"}},
        {"a run of Backspace is one step, as is a run of Delete", [](TextModel& m) {
             m.insert("abcdef");
             // The text goes from "abc|def" over "a|def" to "a|f". Backspace and Delete form a
             // step each, though they follow one another without a caret move.
             m.moveTo(3, false);
             m.eraseBack(false);
             m.eraseBack(false);
             m.eraseForward(false);
             m.eraseForward(false);
         },
         {"a|def", "abc|def", "|"}},
        {"typing over a selection is one step with what follows", [](TextModel& m) {
             m.insert("hello");
             // "E" replaces "ell" and "L" joins its step, so a single undo goes from "hEL|o" back
             // to the old text with its old selection.
             m.select(1, 4);
             typeEach(m, "EL");
         },
         {"h^ell|o", "|"}},
        {"a word typed at the text's start begins a step", [](TextModel& m) {
             m.insert("ab");
             // The text goes from "^a|b" to "|b" and then to "c|b". The removal and the "c" stay
             // separate steps even though the caret is at 0 after both the removal and the undo.
             m.select(0, 1);
             m.type(std::string(1, '\0'));  // typing that removes the selection and puts in nothing
             m.type("c");
         },
         {"|b", "^a|b", "|"}},
        {"a different kind of edit ends a typing group", [](TextModel& m) {
             typeEach(m, "ab");
             m.eraseBack(false);
             typeEach(m, "c");
         },
         {"a|", "ab|", "|"}},
    };
    for (const Row& row : rows) {
        Editor e("|");
        row.edits(e.model);
        for (const std::string& expected : row.afterEachUndo) {
            ASSERT_TRUE(e.model.undo()) << row.name;
            EXPECT_EQ(render(e.model), expected) << row.name;
        }
        // The list has to be complete: one more undo must find nothing, which catches an edit
        // split into too many steps.
        EXPECT_FALSE(e.model.undo()) << row.name;
        EXPECT_FALSE(e.model.canUndo()) << row.name;
    }
}

TEST(TextModel, RedoReplaysUntilANewEditEndsIt) {
    Editor e("|");
    // Makes two steps, "one " and "two"; the insert below is the third, which is why three undos
    // and three redos follow.
    typeEach(e.model, "one two");
    e.model.select(0, 3);
    e.model.insert("ONE");
    const std::string whole = render(e.model);
    ASSERT_TRUE(e.model.undo());
    EXPECT_EQ(render(e.model), "^one| two");  // the selection comes back with the text
    ASSERT_TRUE(e.model.undo());
    ASSERT_TRUE(e.model.undo());
    EXPECT_EQ(render(e.model), "|");
    ASSERT_TRUE(e.model.redo());
    ASSERT_TRUE(e.model.redo());
    ASSERT_TRUE(e.model.redo());
    EXPECT_EQ(render(e.model), whole);
    EXPECT_FALSE(e.model.redo());

    ASSERT_TRUE(e.model.undo());
    e.model.moveTo(7, false);
    // Refusals and edits that do nothing keep what can be redone.
    EXPECT_EQ(e.model.type(std::string(1000, 'x')), Edit::tooLong);
    EXPECT_EQ(e.model.type(std::string(1, '\0')), Edit::nothing);
    std::size_t count = 0;
    // The options are match case, then whole word. The match is counted, but replacing it by
    // itself changes no text, so no step is made.
    EXPECT_EQ(e.model.replaceAll("one", "one", {true, false}, count), Edit::nothing);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(e.model.canRedo());  // a move keeps what can be redone
    // The first edit that changes the text after an undo; from here the undone replacement can't
    // come back.
    e.model.type("!");
    EXPECT_FALSE(e.model.canRedo());
    EXPECT_FALSE(e.model.redo());
    EXPECT_EQ(e.model.text().text(), "one two!");
}

TEST(TextModel, NewTextOrForgetEndsTheHistory) {
    Editor e("|");
    typeEach(e.model, "secret words");
    EXPECT_GT(e.model.historyBytes(), 0u);
    // Assigned on the buffer without a word to the model, which must find out on the next question
    // it is asked.
    ASSERT_TRUE(e.buffer.assign("another text"));
    EXPECT_EQ(e.model.caret(), 0u);
    EXPECT_FALSE(e.model.canUndo());
    EXPECT_EQ(e.model.historyBytes(), 0u);
    EXPECT_EQ(e.model.words(), 2u);

    typeEach(e.model, "x");
    e.model.moveTo(5, false);
    // Drops the history and puts the caret at 0 but leaves the text, unlike an assign.
    e.model.forget();
    EXPECT_FALSE(e.model.undo());
    EXPECT_EQ(e.model.caret(), 0u);
    EXPECT_EQ(e.model.historyBytes(), 0u);
    EXPECT_EQ(e.model.text().text(), "xanother text");

    // An edit made past the model: the history no longer fits the text and goes.
    typeEach(e.model, "y");
    ASSERT_TRUE(e.buffer.replace(0, 0, "abc "));
    EXPECT_FALSE(e.model.canUndo());
    // The text is now "abc yxanother text"; the word count has to take in the edit the model did
    // not make.
    EXPECT_EQ(e.model.words(), 3u);
    EXPECT_EQ(e.model.caret(), 1u);  // kept where it was, inside the text
}

TEST(TextModel, EditsTakeTheTextsLineEnding) {
    struct Row {
        const char* before;
        bool enter;             // else a paste of pasted
        const char* pasted;
        const char* after;
    };
    // Line breaks in a paste are turned into the text's own kind, a lone '\r' included. A text
    // with no break yet gets "\n", even if the paste brings "\r\n".
    const Row rows[] = {
        {"a\r\nb|", true, "", "a\r\nb\r\n|"},
        {"a\nb|", true, "", "a\nb\n|"},
        {"ab|", true, "", "ab\n|"},
        {"a\r\nb\nc|", true, "", "a\r\nb\nc\r\n|"},  // the first line break decides
        {"x\r\n|", false, "1\n2\r\n3\r4", "x\r\n1\r\n2\r\n3\r\n4|"},
        {"x\n|", false, "1\r\n2\r3", "x\n1\n2\n3|"},
        {"|", false, "1\r\n2", "1\n2|"},
    };
    for (const Row& row : rows) {
        Editor e(row.before);
        const Edit result = row.enter ? e.model.newline() : e.model.insert(row.pasted);
        EXPECT_EQ(result, Edit::applied) << row.before;
        EXPECT_EQ(render(e.model), row.after) << row.before;
    }
}

TEST(TextModel, InsertedBytesAreMadeValidUtf8) {
    Editor e("|");
    // The length is given because the bytes hold a '\0', where a plain literal would end. That
    // '\0' is dropped, and each of the three bytes that form no character becomes a U+FFFD of its
    // own, so the cut sequence at the end gives two.
    ASSERT_EQ(e.model.insert(std::string("a\xE9" "b\0c\xF0\x9F", 7)), Edit::applied);
    EXPECT_EQ(e.model.text().text(), "a\xEF\xBF\xBD" "bc\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(e.model.insert(std::string(3, '\0')), Edit::nothing);
    // The insert that came to nothing leaves the step of the first one in place.
    EXPECT_TRUE(e.model.canUndo());
}

TEST(TextModel, RefusalsPastTheLimitOrReadOnlyChangeNothing) {
    struct Row {
        const char* name;
        bool readOnly;
        Edit (*edit)(TextModel&);
        Edit expected;
    };
    // The sizes count the replaced selection as gone: seven bytes typed over the selected "b" make
    // 5 - 1 + 7 = 11, one past the limit, and replacing the one "b" by seven comes to the same 11.
    const Row rows[] = {
        {"typing past the limit", false, [](TextModel& m) { return m.type("xxxxxxx"); }, Edit::tooLong},
        {"a paste past the limit", false, [](TextModel& m) { return m.insert("long paste"); }, Edit::tooLong},
        {"Enter in a CRLF text one byte short", false, [](TextModel& m) {
             m.moveTo(5, false);
             m.insert("abcd");  // 9 of 10 bytes: "\r\n" would make 11
             m.select(3, 4);
             m.moveTo(9, false);
             // Needs two bytes where one is free. Half a line break would fit, so the refusal has
             // to come before anything is written.
             return m.newline();
         },
         Edit::tooLong},
        {"replace all growing past the limit", false, [](TextModel& m) {
             std::size_t count = 0;
             return m.replaceAll("b", "bbbbbbb", {}, count);
         },
         Edit::tooLong},
        {"typing into a read-only text", true, [](TextModel& m) { return m.type("x"); }, Edit::readOnly},
        {"a paste into a read-only text", true, [](TextModel& m) { return m.insert("x"); }, Edit::readOnly},
        {"Enter in a read-only text", true, [](TextModel& m) { return m.newline(); }, Edit::readOnly},
        {"Backspace in a read-only text", true, [](TextModel& m) { return m.eraseBack(false); }, Edit::readOnly},
        {"Ctrl+Delete in a read-only text", true, [](TextModel& m) { return m.eraseForward(true); }, Edit::readOnly},
        {"cut in a read-only text", true, [](TextModel& m) { return m.eraseSelection(); }, Edit::readOnly},
        {"replace in a read-only text", true, [](TextModel& m) { return m.replaceSelected("b", "x", {}); },
         Edit::readOnly},
        {"replace all in a read-only text", true, [](TextModel& m) {
             std::size_t count = 0;
             return m.replaceAll("b", "x", {}, count);
         },
         Edit::readOnly},
    };
    for (const Row& row : rows) {
        Editor e("a\r\nb^b|", 10);  // 5 of 10 bytes
        // Replaces the selected second "b", giving "a\r\nbc" and one step of history, which the
        // undo at the end of the loop must find untouched.
        e.model.type("c");
        e.model.select(3, 4);
        const std::string before = render(e.model);
        e.model.setReadOnly(row.readOnly);
        const Edit result = row.edit(e.model);
        EXPECT_EQ(result, row.expected) << row.name;
        // Compared as a std::string, since comparing two char pointers would compare addresses.
        // This row makes an edit of its own before the refusal, so the text from before the call
        // is not what it should end with.
        if (row.name == std::string("Enter in a CRLF text one byte short")) {
            EXPECT_EQ(render(e.model), "a\r\nbcabcd|") << row.name;
            ASSERT_TRUE(e.model.undo());  // the insert, not a half of the refused Enter
            EXPECT_EQ(e.model.text().text(), "a\r\nbc") << row.name;
            continue;
        }
        EXPECT_EQ(render(e.model), before) << row.name;
        if (row.readOnly) {
            // Undo would change the text too, so it is refused until the read-only state is
            // lifted; the step itself is kept.
            EXPECT_FALSE(e.model.undo()) << row.name;
            e.model.setReadOnly(false);
        }
        ASSERT_TRUE(e.model.undo()) << row.name;  // the history is the one from before
        EXPECT_EQ(e.model.text().text(), "a\r\nbb") << row.name;
    }
}

TEST(TextModel, FindsWithCaseWordAndWrapping) {
    using Options = TextModel::FindOptions;
    struct Row {
        const char* text;
        const char* needle;
        Options options;
        std::size_t from;
        bool backwards;
        std::size_t begin, end;  // begin == end: no match
    };
    // Forward, a match must begin at or after from; backward, it must end at or before it: from 7
    // the match 4 to 7 counts, from 6 it does not and the search goes on to 0 to 3. For whole
    // words an underscore belongs to the word and a hyphen does not, so "cat_x" is passed over and
    // "a-cat-b" matches.
    const Row rows[] = {
        {"Cat cat CAT", "cat", {}, 0, false, 0, 3},
        {"Cat cat CAT", "cat", {}, 1, false, 4, 7},
        {"Cat cat CAT", "cat", {true, false}, 5, false, 4, 7},  // round the end to the first
        {"Cat cat CAT", "cat", {}, 9, false, 0, 3},
        {"Cat cat CAT", "cat", {}, 7, true, 4, 7},
        {"Cat cat CAT", "cat", {}, 6, true, 0, 3},
        {"Cat cat CAT", "cat", {}, 2, true, 8, 11},           // round the start to the last
        {"Cat cat CAT", "dog", {}, 0, false, 0, 0},
        {"Cat cat CAT", "", {}, 0, false, 0, 0},
        {"concat cat", "cat", {false, true}, 0, false, 7, 10},
        {"cat_x cat", "cat", {false, true}, 0, false, 6, 9},
        {"a-cat-b", "cat", {false, true}, 0, false, 2, 5},
        // Folding without a locale: Latin-1, Latin Extended-A, Greek with final sigma, Cyrillic.
        {"x \xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", {}, 0, false, 2, 7},                    // ÉTÉ / été
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93" "D\xC5\xB9", {}, 0, false, 0, 7},  // Łódź
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82", {}, 0, false, 0, 10},
        {"\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2", "\xD0\xBF\xD1\x80\xD0\xB8", {}, 0, false, 0, 6},
        {"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0", {}, 0, false, 0, 8},  // Ёлка
        {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8", {true, false}, 0, false, 0, 0},
        // A match never splits a "\r\n" nor a character.
        {"a\r\nb", "\nb", {}, 0, false, 0, 0},
        {"\xC3\xA9", "\xA9", {true, false}, 0, false, 0, 0},
    };
    for (const Row& row : rows) {
        Editor e(row.text);
        const TextModel::Range found = e.model.find(row.needle, row.options, row.from, row.backwards);
        EXPECT_EQ(found.begin, row.begin) << row.text << " / " << row.needle << " from " << row.from;
        EXPECT_EQ(found.end, row.end) << row.text << " / " << row.needle << " from " << row.from;
    }

    Editor e("aaaa banana");
    std::vector<TextModel::Range> all;
    e.model.findAll("aa", {}, all);
    ASSERT_EQ(all.size(), 2u);  // not overlapping
    EXPECT_EQ(all[1].begin, 2u);
    // The vector still holds two ranges; they must be replaced, not added to. The matches in
    // "banana" are at 6 and 8.
    e.model.findAll("an", {}, all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].begin, 6u);
    e.model.findAll("", {}, all);
    EXPECT_TRUE(all.empty());
}

TEST(TextModel, ReplaceSelectedStepsThroughMatches) {
    Editor e("|one cat, two cats, Cat");
    // A call replaces the selection only if it is a match, and in either case goes on to select
    // the next match. The result tells the two apart: nothing here, though the selection moved.
    EXPECT_EQ(e.model.replaceSelected("cat", "dog", {}), Edit::nothing);  // not on a match: goes to the first
    EXPECT_EQ(render(e.model), "one ^cat|, two cats, Cat");
    EXPECT_EQ(e.model.replaceSelected("cat", "dog", {}), Edit::applied);
    EXPECT_EQ(render(e.model), "one dog, two ^cat|s, Cat");
    // The selected "cat" is a match by letters but not under the whole-word option given now, so
    // the selection is tested again with the options of this call.
    EXPECT_EQ(e.model.replaceSelected("cat", "", {false, true}), Edit::nothing);  // "cats" is no whole word
    EXPECT_EQ(render(e.model), "one dog, two cats, ^Cat|");
    // No match is left to go to after this one, and the replacement still counts as applied.
    EXPECT_EQ(e.model.replaceSelected("cat", "", {false, true}), Edit::applied);
    EXPECT_EQ(e.model.text().text(), "one dog, two cats, ");
    // Two undos for the two replacements: the calls that moved the selection left no step behind.
    ASSERT_TRUE(e.model.undo());
    ASSERT_TRUE(e.model.undo());
    EXPECT_EQ(e.model.text().text(), "one cat, two cats, Cat");
    EXPECT_FALSE(e.model.undo());
}

TEST(TextModel, ReplaceAllIsOneUndoStep) {
    Editor e("one cat, two\n^cats|, Cat");
    std::size_t count = 0;
    // Case is ignored by default, so "Cat" is replaced as well.
    ASSERT_EQ(e.model.replaceAll("cat", "dog\n", {}, count), Edit::applied);
    EXPECT_EQ(count, 3u);
    // The selection keeps its place among the changed text.
    EXPECT_EQ(render(e.model), "one dog\n, two\n^dog\ns|, dog\n");
    ASSERT_TRUE(e.model.undo());
    // The selection is restored with the text, at its offsets from before the edit.
    EXPECT_EQ(render(e.model), "one cat, two\n^cats|, Cat");
    EXPECT_FALSE(e.model.undo());
    ASSERT_TRUE(e.model.redo());
    EXPECT_EQ(e.model.text().text(), "one dog\n, two\ndog\ns, dog\n");

    Editor crlf("a\r\nb b|");
    // The "\n" of the replacement becomes "\r\n", as in a paste, and "B" finds both lower-case
    // letters.
    ASSERT_EQ(crlf.model.replaceAll("B", "x\ny", {}, count), Edit::applied);
    EXPECT_EQ(crlf.model.text().text(), "a\r\nx\r\ny x\r\ny");
    EXPECT_EQ(crlf.model.replaceAll("nothing", "x", {}, count), Edit::nothing);
    // The variable held 2 from the call above, so the count has to be written even when nothing
    // matches.
    EXPECT_EQ(count, 0u);
}

TEST(TextModel, SelectsWordsAndLines) {
    struct Row {
        const char* text;
        std::size_t at;
        bool line;
        const char* after;
    };
    // What is selected is a run of one kind: a word, a mark or the spaces between words, of which
    // all four are taken from an offset in their middle. A selected line includes its break, so
    // the caret ends at the start of the next line; the last line ends with the text.
    const Row rows[] = {
        {"one two three", 5, false, "one ^two| three"},
        {"one two", 3, false, "one^ |two"},
        {"one    two", 5, false, "one^    |two"},
        {"a, b", 1, false, "a^,| b"},
        {"one two", 7, false, "one ^two|"},          // past the end: the word before
        {"one\ntwo", 3, false, "^one|\ntwo"},        // at a line's end: the word before
        {"one\n\ntwo", 4, false, "one\n|\ntwo"},     // an empty line: nothing
        {"one\r\ntwo\r\nend", 6, true, "one\r\n^two\r\n|end"},
        {"one\nlast", 6, true, "one\n^last|"},
    };
    for (const Row& row : rows) {
        Editor e(row.text);
        if (row.line) {
            e.model.selectLineAt(row.at);
        } else {
            e.model.selectWordAt(row.at);
        }
        EXPECT_EQ(render(e.model), row.after) << row.text << " at " << row.at;
    }
}

TEST(TextModel, CountsFollowEveryEdit) {
    Editor e("|");
    // The model's count is compared with one from a new model over a copy of the text, which has
    // no earlier count to build on.
    const auto expectCounts = [&](const char* when) {
        TextBuffer copy(1000);
        ASSERT_TRUE(copy.assign(e.buffer.view()));
        const TextModel fresh(copy);  // counts the whole text afresh
        EXPECT_EQ(e.model.words(), fresh.words()) << when;
    };
    typeEach(e.model, "one two");
    expectCounts("typed");
    e.model.moveTo(3, false);
    // Removes the space between the words, so one edit that touches no letter changes the count
    // from 2 to 1.
    e.model.eraseForward(false);
    EXPECT_EQ(e.model.words(), 1u);
    expectCounts("joined two words");
    e.model.type(" ");
    expectCounts("split again");
    e.model.insert("\xD0\xBC\xD0\xB8\xD1\x80, \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 ");
    expectCounts("other scripts and an emoji");
    // "one", "two" and the two words in other scripts; the emoji stands alone between spaces and
    // is no word.
    EXPECT_EQ(e.model.words(), 4u);
    e.model.undo();
    expectCounts("undone");
    std::size_t count = 0;
    // Works on "one two" again, as the insert was undone, and leaves "onetwo".
    e.model.replaceAll(" ", "", {}, count);
    EXPECT_EQ(e.model.words(), 1u);
    e.model.undo();
    e.model.redo();
    expectCounts("replaced all");

    Editor lines("first line\r\nsecond \xC3\xA9t\xC3\xA9|\r\nthird");
    // Lines and columns count from 1.
    EXPECT_EQ(lines.model.caretLine(), 2u);
    // Ten characters stand before the caret, in twelve bytes.
    EXPECT_EQ(lines.model.caretColumn(), 11u);  // characters, not bytes
    lines.model.moveTo(0, false);
    EXPECT_EQ(lines.model.caretColumn(), 1u);
    lines.model.select(6, lines.buffer.size());
    // 4 for "line", 1 for the break, 10 for the second line, 1 for the break and 5 for "third".
    EXPECT_EQ(lines.model.selectedCharacters(), 21u);  // a "\r\n" is one
    EXPECT_EQ(lines.model.selectedText(), "line\r\nsecond \xC3\xA9t\xC3\xA9\r\nthird");
    EXPECT_EQ(lines.model.words(), 5u);

    // A drag and a caret walking a line are counted by what they pass over: the counts must
    // still match a count made afresh, whichever way the ends move.
    Editor drag("a\xC3\xA9\r\n\xE6\xBC\xA2 b\r\ncd|");
    const std::size_t end = drag.buffer.size();
    // The dragged model lives through all calls and carries its counts from one selection to the
    // next, while the other is made new each time. Offsets inside a character or a "\r\n" are
    // passed in too, and both models must treat them alike.
    const auto check = [&](std::size_t anchor, std::size_t caret) {
        drag.model.select(anchor, caret);
        Editor fresh("");
        ASSERT_TRUE(fresh.buffer.assign(drag.buffer.view()));
        fresh.model.select(anchor, caret);
        EXPECT_EQ(drag.model.selectedCharacters(), fresh.model.selectedCharacters()) << anchor << " to " << caret;
        EXPECT_EQ(drag.model.caretColumn(), fresh.model.caretColumn()) << caret;
    };
    // The anchors are the text's start, the start of the second line and the text's end, so the
    // caret passes the middle one from both sides.
    for (std::size_t anchor : {std::size_t{0}, std::size_t{5}, end}) {
        for (std::size_t caret = 0; caret <= end; ++caret) check(anchor, caret);
        // Tests before it decrements, so the unsigned caret runs from end down to 0 without
        // wrapping inside the body.
        for (std::size_t caret = end + 1; caret-- > 0;) check(anchor, caret);
    }
}

TEST(TextModel, HistoryDropsItsOldestStepsPastItsLimit) {
    // The first step holds a quarter of the limit and the next three hold half each, 7/4 of the
    // limit together, so not all four can be kept.
    const std::size_t size = TextModel::historyLimit / 4;
    Editor e("|", size);
    for (char fill : {'a', 'b', 'c', 'd'}) {
        // The buffer may hold exactly size bytes, so the insert fits only because the selected
        // text is counted as replaced.
        e.model.selectAll();
        ASSERT_EQ(e.model.insert(std::string(size, fill)), Edit::applied);
    }
    // A step holds the text before and after it: half the limit each, so the oldest must go.
    // Its pages grow by half again at most past the bytes kept.
    EXPECT_LE(e.model.historyBytes(), TextModel::historyLimit + TextModel::historyLimit / 2);
    int undone = 0;
    while (e.model.undo()) ++undone;
    EXPECT_GE(undone, 1);
    // Four undos would mean that no step was dropped.
    EXPECT_LT(undone, 4);
    // Each undo goes back one fill: one gives 'c', two give 'b'.
    const char expected = static_cast<char>('d' - undone);
    EXPECT_EQ(e.buffer.view(), std::string(size, expected));

    // Word by word: the count of steps is bounded too, and what is kept is the newest.
    const std::size_t typed = TextModel::stepLimit + 100;
    Editor words("|", 2 * typed);
    for (std::size_t i = 0; i < typed; ++i) {
        // A word with the space after it is one undo step, so each round adds one step of two
        // bytes.
        ASSERT_EQ(words.model.type("w"), Edit::applied);
        ASSERT_EQ(words.model.type(" "), Edit::applied);
    }
    std::size_t steps = 0;
    while (words.model.undo()) ++steps;
    EXPECT_LE(steps, TextModel::stepLimit);
    // Steps may be dropped in batches, but no more than about half of what is allowed may be
    // missing.
    EXPECT_GT(steps, TextModel::stepLimit / 2);
    // Each undo took two bytes off the end, so what remains is the text of the dropped, oldest
    // steps.
    EXPECT_EQ(words.buffer.size(), 2 * (typed - steps));
}

}  // namespace
