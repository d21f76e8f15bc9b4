/*
 * Turns plaintext into AES-CBC ciphertext written as hex, and back. encryptInto runs the cipher
 * and then hexEncode; decryptInto runs hexDecode and then the cipher, writing straight into
 * SecretBytes. The plain and the checked entry points share these two and differ in whether the
 * result is reported and who supplies the ciphertext buffer. The hex stage works on blocks with
 * SSE2 where it is available and falls back to lookup tables for the rest, so both routes must
 * agree on each character.
 */
#include "crypto/DocumentCipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <array>
#include <cstdint>
#include <iostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace DocumentCipher {
namespace {

// The IV arrives as a bare pointer, so callers must provide this many readable bytes; nothing here
// can check it.
constexpr std::size_t kIvLength = 16;
// Real nibbles are 0 to 15, so this value can't be mistaken for one.
constexpr std::uint8_t kNotHex = 0xFF;

// Compile-time tables: a digit pair per byte for the encoder, a nibble (or kNotHex) per
// character for the decoder. The library's own hex filters cost far more than the cipher.
constexpr std::array<std::array<char, 2>, 256> makePairs()
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t b = 0; b < 256; ++b) {
        // The high nibble comes first: byte 0xB7 gives 'B' then '7'.
        pairs[b][0] = digits[b >> 4];
        pairs[b][1] = digits[b & 0x0F];
    }
    return pairs;
}

constexpr std::array<std::uint8_t, 256> makeNibbles()
{
    std::array<std::uint8_t, 256> nibbles{};
    for (std::size_t c = 0; c < 256; ++c) {
        nibbles[c] = kNotHex;
    }
    for (std::uint8_t d = 0; d < 10; ++d) {
        nibbles['0' + d] = d;
    }
    for (std::uint8_t d = 0; d < 6; ++d) {
        nibbles['A' + d] = static_cast<std::uint8_t>(10 + d);
        nibbles['a' + d] = static_cast<std::uint8_t>(10 + d);
    }
    return nibbles;
}

constexpr auto kPairs = makePairs();
constexpr auto kNibbles = makeNibbles();

#if defined(__SSE2__)
// Vector forms of the two tables, 16 characters at a time.
__m128i toDigits(__m128i nibbles)
{
    // Letters don't follow '9' directly in ASCII, so values above 9 need 7 more: 11 + 48 + 7 is
    // 66, 'B', while 9 + 48 is 57, '9'.
    const __m128i letterGap =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letterGap);
}

// False when any of the 16 characters is not a hex digit.
bool toNibbles(__m128i chars, __m128i& nibbles)
{
    // The subtraction wraps for characters below '0', so one unsigned comparison checks both ends
    // of the range: '7' gives 7, but a space gives 240 and fails.
    const __m128i digit = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    // Setting bit 0x20 folds capitals onto small letters, so one range check serves both cases:
    // 'B' becomes 'b', then 1, and 11 once 10 is added below.
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(chars, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) {
        return false;
    }
    nibbles = _mm_or_si128(_mm_and_si128(isDigit, digit),
                           _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    return true;
}

// Each 16-bit lane holds one digit pair, the high digit in its low byte.
__m128i joinPairs(__m128i nibbles)
{
    // Loading is little-endian, so the digits "4F" form the lane 0x0F04. Shifted left and masked
    // it gives 0x40, shifted right it gives 0x0F, and together they make 0x4F.
    const __m128i high = _mm_and_si128(_mm_slli_epi16(nibbles, 4), _mm_set1_epi16(0x00F0));
    return _mm_or_si128(high, _mm_srli_epi16(nibbles, 8));
}

// Decodes 32 clean digits into 16 bytes; false (nothing written) if any character is not a digit.
bool decode32(const unsigned char* src, char* dst)
{
    __m128i first;
    __m128i second;
    if (!toNibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), first) ||
        !toNibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)), second)) {
        return false;
    }
    // Each lane holds 0 to 255, so the saturating pack changes no value; it only drops the empty
    // high bytes and puts the first 16 digits' bytes ahead of the rest.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(joinPairs(first), joinPairs(second)));
    return true;
}
#endif

void reportFailure(const CryptoPP::Exception& e)
{
    std::cerr << e.what() << '\n' << std::flush;
}

bool encryptInto(const unsigned char* iv, std::string_view plaintext, std::string& hexOut,
                 std::string& cipherOut, const SecretBytes& key)
{
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption;
        encryption.SetKeyWithIV(key.bytesData(), key.size(), iv, kIvLength);
        // Padding adds 1 to 16 bytes; reserving keeps the sink from reallocating.
        cipherOut.reserve(cipherOut.size() + plaintext.size() + CryptoPP::AES::BLOCKSIZE);
        // The true argument pumps the whole text through while the source is constructed, so
        // cipherOut is complete on the next line. The source owns the filter, and the filter owns
        // the sink.
        CryptoPP::StringSource source(
            reinterpret_cast<const CryptoPP::byte*>(plaintext.data()), plaintext.size(), true,
            new CryptoPP::StreamTransformationFilter(encryption, new CryptoPP::StringSink(cipherOut)));
        // All of cipherOut is encoded, not just what this call added, so bytes left in it from
        // before would end up in the hex text.
        hexEncode(cipherOut, hexOut);
        return true;
    } catch (const CryptoPP::Exception& e) {
        reportFailure(e);
        return false;
    }
}

