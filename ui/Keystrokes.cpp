#include "ui/Keystrokes.h"

#include "platform/Utf8.h"

void Keystrokes::typeCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0xd800 && c < 0xe000) || c > 0x10ffff) return;
    char utf8[4];
    const std::size_t n = Utf8::encode(c, utf8);
    typedText.append(utf8, n);
    // The character's bytes leave the stack with it.
    for (char& b : utf8) *static_cast<volatile char*>(&b) = 0;
}
