// File name bytes to displayable UTF-8 (validUtf8, displayString) over arbitrary bytes.
#include <SFML/System/String.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "ui/DisplayText.h"

namespace {

using fuzz::require;

// Well-formed UTF-8 by decoding each sequence to its code point and checking the value (a
// different route from the byte ranges the converter uses). Counts the code points.
bool wellFormed(const std::string& s, std::size_t& codePoints) {
    codePoints = 0;
    for (std::size_t i = 0; i < s.size(); ++codePoints) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
        if (length == 0 || i + length > s.size()) return false;
        std::uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3Fu);
        }
        const std::uint32_t smallest = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string asciiOnly(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x80) out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string shown = validUtf8(bytes);

    std::size_t codePoints = 0;
    require(wellFormed(shown, codePoints), "the output is well-formed UTF-8");
    std::size_t inputCodePoints = 0;
    if (wellFormed(bytes, inputCodePoints)) require(shown == bytes, "well-formed input passes unchanged");
    else require(shown.find("\xEF\xBF\xBD") != std::string::npos, "ill-formed input shows U+FFFD");
    require(asciiOnly(shown) == asciiOnly(bytes), "ASCII bytes pass through, none swallowed");
    require(shown.size() <= 3 * bytes.size(), "at most one U+FFFD per byte");
    require(validUtf8(shown) == shown, "idempotent");

    const sf::String text = displayString(bytes);
    require(text.getSize() == codePoints, "displayString has one character per code point");
    const auto utf8 = text.toUtf8();
    require(std::string(utf8.begin(), utf8.end()) == shown, "displayString holds the converted text");
    return 0;
}