bool decryptInto(const unsigned char* iv, std::string_view hexText, SecretBytes& plainOut,
                 std::string& cipherOut, const SecretBytes& key)
{
    hexDecode(hexText, cipherOut);
    // Existing content of plainOut stays in front; the sizes below are counted from here.
    const std::size_t start = plainOut.size();
    // The plaintext is never longer than the ciphertext: it goes straight into the secret's pages.
    plainOut.resize(start + cipherOut.size());
    CryptoPP::lword produced = 0;
    bool done = false;
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption;
        decryption.SetKeyWithIV(key.bytesData(), key.size(), iv, kIvLength);
        // The filter owns the sink and deletes it when it goes out of scope.
        auto* sink = new CryptoPP::ArraySink(reinterpret_cast<CryptoPP::byte*>(plainOut.data() + start),
                                             cipherOut.size());
        CryptoPP::StreamTransformationFilter filter(decryption, sink);
        try {
            filter.Put(reinterpret_cast<const CryptoPP::byte*>(cipherOut.data()), cipherOut.size());
            // The last block is held back until MessageEnd, which checks and strips the padding. A
            // ciphertext that isn't whole blocks is refused there as well.
            filter.MessageEnd();
            done = true;
        } catch (const CryptoPP::Exception&) {
            // The count has to be read here, before unwinding destroys the filter and its sink;
            // the outer handler could no longer reach it.
            produced = sink->TotalPutLength();
            throw;
        }
        produced = sink->TotalPutLength();
    } catch (const CryptoPP::Exception& e) {
        reportFailure(e);
    }
    // Cuts off the room that padding or a failure left unused: 32 ciphertext bytes with 5 of
    // padding leave 27. If setting the key threw, produced is still 0 and plainOut returns to its
    // old length.
    plainOut.resize(start + static_cast<std::size_t>(produced));
    return done;
}

}  // namespace

void encrypt(const unsigned char* iv, std::string_view plaintext, std::string& hexOut,
             std::string& cipherOut, const SecretBytes& key)
{
    static_cast<void>(encryptInto(iv, plaintext, hexOut, cipherOut, key));
}

void decrypt(const unsigned char* iv, std::string_view hexText, SecretBytes& plainOut,
             std::string& cipherOut, const SecretBytes& key)
{
    static_cast<void>(decryptInto(iv, hexText, plainOut, cipherOut, key));
}

bool encryptChecked(const unsigned char* iv, std::string_view plaintext, std::string& hexOut,
                    const SecretBytes& key)
{
    // A fresh buffer for each call meets the demand that the ciphertext starts empty.
    std::string cipher;
    return encryptInto(iv, plaintext, hexOut, cipher, key);
}

bool decryptChecked(const unsigned char* iv, std::string_view hexText, SecretBytes& plainOut,
                    const SecretBytes& key)
{
    std::string cipher;
    // On false, plainOut may still have grown by blocks decrypted before the failure, so callers
    // must go by the result and not by the size.
    return decryptInto(iv, hexText, plainOut, cipher, key);
}

void hexEncode(std::string_view bytes, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + 2 * bytes.size());
    char* dst = &out[start];
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // The shift works on 16-bit lanes and drags in bits of the neighbouring byte; the mask
        // removes them.
        const __m128i high = toDigits(_mm_and_si128(_mm_srli_epi16(v, 4), lowNibble));
        const __m128i low = toDigits(_mm_and_si128(v, lowNibble));
        // Interleaving puts each high digit before its low one: the lower 8 bytes fill the first
        // 16 characters, the upper 8 the next 16.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(high, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi8(high, low));
        dst += 32;
    }
#endif
    // Takes what the blocks left over: of 20 bytes, the last 4. Without SSE2 it does all the work.
    for (; i < n; ++i) {
        const auto& pair = kPairs[src[i]];
        dst[0] = pair[0];
        dst[1] = pair[1];
        dst += 2;
    }
}

void hexDecode(std::string_view text, std::string& out)
{
    const std::size_t start = out.size();
    // An upper bound, reached when the text is all digits; the final resize trims it. Each byte
    // written uses up at least two characters, so dst can't run past it.
    out.resize(start + text.size() / 2);
    char* const first = &out[start];
    char* dst = first;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
#if defined(__SSE2__)
        // Clean text is nothing but digit pairs; take them 32 digits at a time.
        while (end - p >= 32 && decode32(p, dst)) {
            p += 32;
            dst += 16;
        }
#endif
        // Past a stretch with other characters in it, pair the digits one by one.
        const auto* const stretchEnd = end - p > 32 ? p + 32 : end;
        // Pairing stops after about 32 characters so that the outer loop can try the fast path
        // again. The searches inside run to end, not stretchEnd, so a pair split by the boundary
        // is still joined.
        while (p < stretchEnd) {
            std::uint8_t hi = kNotHex;
            while (p < end && (hi = kNibbles[*p++]) == kNotHex) {
            }
            std::uint8_t lo = kNotHex;
            while (p < end && (lo = kNibbles[*p++]) == kNotHex) {
            }
            // lo stays unset only once p has reached end, so this break finishes the outer loop
            // too. "4 8zA" gives the single byte 0x48 and the A is dropped.
            if (lo == kNotHex) {
                break;  // no digits left, or a final unpaired one that carries no byte
            }
            *dst++ = static_cast<char>((hi << 4) | lo);
        }
    }
    out.resize(start + static_cast<std::size_t>(dst - first));
}

}  // namespace DocumentCipher
