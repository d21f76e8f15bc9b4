/*
 * Checks the text buffer's line index, its report of changed lines and its limits against simpler
 * models. Edits run side by side on the buffer and on a plain std::string, and after each one the
 * text and the line starts must agree. At the end the lines outside the reported change must be
 * the same strings as before the edits. A second test covers refused edits and two counters: one
 * marks a point from which edits can be followed, the other moves when a new text is assigned.
 */
#include "documents/TextBuffer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The slow reference: a line starts after each '\n', so "ab\ncd" gives 0 and 3, and a text ending
// in a break has a last, empty line that starts at the text's size.
std::vector<std::size_t> recountedStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') starts.push_back(i + 1);
    }
    return starts;
}

std::vector<std::size_t> indexedStarts(const TextBuffer& buffer) {
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < buffer.lineCount(); ++line) starts.push_back(buffer.lineBegin(line));
    return starts;
}

// The lines as strings, to compare what an edit left alone.
std::vector<std::string> linesOf(const TextBuffer& buffer) {
    std::vector<std::string> lines;
    for (std::size_t line = 0; line < buffer.lineCount(); ++line) {
        // The last round asks for lineBegin(lineCount()), which has to be the text's size. The
        // strings keep their line breaks, so a changed ending shows as a changed line.
        lines.emplace_back(buffer.view().substr(buffer.lineBegin(line), buffer.lineBegin(line + 1) - buffer.lineBegin(line)));
    }
    return lines;
}

// Offsets count in the text the earlier edits left: in the far-apart row, 14 is the '6' because
// the first edit added two bytes.
struct Replace {
    std::size_t at, count;
    const char* with;
};

TEST(TextBuffer, LineIndexAndChangedLinesFollowEdits) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<Replace> edits;
    };
    const Row rows[] = {
        {"a line break typed", "ab\ncd", {{1, 0, "\n"}}},
        {"lines joined", "a\nb\nc\nd", {{1, 3, ""}}},
        {"more breaks than removed", "a\nb", {{0, 3, "1\n2\n3\n4\n"}}},
        {"edits far apart merge into one span", "0\n1\n2\n3\n4\n5\n6\n7", {{0, 1, "x\ny"}, {14, 1, "z"}}},
        {"an edit inside the lines of an earlier one", "0\n1\n2\n3\n4", {{2, 3, "a\nb\nc\n"}, {4, 2, ""}}},
        {"an edit before an earlier one", "0\n1\n2\n3\n4", {{6, 1, "x\n\n"}, {0, 2, ""}}},
        {"CRLF lines", "a\r\nb\r\nc", {{3, 0, "x\r\n"}, {0, 3, ""}}},
        {"the last line", "a\nb", {{3, 0, "\nc\n"}}},
    };
    for (const Row& row : rows) {
        TextBuffer buffer(100);
        ASSERT_TRUE(buffer.assign(row.text));
        // Marked after the assign, since changes can't be followed across one.
        const std::uint64_t seen = buffer.changes();
        const std::vector<std::string> before = linesOf(buffer);
        std::string reference = row.text;
        for (const Replace& edit : row.edits) {
            ASSERT_TRUE(buffer.replace(edit.at, edit.count, edit.with)) << row.name;
            reference.replace(edit.at, edit.count, edit.with);
            EXPECT_EQ(buffer.view(), reference) << row.name;
            EXPECT_EQ(indexedStarts(buffer), recountedStarts(reference)) << row.name;
        }
        TextBuffer::LineChange change;
        ASSERT_TRUE(buffer.changedSince(seen, change)) << row.name;
        const std::vector<std::string> after = linesOf(buffer);
        ASSERT_LE(change.first + change.then, before.size()) << row.name;
        ASSERT_LE(change.first + change.now, after.size()) << row.name;
        for (std::size_t line = 0; line < change.first; ++line) EXPECT_EQ(before[line], after[line]) << row.name;
        // Equal tails keep the index into after in range below. A reported span wider than needed
        // passes; one that leaves out a changed line does not.
        ASSERT_EQ(before.size() - change.then, after.size() - change.now) << row.name;
        for (std::size_t k = 0; change.first + change.then + k < before.size(); ++k) {
            EXPECT_EQ(before[change.first + change.then + k], after[change.first + change.now + k]) << row.name;
        }
    }
}

TEST(TextBuffer, LineEndsAndLimits) {
    TextBuffer buffer(8);
    ASSERT_TRUE(buffer.assign("ab\r\ncd\n"));
    EXPECT_EQ(buffer.lineCount(), 3u);
    EXPECT_EQ(buffer.lineEnd(0), 2u);  // before the "\r\n"
    EXPECT_EQ(buffer.lineEnd(1), 6u);
    EXPECT_EQ(buffer.lineEnd(2), 7u);
    EXPECT_EQ(buffer.lineOf(4), 1u);
    EXPECT_EQ(buffer.lineOf(7), 2u);

    EXPECT_FALSE(buffer.replace(0, 0, "xy"));  // 9 > 8
    // 7 + 1 bytes would fit the limit of 8, so it is the offset that is refused.
    EXPECT_FALSE(buffer.replace(8, 0, "x"));   // past the text
    EXPECT_FALSE(buffer.replace(0, 0, std::string("a\0", 2)));
    EXPECT_EQ(buffer.view(), "ab\r\ncd\n");
    EXPECT_TRUE(buffer.replace(0, 0, "x"));
    EXPECT_TRUE(buffer.replace(1, 1, std::string_view()));  // an erase: a view without bytes
    EXPECT_FALSE(buffer.assign("123456789"));
    EXPECT_EQ(buffer.view(), "xb\r\ncd\n");

    // A new text can't be followed edit by edit; nor can more edits than the log keeps.
    const std::uint64_t seen = buffer.changes();
    const std::uint64_t revision = buffer.revision();
    ASSERT_TRUE(buffer.assign("new"));
    EXPECT_NE(buffer.revision(), revision);
    TextBuffer::LineChange change;
    EXPECT_FALSE(buffer.changedSince(seen, change));
    const std::uint64_t fresh = buffer.changes();
    // Writing "n" over "n" leaves the text as it was, yet each call counts as an edit to be
    // followed.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(buffer.replace(0, 1, "n"));
    EXPECT_FALSE(buffer.changedSince(fresh, change));
    EXPECT_EQ(buffer.revision(), revision + 1);  // edits are no new text
}

}  // namespace
