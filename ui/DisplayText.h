#pragma once
#include <string>

namespace sf {
class String;
}

// File names and paths are byte strings; only what is shown is converted. Every invalid
// UTF-8 sequence (each maximal ill-formed part) becomes U+FFFD, so nothing is dropped.
[[nodiscard]] std::string validUtf8(const std::string& bytes);
[[nodiscard]] sf::String displayString(const std::string& bytes);
