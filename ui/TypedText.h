#pragma once
// Text typed into the vault's own one-line fields (the path field, the New-File name): each
// typed character is kept as its UTF-8 encoding, and Backspace takes back a whole character.
#include <cstdint>
#include <string>

// Appends the UTF-8 encoding of codePoint and returns true; control characters (U+0000 to U+001F,
// U+007F to U+009F), surrogates and values past U+10FFFF are not taken.
bool appendTyped(std::string& text, std::uint32_t codePoint);

// Removes the last character: its whole UTF-8 sequence, or the last byte where the text does not
// end in one (a folder name read from disk may hold any bytes).
void eraseLastCharacter(std::string& text);
