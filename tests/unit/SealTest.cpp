/*
 * Checks that work sealed under a key derived from the record key comes back whole, and that seals
 * that were changed, cut short or opened with another key are refused. Two routes lead into
 * Seal::open: seals written by Seal::close, and seals built byte by byte in handSealed, which test
 * the reader without relying on the writer. The hand-built ones cover format versions 1 to 4 and a
 * refused version 5. The last tests leave sealing aside: placeOf fits a stored place to its text,
 * and SecretBytes, the buffer that holds the keys, is tried on its own.
 */
#include <gtest/gtest.h>

#include <cryptopp/aes.h>
#include <cryptopp/gcm.h>

#include <cstdint>
#include <string>

#include "crypto/DocumentCipher.h"
#include "platform/SecretBytes.h"
#include "crypto/Seal.h"
#include "documents/DraftStore.h"
#include "platform/SecureRandom.h"
#include "support/TestSupport.h"

namespace {

// Exactly 32 characters. Tests derive the sealing key from it, and one refused case hands it to
// open directly to show that it does not open a seal itself.
const SecretBytes recordKey("record-key-of-thirty-two-bytes!!");

// Leaves state, origin and count at their defaults, so close needs only version 1 for it; a test
// that wants more sets those fields afterwards.
Seal::Work sampleWork(const std::string& text) {
    Seal::Work work;
    work.text.assign(text);
    work.path.assign("/home/ann/diary.txt");
    work.title.assign("diary.txt");
    work.editorOpen = true;
    return work;
}

// A known-answer test: 32 bytes of 0x0b must give exactly this key. A changed hash or label would
// still pass the round trips below, since both ends would change together, but seals already
// written would no longer open.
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
    // The text holds a four-byte UTF-8 character and a NUL. The length is passed as sizeof raw -
    // 1, which drops only the terminator; built from the pointer alone, the string would end at
    // the inner NUL.
    const char raw[] = "Dear diary, \xF0\x9D\x84\x9E and a \0 byte";
    const std::string text(raw, sizeof raw - 1);
    std::string sealed, error;
    ASSERT_TRUE(Seal::close(key, sampleWork(text), *random, sealed, error)) << error;
    EXPECT_EQ(sealed.substr(0, 4), std::string("LVS\x01"));
    // The word occurs in the text, the path and the title, so one search shows that none of the
    // three is stored in the clear.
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

    // Returns a copy of the seal with the lowest bit of one byte inverted. At offset 3, just after
    // "LVS", version 1 becomes 0; offset 5 lies in the nonce, which starts at 4; size - 20 falls
    // in the text, because a GCM tag is at most 16 bytes and the 29 bytes of text come right
    // before it.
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
        // Filled beforehand, so the empty text and the cleared flag below prove that a refused
        // open resets the work instead of leaving the caller with old content.
        Seal::Work out = sampleWork("left over");
        EXPECT_FALSE(Seal::open(r.key, r.sealed, out, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.text.empty());
        EXPECT_FALSE(out.editorOpen);
    }
}

// A seal made by hand from its layout, as another build would write it.
std::string handSealed(const SecretBytes& key, unsigned char version, const std::string& payload) {
    // The layout is "LVS", one version byte, the nonce, the ciphertext and the tag. The nonce is
    // constant so that a case gives the same bytes on every run.
    const std::string nonce(Seal::nonceBytes, '\x5A');
    std::string sealed = std::string("LVS") + static_cast<char>(version) + nonce;
    // GCM ciphertext is as long as its plaintext, so the tag starts at payload.size().
    std::string body(payload.size() + Seal::tagBytes, '\0');
    CryptoPP::GCM<CryptoPP::AES>::Encryption gcm;
    const auto* iv = reinterpret_cast<const CryptoPP::byte*>(nonce.data());
    gcm.SetKeyWithIV(key.bytesData(), key.size(), iv, nonce.size());
    // The associated data is the first 4 bytes only, magic and version. That binds the version to
    // the tag, although it is stored unencrypted; a seal made with any other associated data would
    // not open.
    gcm.EncryptAndAuthenticate(reinterpret_cast<CryptoPP::byte*>(&body[0]),
                               reinterpret_cast<CryptoPP::byte*>(&body[payload.size()]), Seal::tagBytes, iv,
                               nonce.size(), reinterpret_cast<const CryptoPP::byte*>(sealed.data()), 4,
                               reinterpret_cast<const CryptoPP::byte*>(payload.data()), payload.size());
    return sealed + body;
}

// A length-prefixed field: four bytes of length, lowest first, then the bytes. "list.csv" becomes
// 08 00 00 00 followed by its 8 characters. The shift binds tighter than the mask, so each round
// picks one byte.
std::string field(const std::string& bytes) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bytes.size() >> (8 * i) & 0xFF));
    return out + bytes;
}

