/*
 * Checks DocumentCipher, which does AES in CBC mode with PKCS #7 padding and carries the
 * ciphertext as hex text, against published vectors, its own round trips, plain Crypto++ and the
 * openssl command. The plain encrypt and decrypt calls also hand out the raw ciphertext and report
 * failure only on std::cerr, while the Checked forms return a bool as well. Tests that look at
 * messages put a StreamCapture on std::cerr before the call and compare the whole text. The
 * helpers bytes and toHex use the class's own hex functions, so the other tests lean on
 * CodecTable, which checks those functions against independent values.
 */
#include "crypto/DocumentCipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestSupport.h"

// POSIX leaves it to the program to declare this variable. It is passed to posix_spawnp so that
// openssl runs with the test's own environment.
extern char** environ;

namespace {

// A fixed IV makes the ciphertext depend on text and key alone, so it can be compared with
// constants.
const unsigned char kZeroIv[16] = {};

// This and the padding message are Crypto++'s exception texts with a line end added. They are
// compared in full, so a library release that words them differently would fail these tests.
const std::string kBlockSizeMessage =
    "StreamTransformationFilter: ciphertext length is not a multiple of block size\n";
const std::string kPaddingMessage =
    "StreamTransformationFilter: invalid PKCS #7 block padding found\n";

// A key of 15 bytes, for example, gives "AES/CBC: 15 is not a valid key length" and a line end.
std::string keyLengthMessage(std::size_t length)
{
    return "AES/CBC: " + std::to_string(length) + " is not a valid key length\n";
}

// hexDecode skips whatever is not a hex digit, so a typing slip in one of the tables is not
// reported here; it shifts the digits after it and shows up as a wrong result.
std::string bytes(const std::string& hex)
{
    std::string out;
    DocumentCipher::hexDecode(hex, out);
    return out;
}

std::string toHex(const std::string& raw)
{
    std::string out;
    DocumentCipher::hexEncode(raw, out);
    return out;
}

struct EncryptResult {
    std::string hex;
    std::string cipher;
    std::string err;
};

// The capture covers this one call, so err holds its messages and nothing else. A failed
// encryption must not throw; it shows as empty output and a message in err.
EncryptResult encryptCapturing(const unsigned char* iv, const std::string& plain, const std::string& key)
{
    EncryptResult r;
    StreamCapture capture(std::cerr);
    EXPECT_NO_THROW(DocumentCipher::encrypt(iv, plain, r.hex, r.cipher, key));
    r.err = capture.text();
    return r;
}

struct DecryptResult {
    std::string plain;
    std::string cipher;
    std::string err;
};

// The decrypted text is copied out of SecretBytes into an ordinary string so that tests can
// compare and cut it. On failure it may still hold the leading blocks, so err is what tells
// whether the call succeeded.
DecryptResult decryptCapturing(const unsigned char* iv, const std::string& hex, const std::string& key)
{
    DecryptResult r;
    StreamCapture capture(std::cerr);
    SecretBytes plain;
    EXPECT_NO_THROW(DocumentCipher::decrypt(iv, hex, plain, r.cipher, key));
    r.plain.assign(plain.view());
    r.err = capture.text();
    return r;
}

// ---- Known answers -------------------------------------------------------------------------

const std::string kNistIv = "000102030405060708090a0b0c0d0e0f";
// Four blocks of 16 bytes.
const std::string kNistPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// The published vectors have no padding, while DocumentCipher always adds some. The first 128 hex
// digits must therefore equal the published blocks, and the 32 digits after them are the extra
// padding block, which decryption has to accept and remove.
TEST(DocumentCipherKnownAnswer, NistCbcThroughTheIvArgument)
{
    struct Row {
        const char* name;
        std::string key;
        std::string blocks;        // C1..C4
        std::string twoBlockPad;   // C3 of P1||P2 with its padding block; empty if not published
    };
    const std::vector<Row> rows = {
        {"AES-128", "2b7e151628aed2a6abf7158809cf4f3c",
         "7649ABAC8119B246CEE98E9B12E9197D5086CB9B507219EE95DB113A917678B2"
         "73BED6B8E3C1743B7116E69E222295163FF1CAA1681FAC09120ECA307586E1A7",
         "55E21D7100B988FFEC32FEEAFAF23538"},
        {"AES-192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4F021DB243BC633D7178183A9FA071E8B4D9ADA9AD7DEDF4E5E738763F69145A"
         "571B242012FB7AE07FA9BAAC3DF102E008B0E27988598881D920A9E64F5615CD",
         ""},
        {"AES-256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D"
         "39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B",
         "3A3AA5E0213DB1A9901F9036CF5102D2"},
    };
    const std::string iv = bytes(kNistIv);
    // Points into iv, which must stay alive and unchanged for as long as the pointer is used.
    const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
    const std::string plain = bytes(kNistPlain);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string key = bytes(row.key);

        std::string hex;
        ASSERT_TRUE(DocumentCipher::encryptChecked(ivBytes, plain, hex, key));
        ASSERT_EQ(hex.size(), 160u);  // four blocks and the whole padding block
        EXPECT_EQ(hex.substr(0, 128), row.blocks);

        SecretBytes back;
        ASSERT_TRUE(DocumentCipher::decryptChecked(ivBytes, hex, back, key));
        EXPECT_EQ(back.view(), plain);

        // With only the first 32 bytes of text, the padding block is chained to the second
        // ciphertext block. The result is 96 digits: the same first 64 as before, since a CBC
        // block never depends on later text, and then the 32 in twoBlockPad.
        if (!row.twoBlockPad.empty()) {
            std::string twoBlocks;
            ASSERT_TRUE(DocumentCipher::encryptChecked(ivBytes, plain.substr(0, 32), twoBlocks, key));
            EXPECT_EQ(twoBlocks, row.blocks.substr(0, 64) + row.twoBlockPad);
        }
    }
}

