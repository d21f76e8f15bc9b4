#include "documents/TextCheck.h"

#include <cstdint>
#include <cstring>

namespace {

// Eight bytes of ASCII without a zero byte: no high bit set, and no byte that borrows when one
// is taken from each.
bool plainAscii(const unsigned char* s) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t word = 0;
    std::memcpy(&word, s, sizeof word);
    return ((word | (word - ones)) & highs) == 0;
}

}  // namespace

bool isEditableText(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Most of a text is ASCII: a word of it at a time.
        while (n - i >= 8 && plainAscii(s + i)) i += 8;
        if (i == n) break;
        const unsigned char lead = s[i];
        if (lead == 0) return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lead byte fixes the length and the range of the second byte; the second-byte
        // ranges are what excludes overlong forms, surrogates and code points past U+10FFFF.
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
            return false;
        }
        if (n - i < length) return false;
        if (s[i + 1] < low || s[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        }
        i += length;
    }
    return true;
}
