#include <gtest/gtest.h>

#include <string>

#include "crypto/DocumentCipher.h"
#include "platform/SecretBytes.h"
#include "crypto/Seal.h"
#include "platform/SecureRandom.h"
#include "support/TestSupport.h"

namespace {

const SecretBytes recordKey("record-key-of-thirty-two-bytes!!");

Seal::Work sampleWork(const std::string& text) {
    Seal::Work work;
    work.text.assign(text);
    work.path.assign("/home/ann/diary.txt");
    work.title.assign("diary.txt");
    work.editorOpen = true;
    return work;
}

TEST(SealTest, KeyIsHkdfSha256OfTheRecordKeyUnderItsOwnLabel) {
    // HKDF-SHA256, no salt, info "larkvane work seal", computed outside this code base.
    const SecretBytes key = Seal::deriveKey(SecretBytes(std::string(32, '\x0b')));
    std::string hex;
    DocumentCipher::hexEncode(key.view(), hex);
    EXPECT_EQ(hex, "C646A4E7EFD2D191B92DC74E84D565C0EED8DDF48F31E5B68D4CABB58E512ED6");
}

TEST(SealTest, SealedWorkOpensUnderItsKeyOnly) {
    const auto random = makeSystemSecureRandom();
    const SecretBytes key = Seal::deriveKey(recordKey);
    const char raw[] = "Dear diary, \xF0\x9D\x84\x9E and a \0 byte";
    const std::string text(raw, sizeof raw - 1);
    std::string sealed, error;
    ASSERT_TRUE(Seal::close(key, sampleWork(text), *random, sealed, error)) << error;
    EXPECT_EQ(sealed.substr(0, 4), std::string("LVS\x01"));
    EXPECT_EQ(sealed.find("diary"), std::string::npos);

    Seal::Work back;
    ASSERT_TRUE(Seal::open(key, sealed, back, error)) << error;
    EXPECT_EQ(back.text.view(), text);
    EXPECT_EQ(back.path.view(), "/home/ann/diary.txt");
    EXPECT_EQ(back.title.view(), "diary.txt");
    EXPECT_TRUE(back.editorOpen);

    // Two seals of the same work differ: every one has a fresh nonce.
    std::string again;
    ASSERT_TRUE(Seal::close(key, sampleWork(text), *random, again, error));
    EXPECT_NE(again, sealed);

    const auto flipped = [&](std::size_t at) {
        std::string copy = sealed;
        copy[at] = static_cast<char>(copy[at] ^ 0x01);
        return copy;
    };
    const struct {
        const char* label;
        std::string sealed;
        SecretBytes key;
    } refused[] = {
        {"another key", sealed, Seal::deriveKey("another-record-key-thirty-two-b!")},
        {"the record key itself", sealed, SecretBytes(recordKey.view())},
        {"a changed version byte", flipped(3), SecretBytes(key.view())},
        {"a changed nonce", flipped(5), SecretBytes(key.view())},
        {"a changed text byte", flipped(sealed.size() - 20), SecretBytes(key.view())},
        {"a changed tag", flipped(sealed.size() - 1), SecretBytes(key.view())},
        {"cut short", sealed.substr(0, sealed.size() - 1), SecretBytes(key.view())},
        {"only a header", sealed.substr(0, 16), SecretBytes(key.view())},
        {"empty", "", SecretBytes(key.view())},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.label);
        Seal::Work out = sampleWork("left over");
        EXPECT_FALSE(Seal::open(r.key, r.sealed, out, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.text.empty());
        EXPECT_FALSE(out.editorOpen);
    }
}

TEST(SecretBytesTest, KeepsItsBytesThroughGrowthAndMovesAndEndsInANul) {
    SecretBytes secret;
    EXPECT_TRUE(secret.empty());
    EXPECT_STREQ(secret.data(), "");
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        secret.push_back(c);
        expected.push_back(c);
    }
    EXPECT_EQ(secret.view(), expected);
    EXPECT_EQ(secret.data()[secret.size()], '\0');
    secret.pop_back();
    secret.resize(10);
    EXPECT_EQ(secret.view(), expected.substr(0, 10));
    secret.resize(12);
    EXPECT_EQ(secret.view(), expected.substr(0, 10) + std::string(2, '\0'));
    secret.assign(secret.view().substr(2, 3));  // from inside itself
    EXPECT_EQ(secret.view(), "cde");

    SecretBytes moved(std::move(secret));
    EXPECT_EQ(moved.view(), "cde");
    EXPECT_TRUE(secret.empty());  // NOLINT: a moved-from secret is empty
    EXPECT_TRUE(moved.equals("cde"));
    EXPECT_FALSE(moved.equals("cdf"));
    EXPECT_FALSE(moved.equals("cd"));
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_GT(moved.capacity(), 0u);
    moved.wipe();
    EXPECT_EQ(moved.capacity(), 0u);
}

}  // namespace