TEST(DocumentCipherKnownAnswer, WycheproofPkcs7)
{
    struct Row {
        const char* name;
        std::string key, iv, msg, ct;
        std::string message;  // expected on std::cerr when decrypting; empty for valid rows
    };
    // In tc25 the ciphertext is empty, which is refused because even an empty text encrypts to one
    // block, as tc1 shows. In tc26 the length is right but the padding is not.
    const std::vector<Row> rows = {
        {"tc1", "e34f15c7bd819930fe9d66e0c166e61c", "da9520f7d3520277035173299388bee2", "",
         "b10ab60153276941361000414aed0a9d", ""},
        {"tc5", "e1e726677f4893890f8c027f9d8ef80d", "155fd397579b0b5d991d42607f2cc9ad", "3f",
         "599d77aca16910b42d8b4ac9560efe1b", ""},
        {"tc2", "e09eaa5a3f5e56d279d5e7a03373f6ea", "c9ee3cd746bf208c65ca9e72a266d54f",
         "ef4eab37181f98423e53e947e7050fd0",
         "d1fa697f3e2e04d64f1a0da203813ca5bc226a0b1d42287b2a5b994a66eaf14a", ""},
        {"tc25", "db4f3e5e3795cc09a073fa6a81e5a6bc", "23468aa734f5f0f19827316ff168e94f", "", "",
         kBlockSizeMessage},
        {"tc26", "db4f3e5e3795cc09a073fa6a81e5a6bc", "23468aa734f5f0f19827316ff168e94f", "",
         "aa62606a287476777b92d8e4c4e53028", kPaddingMessage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string key = bytes(row.key);
        const std::string iv = bytes(row.iv);
        const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
        // A row counts as valid when it expects no message, so a new failing row must name its
        // message.
        const bool valid = row.message.empty();

        if (valid) {
            std::string hex;
            EXPECT_TRUE(DocumentCipher::encryptChecked(ivBytes, bytes(row.msg), hex, key));
            // The table has lower-case digits and encryption writes capitals; decoding and
            // encoding again brings both to the same form.
            EXPECT_EQ(hex, toHex(bytes(row.ct)));
        }
        SecretBytes plain;
        StreamCapture capture(std::cerr);
        EXPECT_EQ(DocumentCipher::decryptChecked(ivBytes, row.ct, plain, key), valid);
        EXPECT_EQ(capture.text(), row.message);
        // Failing rows have an empty msg, so for them this also checks that no text came out.
        EXPECT_EQ(plain.view(), bytes(row.msg));
    }
}

TEST(DocumentCipherKnownAnswer, ZeroIvIsDeterministicAndAppends)
{
    const std::string expected = "674C7EF38E78CABD9CEC9C125823A639";
    // The text already in the output must survive, because both directions append to it. The hex
    // and the raw bytes describe the same single block.
    std::string hex = "kept:";
    std::string cipher = "";
    DocumentCipher::encrypt(kZeroIv, "hello", hex, cipher, "0123456789abcdef");
    EXPECT_EQ(hex, "kept:" + expected);
    EXPECT_EQ(cipher, bytes(expected));

    std::string again;
    ASSERT_TRUE(DocumentCipher::encryptChecked(kZeroIv, "hello", again, "0123456789abcdef"));
    EXPECT_EQ(again, expected);

    SecretBytes plain("kept:");
    std::string decoded;
    DocumentCipher::decrypt(kZeroIv, expected, plain, decoded, "0123456789abcdef");
    EXPECT_EQ(plain.view(), "kept:hello");
    EXPECT_EQ(decoded, bytes(expected));
}

// ---- Padding and round trips ---------------------------------------------------------------

TEST(DocumentCipherPadding, LengthEdgesForEveryKeySize)
{
    const std::vector<std::string> keys = {"0123456789abcdef", "0123456789abcdefghijklmn",
                                           "0123456789abcdefghijklmnopqrstuv"};
    // Pairs of text length and hex length. Padding adds 1 to 16 bytes, so the hex length is
    // (length / 16 + 1) * 32: 15 bytes still fit one block and give 32 digits, while 16 bytes need
    // a whole padding block and give 64.
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {0, 32}, {15, 32}, {16, 64}, {17, 64}, {31, 64}, {32, 96}};
    for (const std::string& key : keys) {
        for (const auto& [plainLength, hexLength] : cases) {
            SCOPED_TRACE("key " + std::to_string(key.size()) + ", plaintext " + std::to_string(plainLength));
            std::string plain;
            for (std::size_t i = 0; i < plainLength; ++i) {
                plain.push_back(static_cast<char>(0xA0 + i));  // non-ASCII bytes too
            }
            const EncryptResult enc = encryptCapturing(kZeroIv, plain, key);
            EXPECT_EQ(enc.hex.size(), hexLength);
            // Only capitals and digits may appear: no separators and no line breaks.
            EXPECT_EQ(enc.hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
            EXPECT_EQ(enc.cipher, bytes(enc.hex));
            EXPECT_EQ(enc.err, "");

            const DecryptResult dec = decryptCapturing(kZeroIv, enc.hex, key);
            EXPECT_EQ(dec.plain, plain);
            EXPECT_EQ(dec.err, "");
        }
    }
}

// ---- Failures ------------------------------------------------------------------------------

TEST(DocumentCipherFailure, InvalidKeyLengthLeavesNoOutputAndReports)
{
    // The correct ciphertext of "hello" under a valid key, so the key length is the only thing
    // wrong when it is decrypted below.
    const std::string goodHex = "674C7EF38E78CABD9CEC9C125823A639";
    // No key at all, one byte less and one more than the shortest AES key of 16 bytes, and one
    // more than the longest of 32.
    for (const std::size_t length : {std::size_t{0}, std::size_t{15}, std::size_t{17}, std::size_t{33}}) {
        SCOPED_TRACE("key length " + std::to_string(length));
        const std::string key(length, 'k');

        const EncryptResult enc = encryptCapturing(kZeroIv, "hello", key);
        EXPECT_EQ(enc.hex, "");
        EXPECT_EQ(enc.cipher, "");
        EXPECT_EQ(enc.err, keyLengthMessage(length));

        const DecryptResult dec = decryptCapturing(kZeroIv, goodHex, key);
        EXPECT_EQ(dec.plain, "");
        EXPECT_EQ(dec.cipher, bytes(goodHex));  // the hex stage ran before the key was refused
        EXPECT_EQ(dec.err, keyLengthMessage(length));

        std::string out;
        SecretBytes plain;
        {
            StreamCapture quiet(std::cerr);
            EXPECT_FALSE(DocumentCipher::encryptChecked(kZeroIv, "hello", out, key));
            EXPECT_FALSE(DocumentCipher::decryptChecked(kZeroIv, goodHex, plain, key));
            // Each of the two failed calls writes its message once.
            EXPECT_EQ(quiet.text(), keyLengthMessage(length) + keyLengthMessage(length));
        }
        EXPECT_EQ(out, "");
        EXPECT_EQ(plain.view(), "");
    }
}

// Cuts the ciphertext at various lengths to pin down how much text is released before the error is
// found. Whole blocks ahead of the held-back part come out correctly, because CBC needs only the
// current and the previous ciphertext block to decrypt one.
TEST(DocumentCipherFailure, PartialCiphertextKeepsLeadingBlocks)
{
    const std::string key = "0123456789abcdef";
    const std::string plain(100, 'x');  // 112 bytes of ciphertext
    std::string hex;
    ASSERT_TRUE(DocumentCipher::encryptChecked(kZeroIv, plain, hex, key));

    // The filter holds back the last 16 to 31 bytes, which the length check then refuses.
    struct Row {
        std::size_t cipherBytes;
        std::size_t plainBytes;
        std::string message;
    };
    // With 33 bytes, 17 are held back and one block of 16 comes out; with 63, 31 are held back and
    // 32 come out; with 111, 80 come out. In the 16-byte row the block ends in "x", code 120, and
    // a padding byte must be between 1 and 16.
    const std::vector<Row> rows = {
        {0, 0, kBlockSizeMessage},  {1, 0, kBlockSizeMessage},   {17, 0, kBlockSizeMessage},
        {31, 0, kBlockSizeMessage}, {33, 16, kBlockSizeMessage}, {63, 32, kBlockSizeMessage},
        {111, 80, kBlockSizeMessage},
        {16, 0, kPaddingMessage},  // one whole block of text, whose last byte is no padding
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("ciphertext bytes " + std::to_string(row.cipherBytes));
        // Two hex digits stand for each byte, hence the factor 2.
        const DecryptResult dec = decryptCapturing(kZeroIv, hex.substr(0, 2 * row.cipherBytes), key);
        EXPECT_EQ(dec.err, row.message);
        EXPECT_EQ(dec.plain, plain.substr(0, row.plainBytes));
        EXPECT_EQ(dec.cipher.size(), row.cipherBytes);

        SecretBytes checked;
        StreamCapture quiet(std::cerr);
        EXPECT_FALSE(DocumentCipher::decryptChecked(kZeroIv, hex.substr(0, 2 * row.cipherBytes), checked, key));
        // A false result does not mean empty output: the leading blocks stay in place, so a caller
        // has to look at the return value before using the text.
        EXPECT_EQ(checked.view(), dec.plain);
    }
}

TEST(DocumentCipherFailure, WrongKeyReportsPaddingAndKeepsAllButLastBlock)
{
    const std::string plain = "Three blocks of a private note, written for the wrong-key case.";
    std::string hex;
    ASSERT_TRUE(DocumentCipher::encryptChecked(kZeroIv, plain, hex, "0123456789abcdef"));
    const std::string ciphertext = bytes(hex);
    // The text has 63 bytes, so one padding byte fills the fourth block.
    ASSERT_EQ(ciphertext.size(), 64u);

    // This key has a valid length, so the call gets as far as the padding check. A wrong key can
    // by chance produce a last block whose padding looks right, in roughly one case in 256. Text
    // and key are fixed, so the outcome here is too, but changing either may call for another key.
    const std::string wrongKey = "fedcba9876543210";
    const DecryptResult dec = decryptCapturing(kZeroIv, hex, wrongKey);
    EXPECT_EQ(dec.err, kPaddingMessage);

    // Raw CBC decryption under the wrong key, without any padding handling.
    std::string raw(ciphertext.size(), '\0');
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption reference;
    reference.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(wrongKey.data()), wrongKey.size(), kZeroIv, 16);
    reference.ProcessData(reinterpret_cast<CryptoPP::byte*>(&raw[0]),
                          reinterpret_cast<const CryptoPP::byte*>(ciphertext.data()), ciphertext.size());
    // 48 of the 64 bytes are released; the last block is withheld because its padding was refused.
    EXPECT_EQ(dec.plain, raw.substr(0, 48));
    // The released blocks are noise, not the note: padding is the only sign of a wrong key, and it
    // is checked last.
    EXPECT_NE(dec.plain, plain.substr(0, 48));

    SecretBytes checked;
    StreamCapture quiet(std::cerr);
    EXPECT_FALSE(DocumentCipher::decryptChecked(kZeroIv, hex, checked, wrongKey));
    EXPECT_EQ(checked.view(), dec.plain);
}

