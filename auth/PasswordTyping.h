#pragma once
// What one typed character does to a password field; the set-up and unlock screens share it, so
// a password is typed the same way where it is made and where it is checked. A password holds
// the printable characters U+0020 to U+00FF, space included, one byte each (the byte is the code
// point, so existing passwords keep their bytes). Anything else is refused, never dropped or
// folded in silence: the screen shows refusedHint.
#include <SFML/Config.hpp>
#include <SFML/Window/Event.hpp>

#include "platform/SecretBytes.h"

struct Frame;

namespace PasswordTyping {

inline constexpr const char* refusedHint = "This character can't be part of the password";

enum class Effect {
    none,      // not typing: another event, or a key that edits (Enter, Escape, a late Backspace)
    appended,  // one byte added
    removed,   // the last byte taken away (Backspace held)
    refused,   // a character a password can't hold
};

// Whether codePoint can be part of a password.
[[nodiscard]] bool accepts(sf::Uint32 codePoint);

// Applies a text event to a field: Backspace held removes the last byte, Enter held takes
// nothing, anything else is appended when accepted. masked gets one "*" per byte.
Effect type(const Frame& frame, const sf::Event& event, SecretBytes& typed, SecretBytes& masked);

}  // namespace PasswordTyping
