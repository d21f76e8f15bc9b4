/*
 * Checks the password generator's character table and how fillTo draws from it. Random sources
 * with known output stand in for real randomness, so the exact password and the number of draws
 * can be predicted: an index drawn picks a character, and one from a class not chosen is dropped
 * and drawn again.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/SecureRandom.h"
#include "support/TestSupport.h"
#include "crypto/PasswordGenerator.h"

namespace {

using PasswordGenerator::alphabet;
using PasswordGenerator::alphabetSize;
using PasswordGenerator::Classes;

// Fails every draw after the first `allowed`.
class FailingRandom final : public SecureRandom {
public:
    explicit FailingRandom(std::size_t allowed_) : allowed(allowed_) {}
    std::uint32_t below(std::uint32_t bound) override {
        // Tested before draws is counted up, so with allowed at 4 the calls return 0, 1, 2 and 3,
        // and the fifth and later ones throw.
        if (draws == allowed) throw std::runtime_error("no entropy");
        return static_cast<std::uint32_t>(draws++) % bound;
    }
    std::size_t allowed;
    std::size_t draws = 0;
};

// Ranges are half open and adjoin: 26 + 26 + 10 + 13 = 75. The size is asserted first because the
// loop indexes up to that end.
TEST(PasswordGeneratorTest, AlphabetHoldsEachClassOnceInItsRange) {
    const struct {
        std::uint32_t from, to;
        int (*member)(int);
    } ranges[] = {{0, 26, std::islower}, {26, 52, std::isupper}, {52, 62, std::isdigit}, {62, 75, std::ispunct}};
    ASSERT_EQ(alphabetSize, 75u);
    for (const auto& r : ranges) {
        for (std::uint32_t i = r.from; i < r.to; ++i) {
            EXPECT_TRUE(r.member(static_cast<unsigned char>(alphabet[i]))) << i << " '" << alphabet[i] << "'";
        }
    }
    EXPECT_EQ(std::set<char>(alphabet, alphabet + alphabetSize).size(), alphabetSize) << "a repeated character";
}

// Lowercase letters are kept even when no class is chosen. In that row 28 characters take 77
// draws: 0 to 25 give a to z, 26 to 74 are dropped, and 75 and 76 wrap round to a and b.
TEST(PasswordGeneratorTest, DrawsOverTheWholeAlphabetAndKeepsOnlyChosenClasses) {
    // Counting draws 0, 1, 2, ... cross every class edge; a left-out class is drawn again.
    const struct {
        Classes classes;
        std::size_t length;
        std::string expected;
        std::size_t draws;
    } cases[] = {
        {{true, true, true}, 30, "abcdefghijklmnopqrstuvwxyzABCD", 30},
        {{false, false, false}, 28, "abcdefghijklmnopqrstuvwxyzab", 77},
        {{false, true, false}, 37, "abcdefghijklmnopqrstuvwxyz1234567890a", 76},
        {{false, false, true}, 40, "abcdefghijklmnopqrstuvwxyz!@#$%^&*()_+~a", 76},
        {{true, false, false}, 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScriptedRandom random;
        SecretBytes password;
        PasswordGenerator::fillTo(password, c.length, random, c.classes);
        EXPECT_TRUE(password.equals(c.expected)) << password.view();
        EXPECT_EQ(random.draws, c.draws);
        // The bound stays the full alphabet even when classes are left out; dropping unwanted
        // draws keeps the remaining characters equally likely.
        for (std::uint32_t bound : random.bounds) ASSERT_EQ(bound, alphabetSize);
    }
}

TEST(PasswordGeneratorTest, ExtendsAShortPasswordAndLeavesALongOneAsItIs) {
    ScriptedRandom random;
    // Index 3 is d, and the one scripted value serves all three draws.
    random.script = {3};
    SecretBytes password("xy");
    PasswordGenerator::fillTo(password, 5, random);
    EXPECT_TRUE(password.equals("xyddd"));
    // The length is a total, not an amount to add: 5 characters already exceed 2, so nothing is
    // cut and the draw count stays at 3.
    PasswordGenerator::fillTo(password, 2, random);
    EXPECT_TRUE(password.equals("xyddd"));
    EXPECT_EQ(random.draws, 3u);
}

TEST(PasswordGeneratorTest, AFailingSourceThrowsAndKeepsOnlyWhatWasDrawn) {
    FailingRandom random(4);
    SecretBytes password;
    EXPECT_THROW(PasswordGenerator::fillTo(password, 16, random), std::runtime_error);
    // The exception passes through fillTo, and the four characters drawn before it stay in the
    // buffer, so a caller that catches it holds a short password.
    EXPECT_TRUE(password.equals("abcd"));
}

}  // namespace
