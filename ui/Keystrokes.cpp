#include "ui/Keystrokes.h"

void Keystrokes::typeCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0xd800 && c < 0xe000) || c > 0x10ffff) return;
    char utf8[4];
    std::size_t n = 0;
    if (c < 0x80) {
        utf8[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
        utf8[n++] = static_cast<char>(0xc0 | (c >> 6));
        utf8[n++] = static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        utf8[n++] = static_cast<char>(0xe0 | (c >> 12));
        utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        utf8[n++] = static_cast<char>(0x80 | (c & 0x3f));
    } else {
        utf8[n++] = static_cast<char>(0xf0 | (c >> 18));
        utf8[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        utf8[n++] = static_cast<char>(0x80 | (c & 0x3f));
    }
    typedText.append(utf8, n);
    // The character's bytes leave the stack with it.
    for (char& b : utf8) *static_cast<volatile char*>(&b) = 0;
}
