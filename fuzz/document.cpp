// Document text (hex of AES-CBC ciphertext) under a fixed key. The hex decoder is held to
// Crypto++'s HexDecoder on every input, the encoder to HexEncoder, and the whole decryption to a
// Crypto++ pipeline built here; a successful decryption must encrypt back to the same document.
#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "crypto/DocumentCipher.h"

namespace {

using fuzz::require;

// The seeds in corpus/document were encrypted with openssl, with this key and IV.
const std::string kKey = "fuzz-key-16bytes";
const unsigned char kIv[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

std::string oracleHexDecode(const std::string& text) {
    std::string out;
    CryptoPP::StringSource(text, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(out)));
    return out;
}

std::string oracleHexEncode(const std::string& bytes) {
    std::string out;
    CryptoPP::StringSource(bytes, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), true));
    return out;
}

// Hex text to plaintext entirely inside Crypto++; false where it throws.
bool oracleDecrypt(const std::string& text, std::string& plain) {
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption;
        decryption.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(kKey.data()), kKey.size(), kIv, sizeof kIv);
        CryptoPP::StringSource(
            text, true,
            new CryptoPP::HexDecoder(new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(plain))));
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Both decoders skip every byte outside [0-9A-Fa-f], pair the remaining digits in order and
    // drop a final unpaired digit, so they must agree byte for byte on every input.
    std::string bytes;
    DocumentCipher::hexDecode(text, bytes);
    require(bytes == oracleHexDecode(text), "hexDecode equals HexDecoder");
    std::string appended = "kept";
    DocumentCipher::hexDecode(text, appended);
    require(appended == "kept" + bytes, "hexDecode appends");

    std::string hex;
    DocumentCipher::hexEncode(bytes, hex);
    require(hex == oracleHexEncode(bytes), "hexEncode equals HexEncoder (uppercase, no separators)");
    std::string back;
    DocumentCipher::hexDecode(hex, back);
    require(back == bytes, "hexDecode(hexEncode(b)) == b");

    const SecretBytes key(kKey);
    SecretBytes secretPlain;
    const bool decrypted = DocumentCipher::decryptChecked(kIv, text, secretPlain, key);
    const std::string plain(secretPlain.view());
    std::string expected;
    const bool oracleDecrypted = oracleDecrypt(text, expected);
    require(decrypted == oracleDecrypted, "decryptChecked succeeds exactly where Crypto++ does");

    // The unchecked form hands out the ciphertext it decrypted.
    SecretBytes looseSecret;
    std::string looseCipher;
    DocumentCipher::decrypt(kIv, text, looseSecret, looseCipher, key);
    const std::string loosePlain(looseSecret.view());
    require(looseCipher == bytes, "decrypt's ciphertext is the decoded text");

    if (decrypted) {
        require(plain == expected, "decryptChecked gives Crypto++'s plaintext");
        require(loosePlain == plain, "decrypt and decryptChecked agree");
        require(!bytes.empty() && bytes.size() % 16 == 0, "only whole blocks decrypt");
        require(plain.size() < bytes.size() && plain.size() + 16 >= bytes.size(), "padding is 1 to 16 bytes");
        // Encrypting the plaintext again gives the document in its canonical form.
        std::string again;
        require(DocumentCipher::encryptChecked(kIv, plain, again, key), "the plaintext encrypts");
        require(again == hex, "encrypt(decrypt(x)) is x as uppercase hex");
    }
    return 0;
}
