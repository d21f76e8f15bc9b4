#include "platform/ClipboardText.h"

#include <utility>

namespace ClipboardText {

namespace {

// The length of the well-formed sequence at bytes[at], 0 when there is none.
std::size_t sequenceAt(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(at + k) & 0xC0u) != 0x80u) return 0;
    }
    return length;
}

}  // namespace

bool isUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceAt(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

char32_t nextPoint(std::string_view utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t point = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length && at + k < utf8.size(); ++k) {
        point = point << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3Fu);
    }
    at += length;
    return point;
}

std::size_t utf8Length(char32_t point) { return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4; }

void appendUtf8(SecretBytes& out, char32_t point) {
    char bytes[4];
    std::size_t length = utf8Length(point);
    if (length == 1) {
        bytes[0] = static_cast<char>(point);
    } else {
        for (std::size_t k = length - 1; k > 0; --k) {
            bytes[k] = static_cast<char>(0x80 | (point & 0x3F));
            point >>= 6;
        }
        bytes[0] = static_cast<char>((0xF00u >> length) | point);
    }
    out.append(bytes, length);
}

void appendLatin1AsUtf8(SecretBytes& out, std::string_view latin1) {
    for (char c : latin1) appendUtf8(out, static_cast<unsigned char>(c));
}

std::size_t latin1AsUtf8Length(std::string_view latin1) {
    std::size_t length = latin1.size();
    for (char c : latin1) length += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    return length;
}

void repairUtf8(SecretBytes& text) {
    if (isUtf8(text.view())) return;
    SecretBytes repaired;
    repaired.reserve(text.size() + text.size() / 2);
    const std::string_view bytes = text.view();
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceAt(bytes, at);
        if (length == 0) {
            appendUtf8(repaired, U'\uFFFD');
            ++at;
        } else {
            repaired.append(bytes.data() + at, length);
            at += length;
        }
    }
    text = std::move(repaired);
}

}  // namespace ClipboardText
