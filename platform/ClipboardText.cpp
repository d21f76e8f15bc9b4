#include "platform/ClipboardText.h"

#include <utility>

#include "platform/Utf8.h"

namespace ClipboardText {


bool isUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t point = 0;
        const std::size_t length = Utf8::sequenceAt(bytes, at, point);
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

std::size_t utf8Length(char32_t point) { return Utf8::length(point); }

void appendUtf8(SecretBytes& out, char32_t point) {
    char bytes[4];
    out.append(bytes, Utf8::encode(point, bytes));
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
        char32_t point = 0;
        const std::size_t length = Utf8::sequenceAt(bytes, at, point);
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