// ---- Hex stage -----------------------------------------------------------------------------

TEST(DocumentCipherHex, DecryptAcceptsLooseHexText)
{
    const std::string key = "0123456789abcdefghijklmnopqrstuv";
    const std::string plain = "A note that spans\nmore than one block of text, with \xC3\xA9 in it.";
    std::string hex;
    ASSERT_TRUE(DocumentCipher::encryptChecked(kZeroIv, plain, hex, key));

    std::string lower = hex;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string spaced;
    std::string broken;
    // Steps through the hex one byte, two digits, at a time. The remainder is 28 at the fifteenth
    // pair of each group, so broken gets a line break after every 30 digits.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        spaced += hex.substr(i, 2) + " ";
        broken += hex.substr(i, 2) + (i % 30 == 28 ? "\r\n" : "");
    }
    struct Row {
        const char* name;
        std::string text;
    };
    // In the split row, the junk sits between the two digits of the first byte, so the decoder has
    // to remember a half byte while it skips. In the last row the extra digit must be dropped; as
    // a byte of its own it would make the ciphertext length invalid.
    const std::vector<Row> rows = {
        {"lower case", lower},
        {"spaces", spaced},
        {"line breaks", broken + "\r\n"},
        {"odd digit split by junk", "\t" + hex.substr(0, 1) + "-\n" + hex.substr(1) + "\n"},
        {"final unpaired digit", hex + "F"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SecretBytes out;
        StreamCapture capture(std::cerr);
        EXPECT_TRUE(DocumentCipher::decryptChecked(kZeroIv, row.text, out, key));
        EXPECT_EQ(out.view(), plain);
        // Loose text is accepted without a message.
        EXPECT_EQ(capture.text(), "");
    }
}

