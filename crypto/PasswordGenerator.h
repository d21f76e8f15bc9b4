#pragma once
// The one maker of generated passwords, for the generator panel and the editor's context menu:
// the alphabet, its character classes and the draw from the secure random source.
#include <cstddef>
#include <cstdint>

#include "platform/SecretBytes.h"

class SecureRandom;

namespace PasswordGenerator {

// 0..25 lowercase, 26..51 uppercase, 52..61 digits (1 to 9, then 0), 62..74 symbols.
inline constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%^&*()_+~";
inline constexpr std::uint32_t alphabetSize = sizeof(alphabet) - 1;

// Lowercase letters are always in; the others may be left out.
struct Classes {
    bool uppercase = true;
    bool numbers = true;
    bool symbols = true;
};

// Appends characters drawn from the alphabet until password holds length bytes; a longer password
// stays as it is. Every draw is over the whole alphabet and a character of a left-out class is
// drawn again, so each kept character is uniform over the chosen classes. Throws what the random
// source throws; the characters appended so far stay, in the caller's SecretBytes.
void fillTo(SecretBytes& password, std::size_t length, SecureRandom& random, Classes classes = {});

}  // namespace PasswordGenerator
