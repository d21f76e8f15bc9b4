/*
 * Builds passwords by drawing and refusing: fillTo draws an index over the whole alphabet, and
 * chosen decides by its range whether the character stays.
 */
#include "crypto/PasswordGenerator.h"

#include "platform/SecureRandom.h"

namespace PasswordGenerator {

static_assert(alphabetSize == 75, "the class ranges below index this alphabet");

namespace {

bool chosen(std::uint32_t index, Classes classes) {
    if (index >= 26 && index <= 51) return classes.uppercase;
    if (index >= 52 && index <= 61) return classes.numbers;
    if (index >= 62) return classes.symbols;
    // Indexes 0 to 25 always pass, so the loop below can finish with the other classes off.
    return true;
}

}  // namespace

void fillTo(SecretBytes& password, std::size_t length, SecureRandom& random, Classes classes) {
    if (password.size() < length) password.reserve(length);
    while (password.size() < length) {
        const std::uint32_t index = random.below(alphabetSize);
        if (chosen(index, classes)) password.push_back(alphabet[index]);
    }
}

}  // namespace PasswordGenerator
