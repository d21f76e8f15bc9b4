/*
 * Pins down the UTF-8 rules of ClipboardText with small tables of byte strings: what counts as
 * well formed, how stray bytes are repaired in place, and how characters and Latin-1 text are
 * encoded. The functions check one another: repaired and newly encoded bytes go back through
 * isUtf8, and encoded characters are read back with nextPoint.
 */
#include "platform/ClipboardText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ClipboardTextTest, Utf8IsWellFormedSequencesOnly) {
    const struct {
        const char* name;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"empty", "", true},
        {"ASCII with controls", "a\tb\r\n\x7F", true},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"the highest character", "\xF4\x8F\xBF\xBF", true},
        {"Latin-1 byte", "caf\xE9", false},
        {"continuation byte alone", "\x80", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte beyond F4", "\xF5\x80\x80\x80", false},
        {"cut off at the end", "ab\xE2\x82", false},
        {"lead followed by ASCII", "\xC3" "a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClipboardText::isUtf8(c.bytes), c.utf8) << c.name;
    }
}

TEST(ClipboardTextTest, RepairTurnsEachStrayByteIntoOneReplacementCharacter) {
    const struct {
        // Literals are split after a hex escape when a hex digit follows: "\xFFb" in one piece
        // would be read as a single, longer escape.
        std::string bytes, repaired;
    } cases[] = {
        {"\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC3" "a\xC3\xA9", "\xEF\xBF\xBD" "a\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SecretBytes text(c.bytes);
        ClipboardText::repairUtf8(text);
        EXPECT_EQ(std::string(text.view()), c.repaired);
        EXPECT_TRUE(ClipboardText::isUtf8(text.view()));
    }
}

TEST(ClipboardTextTest, CharactersAtEveryLengthBoundaryEncodeAndDecodeBack) {
    // The values sit on both sides of each change of length: 7F takes one byte and 80 two, 7FF two
    // and 800 three, FFFF three and 10000 four.
    for (const char32_t point : {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\U00010000', U'\U0010FFFF'}) {
        SecretBytes utf8;
        ClipboardText::appendUtf8(utf8, point);
        EXPECT_EQ(utf8.size(), ClipboardText::utf8Length(point)) << std::hex << point;
        EXPECT_TRUE(ClipboardText::isUtf8(utf8.view())) << std::hex << point;
        std::size_t at = 0;
        EXPECT_EQ(ClipboardText::nextPoint(utf8.view(), at), point);
        EXPECT_EQ(at, utf8.size());
    }
}

TEST(ClipboardTextTest, Latin1BecomesItsUtf8Form) {
    const std::string latin1 = "A\xE9\xFF\x80 z";
    SecretBytes utf8("kept ");
    ClipboardText::appendLatin1AsUtf8(utf8, latin1);
    EXPECT_EQ(std::string(utf8.view()), "kept A\xC3\xA9\xC3\xBF\xC2\x80 z");
    // Six Latin-1 bytes, of which E9, FF and 80 double: 3 + 3 * 2 = 9. The "kept " already in the
    // buffer is not counted.
    EXPECT_EQ(ClipboardText::latin1AsUtf8Length(latin1), 9u);
}

}  // namespace
