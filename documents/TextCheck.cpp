#include "documents/TextCheck.h"

#include "platform/Utf8.h"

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
        char32_t point = 0;
        const std::size_t length = Utf8::sequenceAt(bytes, i, point);
        if (length == 0) return false;
        i += length;
    }
    return true;
}
