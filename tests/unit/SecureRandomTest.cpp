/*
 * Checks how random words become numbers below a bound, and how the words are read. Scripted word
 * lists and byte sources replace the kernel where a certain value, interruption or failure is
 * needed; the last test draws from the system's generator and judges the spread.
 */
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SecureRandom.h"
#include "platform/unix/SecureRandomUnix.h"

namespace {

struct WordCase {
    std::uint32_t bound;
    std::vector<std::uint32_t> words;
    std::uint32_t expected;
    std::size_t wordsUsed;
};

// With a bound of 3 the word 0 lies below 2^32 mod 3 = 1 and is dropped, then 7 % 3 gives 1 after
// two words. With 75, the word 45 is dropped and 46 is the first one kept. Bounds of 1 and 0 leave
// no choice, so they give 0 without drawing.
TEST(SecureRandomTest, WordsOfTheIncompleteLastCycleAreDrawnAgain) {
    // 2^32 mod 3 = 1, 2^32 mod 75 = 46, 2^32 mod (2^31 + 1) = 2^31 - 1.
    const WordCase cases[] = {
        {3, {0, 7}, 1, 2},
        {75, {45, 46}, 46, 2},
        {75, {0xFFFFFFFFu}, 0xFFFFFFFFu % 75, 1},
        {0x80000001u, {0x7FFFFFFEu, 0x7FFFFFFFu}, 0x7FFFFFFFu, 2},
        {16, {0}, 0, 1},  // a power of two has no incomplete cycle
        {1, {}, 0, 0},
        {0, {}, 0, 0},
    };
    for (const WordCase& c : cases) {
        std::size_t used = 0;
        const std::uint32_t value = uniformBelow(c.bound, [&] {
            EXPECT_LT(used, c.words.size()) << "bound " << c.bound;
            return used < c.words.size() ? c.words[used++] : 0u;
        });
        EXPECT_EQ(value, c.expected) << "bound " << c.bound;
        EXPECT_EQ(used, c.wordsUsed) << "bound " << c.bound;
    }
}

TEST(SecureRandomTest, InterruptedAndShortReadsAreCompleted) {
    const unsigned char bytes[] = {0x04, 0x03, 0x02, 0x01};
    std::size_t given = 0;
    int calls = 0;
    auto random = makeKernelSecureRandom([&](void* buffer, std::size_t length) -> ssize_t {
        ++calls;
        if (calls == 1) {
            errno = EINTR;
            return -1;
        }
        // A read may ask only for the bytes still to come: 4, 3, 2, then 1. With the interrupted
        // call before them that makes the five calls counted below.
        EXPECT_EQ(length, sizeof bytes - given);
        std::memcpy(buffer, bytes + given, 1);  // one byte at a time
        ++given;
        return 1;
    });
    // With this bound every word but the largest comes back unchanged.
    EXPECT_EQ(random->below(0xFFFFFFFFu), 0x01020304u);
    EXPECT_EQ(calls, 5);
}

TEST(SecureRandomTest, AFailingSourceThrowsInsteadOfGivingANumber) {
    const int errors[] = {EIO, ENOSYS};
    for (int error : errors) {
        auto random = makeKernelSecureRandom([error](void*, std::size_t) -> ssize_t {
            errno = error;
            return -1;
        });
        EXPECT_THROW(static_cast<void>(random->below(75)), std::system_error) << std::strerror(error);
    }
    // A read of 0 bytes with no error also counts as a failure; repeating it would make no
    // progress.
    auto silent = makeKernelSecureRandom([](void*, std::size_t) -> ssize_t { return 0; });
    EXPECT_THROW(static_cast<void>(silent->below(75)), std::system_error);
}

TEST(SecureRandomTest, SystemGeneratorCoversTheRangeEvenly) {
    auto random = makeSystemSecureRandom();
    constexpr std::uint32_t bound = 75;
    constexpr int draws = 30000;
    std::vector<int> counts(bound, 0);
    for (int i = 0; i < draws; ++i) {
        const std::uint32_t value = random->below(bound);
        ASSERT_LT(value, bound);
        ++counts[value];
    }
    // Chi-square with 74 degrees of freedom: mean 74; 200 is exceeded by chance about once in 10^12.
    const double expected = static_cast<double>(draws) / bound;
    // Each value is expected 30000 / 75 = 400 times, so a count of 420 adds 20 * 20 / 400 = 1 to
    // the sum.
    double chiSquare = 0;
    for (int count : counts) {
        EXPECT_GT(count, 0);
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    EXPECT_LT(chiSquare, 200.0);
}

}  // namespace
