/*
 * Edits a UTF-8 string in place: appending encodes one code point into one to four bytes, and
 * erasing walks back from the end to find where the last sequence starts. No state is kept between
 * calls.
 */
#include "ui/TypedText.h"

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces; 0 for a byte no sequence starts with.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms of characters below 0x80, so they fall through
    // to 0.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

bool appendTyped(std::string& text, std::uint32_t codePoint) {
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) return false;
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return false;
    const auto put = [&text](std::uint32_t byte) { text.push_back(static_cast<char>(byte)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        // U+00E9 becomes 0xC3 0xA9: its upper bits, 3, go in the lead and its low six, 0x29, in
        // the continuation.
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
    return true;
}

void eraseLastCharacter(std::string& text) {
    if (text.empty()) return;
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && isContinuation(static_cast<unsigned char>(text[start]))) --start;
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[start]));
    // With 'a' then a stray 0x80, start stops at 'a', whose length 1 differs from the 2 bytes
    // spanned, so only the 0x80 goes.
    text.erase(length == text.size() - start ? start : text.size() - 1);
}
