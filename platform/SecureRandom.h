#pragma once
#include <cstdint>
#include <functional>
#include <memory>

// Numbers for secrets (generated passwords): drawn from the operating system's
// cryptographically secure generator, never from a seeded pseudo-random sequence.
class SecureRandom {
public:
    virtual ~SecureRandom();
    // A uniform number in [0, bound); 0 when bound is 0 or 1. Throws std::system_error
    // when the system generator can't be read: a secret must never come from a fallback.
    [[nodiscard]] virtual std::uint32_t below(std::uint32_t bound) = 0;
};

// Maps uniform 32-bit words onto [0, bound) without modulo bias: a word from the incomplete
// last cycle of bound is thrown away and another one drawn.
[[nodiscard]] std::uint32_t uniformBelow(std::uint32_t bound, const std::function<std::uint32_t()>& nextWord);

std::unique_ptr<SecureRandom> makeSystemSecureRandom();
