/*
 * Checks isEditableText against a table of byte strings, then slides single bytes through a long
 * ASCII run. The table covers the shape of UTF-8 sequences. The run covers their position, since a
 * fault could be missed at one offset and caught at the next.
 */
#include "documents/TextCheck.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TextCheck, EditableTextIsWellFormedUtf8WithoutZeroBytes) {
    struct Row {
        const char* name;
        // A std::string made from a plain literal stops at the first zero byte, so rows with a
        // zero inside give the length too: "ab\0cd" needs its 5.
        std::string bytes;
        bool editable;
    };
    // Limits are tested from both sides: ED 9F BF is U+D7FF and accepted, while ED A0 80 would be
    // U+D800, a surrogate. Some literals are split because a hex escape takes in every hex digit
    // after it, so "\xE6" followed by a must stay two literals.
    const Row rows[] = {
        {"empty", "", true},
        {"ASCII with line breaks and tabs", "a\tb\r\nc~\x7F", true},
        {"two-byte form, lowest", "\xC2\x80", true},
        {"Latin-1 letter in UTF-8", "caf\xC3\xA9", true},
        {"three-byte form, lowest", "\xE0\xA0\x80", true},
        {"last before the surrogates", "\xED\x9F\xBF", true},
        {"first after the surrogates", "\xEE\x80\x80", true},
        {"CJK", "\xE6\xBC\xA2\xE5\xAD\x97", true},
        {"byte order mark", "\xEF\xBB\xBFtext", true},
        {"four-byte form, lowest (U+10000)", "\xF0\x90\x80\x80", true},
        {"emoji", "\xF0\x9F\x98\x80", true},
        {"highest code point U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"zero byte alone", std::string(1, '\0'), false},
        {"zero byte inside", std::string("ab\0cd", 5), false},
        {"zero byte at the end", std::string("abc\0", 4), false},
        {"Latin-1 byte", "caf\xE9", false},
        {"Latin-1 byte before more text", "caf\xE9 au lait", false},
        {"lone continuation byte", "\x80", false},
        {"overlong two-byte (C0)", "\xC0\xAF", false},
        {"overlong two-byte (C1)", "\xC1\xBF", false},
        {"overlong three-byte", "\xE0\x9F\xBF", false},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
        {"overlong zero", "\xC0\x80", false},
        {"high surrogate", "\xED\xA0\x80", false},
        {"low surrogate", "\xED\xBF\xBF", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"lead FF", "\xFF", false},
        {"two-byte cut at the end", "ab\xC3", false},
        {"three-byte cut at the end", "ab\xE6\xBC", false},
        {"four-byte cut at the end", "ab\xF0\x9F\x98", false},
        {"four-byte lead alone at the end", "ab\xF0", false},
        {"continuation replaced by ASCII", "\xE6" "a\xBC", false},
        {"third byte not a continuation", "\xE6\xBC" "a", false},
        {"fourth byte not a continuation", "\xF0\x9F\x98" "a", false},
    };
    for (const Row& row : rows) EXPECT_EQ(isEditableText(row.bytes), row.editable) << row.name;

    // Long ASCII runs are checked a word at a time: a zero byte, a stray byte and a well-formed
    // character at every place in and across the words, and the lowest and highest ASCII bytes.
    EXPECT_TRUE(isEditableText(std::string(23, '\x01') + std::string(17, '\x7F')));
    // 24 bytes make three eight-byte words. With at = 7, the two-byte character has its lead in
    // the first word and its continuation in the second.
    for (std::size_t at = 0; at < 24; ++at) {
        std::string text(24, 'x');
        text[at] = '\0';
        EXPECT_FALSE(isEditableText(text)) << "zero byte at " << at;
        // Overwrites the zero byte, so each check sees one fault only.
        text[at] = '\x80';
        EXPECT_FALSE(isEditableText(text)) << "continuation byte at " << at;
        // One byte is swapped for two, so the text is now 25 bytes long, and at 23 the character
        // runs past the third word.
        text.replace(at, 1, "\xC3\xA9");
        EXPECT_TRUE(isEditableText(text)) << "two-byte character at " << at;
    }
}

}  // namespace