TEST(DocumentCipherHex, CodecTable)
{
    struct Row {
        std::string text;
        std::string decoded;
    };
    // Digits pair up across whatever lies between them, and a last one without a partner is
    // dropped: "A.B c" gives the byte AB and loses the c. Values containing a zero byte are built
    // with an explicit length, since a plain literal would end at that byte.
    const std::vector<Row> rows = {
        {"", ""},
        {"0001abFF", std::string("\x00\x01\xAB\xFF", 4)},
        {"0 0\r\n01 aB\tff\n", std::string("\x00\x01\xAB\xFF", 4)},
        {"ABC", "\xAB"},
        {"A", ""},
        {"xyz-gG", ""},
        {"A.B c", "\xAB"},
        {"7f7F7g", "\x7F\x7F"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("text \"" + row.text + "\"");
        // The text already there checks that decoding appends, even when nothing is decoded.
        std::string out = "pre";
        DocumentCipher::hexDecode(row.text, out);
        EXPECT_EQ(out, "pre" + row.decoded);
    }

    // Every byte value, long enough for the vector paths, checked against printf's digits.
    std::string all;
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
        // Two digits and the terminating zero; b stays below 256, so nothing is cut off.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", b);
        expected += digits;
    }
    // The lengths 255 and 17 leave a remainder after blocks of 16, and 3 is shorter than one such
    // block, so the handling of the last few bytes is checked too.
    for (std::size_t length : {std::size_t{256}, std::size_t{255}, std::size_t{17}, std::size_t{3}}) {
        std::string hex = "pre";
        DocumentCipher::hexEncode(all.substr(0, length), hex);
        EXPECT_EQ(hex, "pre" + expected.substr(0, 2 * length));
    }

    // One stray character at every position, including characters just outside the digit ranges.
    std::string mixedCase = expected;
    // Steps of three fall in turn on the first and the second digit of a byte, so lower case is
    // tried in both places.
    for (std::size_t i = 0; i < mixedCase.size(); i += 3) {
        mixedCase[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(mixedCase[i])));
    }
    // "/" and ":" enclose the digits, "@" and "G" the capitals, "`" and "g" the small letters. The
    // bytes C1 and E1 are "A" and "a" with the top bit set, which a decoder that ignores that bit
    // would take for digits.
    for (const char stray : {'/', ':', '@', 'G', '`', 'g', ' ', '\n', '\x80', '\xC1', '\xE1'}) {
        // The end position is included, so the stray character is also tried after the last digit:
        // 513 places for 512 digits.
        for (std::size_t at = 0; at <= mixedCase.size(); ++at) {
            std::string text = mixedCase;
            text.insert(at, 1, stray);
            std::string out;
            DocumentCipher::hexDecode(text, out);
            ASSERT_EQ(out, all) << "stray character " << static_cast<int>(static_cast<unsigned char>(stray))
                                << " at " << at;
        }
    }
}