// Eight bytes, lowest first: 0x0102030405060708 is written as 08 07 06 05 04 03 02 01. All its
// bytes differ, so a swapped or dropped one shows.
std::string number(std::uint64_t value) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    return out;
}

// Each version opens as written: the editor's state only from version 3, and an older seal says
// it recorded none, so the opener decides from the text.
TEST(SealTest, EveryVersionOpensWithWhatItRecorded) {
    const SecretBytes key = Seal::deriveKey(recordKey);
    const std::string names = field("/t/list.csv") + field("list.csv");
    // Anchor, caret and top, 24 bytes in all. Anchor 5 and caret 9 lie beyond the 4-byte text on
    // purpose: open hands the place back as stored, and fitting it to the text is left to placeOf.
    const std::string place = number(5) + number(9) + number(0x0102030405060708ull);
    const struct {
        const char* label;
        unsigned char version;
        // The order is flags, path, title, origin, place, record id with count, and then the text,
        // which has no length and runs to the end. Version 2 carries an origin without a flag,
        // while version 3 has one only when 0x08 is set. Among the refused rows, a place cut to 20
        // bytes lacks half of top, and an origin claiming 0x64, or 100, bytes is followed by just
        // two.
        std::string payload;
        bool opens;
        bool stateRecorded, readOnly, table, originRecorded;
        const char* origin;
        bool counted;
    } cases[] = {
        {"version 1", 1, "\x03" + names + "t\xE9xt", true, false, false, false, false, "", false},
        {"version 2", 2, "\x01" + names + field("ORIGIN") + "t\xE9xt", true, false, false, false, true, "ORIGIN", false},
        {"version 1 ignores the later flags", 1, "\x1F" + names + "t\xE9xt", true, false, false, false, false, "", false},
        {"version 3, read-only table", 3, std::string("\x17") + names + place + "t\xE9xt", true, true, true, true,
         false, "", false},
        {"version 3 with an origin", 3, std::string("\x09") + names + field("ORIGIN") + place + "t\xE9xt", true, true,
         false, false, true, "ORIGIN", false},
        {"version 3 cut inside the place", 3, std::string("\x01") + names + place.substr(0, 20), false, false, false, false, false, "", false},
        {"version 3 whose origin flag has no origin", 3, std::string("\x08") + names + std::string("\x64\0\0\0ab", 6), false, false, false, false, false, "", false},
        {"version 4, counted", 4, std::string("\x01") + names + place + field("RECORD") + number(7) + "t\xE9xt", true,
         true, false, false, false, "", true},
        {"version 4 cut inside the count", 4, std::string("\x01") + names + place + field("RECORD") + "t\xE9", false,
         false, false, false, false, "", false},
        {"version 5", 5, std::string("\x01") + names + place + field("RECORD") + number(7) + "t\xE9xt", false, false,
         false, false, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Seal::Work work;
        std::string error;
        ASSERT_EQ(Seal::open(key, handSealed(key, c.version, c.payload), work, error), c.opens) << error;
        if (!c.opens) {
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(work.path.empty());
            continue;
        }
        EXPECT_EQ(work.path.view(), "/t/list.csv");
        EXPECT_EQ(work.title.view(), "list.csv");
        EXPECT_EQ(work.text.view(), "t\xE9xt");
        EXPECT_TRUE(work.editorOpen);
        EXPECT_EQ(work.stateRecorded, c.stateRecorded);
        EXPECT_EQ(work.readOnly, c.readOnly);
        EXPECT_EQ(work.kind, c.table ? EntryKind::Table : EntryKind::Text);
        EXPECT_EQ(work.originRecorded, c.originRecorded);
        EXPECT_EQ(work.origin, c.origin);
        EXPECT_EQ(work.place.anchor, c.stateRecorded ? 5u : 0u);
        EXPECT_EQ(work.place.caret, c.stateRecorded ? 9u : 0u);
        EXPECT_EQ(work.place.top, c.stateRecorded ? 0x0102030405060708ull : 0u);
        EXPECT_EQ(work.countRecorded, c.counted);
        EXPECT_EQ(work.recordId, c.counted ? "RECORD" : "");
        EXPECT_EQ(work.count, c.counted ? 7u : 0u);
    }
}

// What close writes, open gives back, in the oldest version that holds it.
TEST(SealTest, TheEditorsStateRoundTripsInTheOldestVersionThatHoldsIt) {
    const auto random = makeSystemSecureRandom();
    const SecretBytes key = Seal::deriveKey(recordKey);
    const struct {
        const char* label;
        bool stateRecorded, readOnly;
        EntryKind kind;
        bool originRecorded;
        // The version byte close is expected to choose: a count needs versionWithCount, otherwise
        // state needs versionWithState, and an origin alone needs versionWithOrigin. State
        // together with an origin therefore still gives versionWithState.
        unsigned char version;
        bool counted;
    } cases[] = {
        {"nothing more", false, false, EntryKind::Text, false, Seal::version, false},
        {"an origin", false, false, EntryKind::Text, true, Seal::versionWithOrigin, false},
        {"the state of a text", true, false, EntryKind::Text, false, Seal::versionWithState, false},
        {"the state of a read-only table", true, true, EntryKind::Table, false, Seal::versionWithState, false},
        {"state and origin", true, true, EntryKind::Text, true, Seal::versionWithState, false},
        {"state, origin and a count", true, true, EntryKind::Table, true, Seal::versionWithCount, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Seal::Work work = sampleWork("caf\xE9");
        work.stateRecorded = c.stateRecorded;
        work.readOnly = c.readOnly;
        work.kind = c.kind;
        // Set in every row, even where no state is recorded. There the caret must come back as 0,
        // not 4, which shows that close leaves an unrecorded place out.
        work.place = {1, 4, 2};
        work.originRecorded = c.originRecorded;
        work.origin = c.originRecorded ? std::string(16, '\x07') : "";
        work.countRecorded = c.counted;
        work.recordId = c.counted ? std::string(16, '\x09') : "";
        work.count = c.counted ? 0x0807060504030201ull : 0;
        std::string sealed, error;
        ASSERT_TRUE(Seal::close(key, work, *random, sealed, error)) << error;
        EXPECT_EQ(static_cast<unsigned char>(sealed[3]), c.version);
        Seal::Work back;
        ASSERT_TRUE(Seal::open(key, sealed, back, error)) << error;
        EXPECT_EQ(back.text.view(), "caf\xE9");
        EXPECT_EQ(back.stateRecorded, c.stateRecorded);
        EXPECT_EQ(back.readOnly, c.readOnly);
        EXPECT_EQ(back.kind, c.stateRecorded ? c.kind : EntryKind::Text);
        EXPECT_EQ(back.originRecorded, c.originRecorded);
        EXPECT_EQ(back.origin, work.origin);
        EXPECT_EQ(back.place.caret, c.stateRecorded ? 4u : 0u);
        EXPECT_EQ(back.countRecorded, c.counted);
        EXPECT_EQ(back.recordId, work.recordId);
        EXPECT_EQ(back.count, work.count);
    }
}

// The place handed back always lies inside the text, on a character's first byte.
TEST(SealTest, APlaceComesBackInsideItsText) {
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it. Characters start at offsets 0, 1 and 4, and the text ends at 5.
    const std::string text = "a\xE2\x82\xAC" "b";  // a, the euro sign's three bytes, b
    // Offsets beyond 5 become 5, and 2 and 3, inside the euro sign, move back to 1, while 4 is
    // already a start and stays. 1ull << 40 would turn into 0 if it were cut to 32 bits, so it
    // also checks that the full width is compared.
    const struct {
        const char* label;
        bool recorded;
        Seal::Work::Place place;
        EditorView expected;
    } cases[] = {
        {"as sealed", true, {0, 4, 1}, {0, 4, 1}},
        {"at the end", true, {5, 5, 5}, {5, 5, 5}},
        {"past the end", true, {6, ~0ull, 1ull << 40}, {5, 5, 5}},
        {"inside a character", true, {2, 3, 4}, {1, 1, 4}},
        {"not recorded", false, {2, 4, 1}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Seal::Work work;
        work.text.assign(text);
        work.stateRecorded = c.recorded;
        work.place = c.place;
        const EditorView view = placeOf(work);
        EXPECT_EQ(view.anchor, c.expected.anchor);
        EXPECT_EQ(view.caret, c.expected.caret);
        EXPECT_EQ(view.top, c.expected.top);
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
    // Growing again must add zeros. Offsets 10 and 11 held 'k' and 'l' before the text was
    // shortened, and those must not reappear.
    secret.resize(12);
    EXPECT_EQ(secret.view(), expected.substr(0, 10) + std::string(2, '\0'));
    // The source view points into the buffer being overwritten, so assign must not destroy those
    // bytes before it has copied them. From "abcdefghij", offset 2 and length 3 give "cde".
    secret.assign(secret.view().substr(2, 3));  // from inside itself
    EXPECT_EQ(secret.view(), "cde");

    SecretBytes moved(std::move(secret));
    EXPECT_EQ(moved.view(), "cde");
    EXPECT_TRUE(secret.empty());  // NOLINT: a moved-from secret is empty
    EXPECT_TRUE(moved.equals("cde"));
    EXPECT_FALSE(moved.equals("cdf"));
    EXPECT_FALSE(moved.equals("cd"));
    // clear empties the content but keeps the storage for reuse; wipe also gives the storage up,
    // hence the capacity of 0 afterwards.
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_GT(moved.capacity(), 0u);
    moved.wipe();
    EXPECT_EQ(moved.capacity(), 0u);
}

}  // namespace
