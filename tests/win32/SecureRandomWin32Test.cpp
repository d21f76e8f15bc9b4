#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <system_error>

#include "platform/win32/SecureRandomWin32.h"

namespace {

TEST(SecureRandomWin32Test, SystemWordsVaryInEveryByte) {
    const auto random = makeSystemSecureRandom();
    std::set<std::uint32_t> bytePositions[4];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t word = random->below(0xFFFFFFFFu);
        for (int b = 0; b < 4; ++b) bytePositions[b].insert(word >> (8 * b) & 0xFFu);
    }
    // 64 draws of a working generator give many values in each byte; a constant or a short fill gives one.
    for (int b = 0; b < 4; ++b) EXPECT_GT(bytePositions[b].size(), 16u) << "byte " << b;
}

TEST(SecureRandomWin32Test, WordIsMadeOfTheFourBytesAsked) {
    unsigned long asked = 0;
    const auto random = makeBcryptSecureRandom([&](unsigned char* buffer, unsigned long length) -> long {
        asked = length;
        for (unsigned long i = 0; i < length; ++i) buffer[i] = static_cast<unsigned char>(0x11 * (i + 1));
        return 0;
    });
    EXPECT_EQ(random->below(0xFFFFFFFFu), 0x44332211u % 0xFFFFFFFFu);
    EXPECT_EQ(asked, 4u);
}

TEST(SecureRandomWin32Test, FailureThrowsInsteadOfFallingBack) {
    const auto random = makeBcryptSecureRandom([](unsigned char*, unsigned long) -> long {
        return static_cast<long>(0xC0000001L);  // STATUS_UNSUCCESSFUL
    });
    EXPECT_THROW(static_cast<void>(random->below(10)), std::system_error);
    EXPECT_EQ(random->below(1), 0u);  // nothing is drawn for a single choice
}

}  // namespace
