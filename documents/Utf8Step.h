#pragma once
// One step through UTF-8 text: the code point at a byte and how many bytes it takes. A byte
// that does not start a well-formed sequence (a stray continuation byte, an overlong form, a
// surrogate, past U+10FFFF, cut short) is a character of its own, read as U+FFFD.
#include <cstddef>

struct Utf8Step {
    char32_t codePoint;
    std::size_t length;
};

// bytes holds at least one byte; available says how many may be read.
inline Utf8Step utf8Step(const char* bytes, std::size_t available) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char lead = p[0];
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, value = lead & 0x1fu, least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, value = lead & 0x0fu, least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return {0xfffd, 1};
    }
    if (available < length) return {0xfffd, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xc0u) != 0x80u) return {0xfffd, 1};
        value = value << 6 | (p[i] & 0x3fu);
    }
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value < 0xe000)) return {0xfffd, 1};
    return {value, length};
}
