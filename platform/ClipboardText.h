#pragma once
// The character forms the clipboard layers convert between: UTF-8 (what the vault holds and a
// paste gets), Latin-1 (what 8-bit text that is not UTF-8 is taken as, and X's STRING) and
// UTF-16 (Windows). Everything converted is a secret, so results go to SecretBytes.
#include <cstddef>
#include <string_view>

#include "platform/SecretBytes.h"

namespace ClipboardText {

// Whether bytes are UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
[[nodiscard]] bool isUtf8(std::string_view bytes);
// The character starting at utf8[at] of valid UTF-8; at moves past it.
[[nodiscard]] char32_t nextPoint(std::string_view utf8, std::size_t& at);
// Bytes in UTF-8 of one character.
[[nodiscard]] std::size_t utf8Length(char32_t point);
void appendUtf8(SecretBytes& out, char32_t point);
// Appends Latin-1 bytes as UTF-8.
void appendLatin1AsUtf8(SecretBytes& out, std::string_view latin1);
// Bytes of Latin-1 text in UTF-8.
[[nodiscard]] std::size_t latin1AsUtf8Length(std::string_view latin1);
// Makes text valid UTF-8: each byte that is not part of a well-formed sequence becomes U+FFFD.
void repairUtf8(SecretBytes& text);

}  // namespace ClipboardText
