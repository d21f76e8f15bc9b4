#pragma once
#include <string>

namespace sf {
class String;
}

// File names and paths are byte strings; only what is shown is converted. Every invalid
// UTF-8 sequence (each maximal ill-formed part) becomes U+FFFD, so nothing is dropped.
[[nodiscard]] std::string validUtf8(const std::string& bytes);
[[nodiscard]] sf::String displayString(const std::string& bytes);
// The same on one line, for a name and what is said about it: a line break or another control
// character in a name would start a line of its own and make the text claim something else, so
// each C0 control and DEL shows as its control picture (U+2400 to U+241F, U+2421).
[[nodiscard]] sf::String displayLine(const std::string& bytes);