// ---- Interoperability with the openssl command --------------------------------------------

class DocumentCipherOpenssl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test processes that run side by side from sharing files.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("larkvane_cipher_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        // A folder that can't be removed does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Runs openssl with the given arguments and returns its exit status (-1 if it did not run).
    static int runOpenssl(const std::vector<std::string>& args)
    {
        // No shell is involved, so the arguments need no quoting. The strings are copied because
        // argv wants pointers to writable characters, and owned must not change once those
        // pointers are taken.
        std::vector<std::string> owned = {"openssl"};
        owned.insert(owned.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : owned) {
            argv.push_back(&a[0]);
        }
        // The argument list has to end with a null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ) != 0) {
            return -1;
        }
        int status = 0;
        // A child ended by a signal has no exit status and counts as not run.
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

    // Returns an empty string if the file can't be opened, which then fails the comparison with
    // the expected text.
    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Replaces earlier content, and the stream is closed on return, so openssl finds the complete
    // file.
    static void writeFile(const std::filesystem::path& path, const std::string& data)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << data;
    }

    std::filesystem::path dir_;
};

TEST_F(DocumentCipherOpenssl, BothDirections)
{
    const std::string text =
        "Erste Zeile: Grüße aus dem Tresor\n"
        "Deuxième ligne — élève, cœur\n"
        "第三行：私密笔记\n"
        "last line without a break";
    // 32 hex digits, which is the same 16 zero bytes as kZeroIv.
    const std::string zeroIv(32, '0');
    struct Row {
        const char* cipher;
        std::string key;
    };
    // The key lengths, 16 and 32 characters, must match the named cipher, because DocumentCipher
    // chooses the AES variant by the length of the key.
    const std::vector<Row> rows = {
        {"-aes-128-cbc", "Tq7#vB0!mZ2@xL9$"},
        {"-aes-256-cbc", "Kp4&sW8*eR1^yH6%nJ3(uF5)gD0_cA7+"},
    };
    const auto plainFile = dir_ / "plain.txt";
    const auto cipherFile = dir_ / "cipher.bin";
    const auto backFile = dir_ / "back.txt";
    writeFile(plainFile, text);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.cipher);
        const std::string hexKey = toHex(row.key);

        // First direction: openssl encrypts and DocumentCipher decrypts. With -K openssl uses the
        // key bytes as given and derives nothing from a passphrase. If the command can't be run,
        // the status is not 0 and the test fails; it is not skipped.
        ASSERT_EQ(runOpenssl({"enc", row.cipher, "-K", hexKey, "-iv", zeroIv, "-in", plainFile.string(),
                              "-out", cipherFile.string()}),
                  0);
        SecretBytes ours;
        std::string cipher;
        // openssl writes raw bytes, while decrypt expects hex text.
        DocumentCipher::decrypt(kZeroIv, toHex(readFile(cipherFile)), ours, cipher, row.key);
        EXPECT_EQ(ours.view(), text);

        std::string hex;
        ASSERT_TRUE(DocumentCipher::encryptChecked(kZeroIv, text, hex, row.key));
        // Second direction: openssl needs the raw bytes, so the hex is decoded first. This
        // overwrites the file openssl made, so the step below reads only DocumentCipher's output.
        writeFile(cipherFile, bytes(hex));
        ASSERT_EQ(runOpenssl({"enc", "-d", row.cipher, "-K", hexKey, "-iv", zeroIv, "-in",
                              cipherFile.string(), "-out", backFile.string()}),
                  0);
        EXPECT_EQ(readFile(backFile), text);
    }
}

}  // namespace
