// File name bytes to displayable UTF-8 (validUtf8, displayString, displayLine) and to a line of
// the program's output (DiagnosticText::escaped) over arbitrary bytes.
#include <SFML/System/String.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/DiagnosticText.h"
#include "ui/DisplayText.h"

namespace {

using fuzz::require;

// Well-formed UTF-8 by decoding each sequence to its code point and checking the value (a
// different route from the byte ranges the converter uses). Counts the code points.
bool wellFormed(const std::string& s, std::size_t& codePoints) {
    codePoints = 0;
    // The body advances i by the whole sequence while the loop header counts one code point. On a
    // false return the count covers only the sequences before the bad one, so callers use it only
    // after true.
    for (std::size_t i = 0; i < s.size(); ++codePoints) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // A continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above gives length 0, which is
        // refused below.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
        if (length == 0 || i + length > s.size()) return false;
        // The mask drops the length marker bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. C3 A9 gives 3 from the lead, then 3 << 6 | 0x29 = 0xE9.
        std::uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3Fu);
        }
        // A value that fits a shorter form is overlong: C0 80 decodes to 0, below the 0x80 a
        // two-byte sequence must reach.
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

// An output line read back: "\xNN" is the byte NN, every other byte itself.
std::string readBack(const std::string& line) {
    std::string out;
    // Understands lowercase digits only; a capital A would count as 17. So "\x1b" reads as 1 * 16
    // + 11 = 27.
    const auto hex = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The bound guarantees both digits exist before they are read. A name that itself holds
        // the characters \x41 cannot be printed as it stands, since it would read back as the
        // letter A.
        if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
            out += static_cast<char>(hex(line[i + 2]) * 16 + hex(line[i + 3]));
            i += 3;
        } else {
            out += line[i];
        }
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
    // Catches a converter that takes the byte after a cut-short sequence along with it: in E2 41
    // the A must survive.
    require(asciiOnly(shown) == asciiOnly(bytes), "ASCII bytes pass through, none swallowed");
    // U+FFFD takes three bytes, so a lone bad byte may grow to three.
    require(shown.size() <= 3 * bytes.size(), "at most one U+FFFD per byte");
    require(validUtf8(shown) == shown, "idempotent");

    const sf::String text = displayString(bytes);
    require(text.getSize() == codePoints, "displayString has one character per code point");
    const auto utf8 = text.toUtf8();
    require(std::string(utf8.begin(), utf8.end()) == shown, "displayString holds the converted text");

    const sf::String line = displayLine(bytes);
    require(line.getSize() == codePoints, "displayLine has one character per code point");
    for (std::size_t i = 0; i < line.getSize(); ++i) {
        require(line[i] >= 0x20 && line[i] != 0x7F, "displayLine holds no control character");
        // Comparing by index is sound because both strings were just shown to have codePoints
        // characters.
        if (line[i] != text[i]) require(text[i] < 0x20 || text[i] == 0x7F, "displayLine changes controls only");
    }

    const std::string escaped = DiagnosticText::escaped(bytes);
    std::size_t escapedPoints = 0;
    require(wellFormed(escaped, escapedPoints), "an output line is well-formed UTF-8");
    for (const char c : escaped) {
        const auto b = static_cast<unsigned char>(c);
        require(b >= 0x20 && b != 0x7F, "an output line holds no control byte");
    }
    // U+009B is a control character whose two bytes are both above 0x7F, so the byte loop above
    // cannot see it.
    require(escaped.find("\xc2\x9b") == std::string::npos, "nor U+009B");
    require(readBack(escaped) == bytes, "an output line reads back as the name");
    return 0;
}
