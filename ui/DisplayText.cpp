/*
 * Turns raw bytes into text SFML can show, in three layers. validUtf8 copies well-formed sequences
 * and puts a replacement character for each broken part, displayString decodes that repaired copy,
 * and displayLine then swaps control characters for visible ones. The caller's bytes are not
 * changed.
 */
#include "ui/DisplayText.h"

#include <SFML/System/String.hpp>

std::string validUtf8(const std::string& bytes) {
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Continuation bytes needed and the allowed range of the first one, which rules out
        // overlong forms, surrogates and code points past U+10FFFF.
        int need = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead == 0xE0) {
            need = 2, low = 0xA0;
        } else if (lead == 0xED) {
            need = 2, high = 0x9F;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            need = 2;
        } else if (lead == 0xF0) {
            need = 3, low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            need = 3;
        } else if (lead == 0xF4) {
            need = 3, high = 0x8F;
        } else {
            // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF cannot begin a sequence, so one byte is
            // consumed.
            out += replacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                complete = false;
                break;
            }
            const auto c = static_cast<unsigned char>(bytes[j]);
            // Only the first continuation byte has the narrowed range: after 0xE0, 0x80 is below
            // 0xA0 and fails.
            if (c < (k == 0 ? low : 0x80) || c > (k == 0 ? high : 0xBF)) {
                complete = false;
                break;
            }
        }
        if (complete) {
            out.append(bytes, i, j - i);
        } else {
            out += replacement;
        }
        // The byte that failed is not consumed but read again as a lead. E2 82 41 stops with j at
        // 41, giving one replacement and then a plain A.
        i = j;
    }
    return out;
}

sf::String displayString(const std::string& bytes) {
    const std::string text = validUtf8(bytes);
    return sf::String::fromUtf8(text.begin(), text.end());
}

sf::String displayLine(const std::string& bytes) {
    sf::String shown = displayString(bytes);
    for (std::size_t i = 0; i < shown.getSize(); ++i) {
        const sf::Uint32 c = shown[i];
        // A line feed, 0x0A, becomes 0x240A.
        if (c < 0x20) shown[i] = 0x2400 + c;
        if (c == 0x7F) shown[i] = 0x2421;
    }
    return shown;
}
