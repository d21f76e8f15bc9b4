#pragma once
// UTF-8 as every part of the vault reads and writes it: one rule for what a well-formed sequence
// is (no overlong forms, no surrogates, nothing past U+10FFFF), and the one encoder.
#include <cstddef>
#include <string_view>

namespace Utf8 {

// The length of the well-formed sequence at bytes[at] and its code point; 0 (codePoint left
// as it was) when none starts there. at must be inside bytes.
inline std::size_t sequenceAt(std::string_view bytes, std::size_t at, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // The lead byte fixes the length and the second byte's range; those ranges are what keep
    // out overlong forms, surrogates and code points past U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    char32_t value = lead & (0x7Fu >> length);
    value = value << 6 | (byte(at + 1) & 0x3Fu);
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(at + k) & 0xC0u) != 0x80u) return 0;
        value = value << 6 | (byte(at + k) & 0x3Fu);
    }
    codePoint = value;
    return length;
}

// Bytes in UTF-8 of one code point.
inline std::size_t length(char32_t point) { return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4; }

// Writes point (a Unicode scalar value) into out; returns how many bytes it took.
inline std::size_t encode(char32_t point, char out[4]) {
    const std::size_t n = length(point);
    if (n == 1) {
        out[0] = static_cast<char>(point);
        return 1;
    }
    for (std::size_t k = n - 1; k > 0; --k) {
        out[k] = static_cast<char>(0x80 | (point & 0x3F));
        point >>= 6;
    }
    out[0] = static_cast<char>((0xF00u >> n) | point);
    return n;
}

}  // namespace Utf8
