#pragma once
// Text conversion between the program's 8-bit strings and the UTF-16 of the Win32 API, shared by
// the Win32 layers.
//
// Windows file names are sequences of 16-bit units that need not be valid UTF-16: a lone
// surrogate is a legal name. Such units are carried in the generalised form of UTF-8 (a
// surrogate encoded like any other code point), so every name a listing returns opens again.
// Leaves out: normalisation and case folding; names are compared unit by unit, as the system does.
#include <string>

namespace Win32Text {

// UTF-8 (lone surrogates allowed) to UTF-16. False on bytes that are not UTF-8, on overlong
// forms and on code points above U+10FFFF; out is then unspecified.
[[nodiscard]] inline bool toWide(const std::string& text, std::wstring& out) {
    out.clear();
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        unsigned long point = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            point = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            point = lead & 0x1Fu;
            length = 2;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            point = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            point = lead & 0x07u;
            length = 4;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            point = point << 6 | (next & 0x3Fu);
        }
        if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF))) return false;
        if (point >= 0x10000) {
            point -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FFu)));
        } else {
            out.push_back(static_cast<wchar_t>(point));
        }
        i += length;
    }
    return true;
}

// UTF-16 to UTF-8; a surrogate without its partner is encoded on its own (three bytes).
[[nodiscard]] inline std::string toUtf8(const wchar_t* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        unsigned long point = static_cast<unsigned short>(text[i]);
        if (point >= 0xD800 && point < 0xDC00 && i + 1 < length) {
            const unsigned long low = static_cast<unsigned short>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            out.push_back(static_cast<char>(0xC0 | point >> 6));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | point >> 12));
            out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | point >> 18));
            out.push_back(static_cast<char>(0x80 | (point >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return out;
}

[[nodiscard]] inline std::string toUtf8(const std::wstring& text) { return toUtf8(text.data(), text.size()); }

}  // namespace Win32Text
