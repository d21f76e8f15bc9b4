#include "platform/SecureRandom.h"

SecureRandom::~SecureRandom() = default;

std::uint32_t uniformBelow(std::uint32_t bound, const std::function<std::uint32_t()>& nextWord) {
    if (bound <= 1) return 0;
    // 2^32 mod bound, computed in 32 bits: the words below it form the incomplete cycle.
    const std::uint32_t rejectBelow = static_cast<std::uint32_t>(-bound) % bound;
    std::uint32_t word = nextWord();
    while (word < rejectBelow) word = nextWord();
    return word % bound;
}
