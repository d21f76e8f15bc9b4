#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/SecretBytes.h"

// The vault's document form: AES-CBC (the key length selects AES-128/192/256) with PKCS #7
// padding, the ciphertext written as uppercase hexadecimal text. The key bytes are the AES key
// as they stand; the IV is 16 bytes supplied by the caller. Plaintext comes out only into
// SecretBytes; the key is only ever read where it lies.
namespace DocumentCipher {

// Outputs are appended to, never cleared. The ciphertext output is the intermediate between the
// cipher and the hex stage and is used whole: callers pass an empty string. Failures write the
// library's message and a newline to std::cerr (flushed) and return normally with the outputs as
// far as they had been filled; nothing is thrown out.
void encrypt(const unsigned char* iv, std::string_view plaintext, std::string& hexOut, std::string& cipherOut,
             const SecretBytes& key);
void decrypt(const unsigned char* iv, std::string_view hexText, SecretBytes& plainOut, std::string& cipherOut,
             const SecretBytes& key);

// The same operations, true only when every stage succeeded (valid key length, whole blocks,
// valid padding). Failures are reported on std::cerr exactly as above.
[[nodiscard]] bool encryptChecked(const unsigned char* iv, std::string_view plaintext, std::string& hexOut,
                                  const SecretBytes& key);
[[nodiscard]] bool decryptChecked(const unsigned char* iv, std::string_view hexText, SecretBytes& plainOut,
                                  const SecretBytes& key);

// For callers that keep their buffers from one call to the next, so a megabyte document is not
// allocated, copied and freed at every call: the text is read in place, the output replaces
// what its buffer held, and cipherWork (the raw ciphertext between the cipher and the hex
// stage) is written over. True only when every stage succeeded, failures reported as above.
[[nodiscard]] bool encryptReusing(const unsigned char* iv, const char* text, std::size_t length, std::string& hexOut,
                                  std::string& cipherWork, const SecretBytes& key);
[[nodiscard]] bool decryptReusing(const unsigned char* iv, std::string_view hexText, SecretBytes& plainOut,
                                  std::string& cipherWork, const SecretBytes& key);
// Whether hexText decrypts under key (whole blocks, valid padding); the plaintext is discarded
// as it is made.
[[nodiscard]] bool decryptsUnder(const unsigned char* iv, std::string_view hexText, std::string& cipherWork,
                                 const SecretBytes& key);

// The hex stage on its own. The encoder writes uppercase digit pairs without separators; the
// decoder accepts both cases, skips every non-hex character and drops a final unpaired digit.
void hexEncode(std::string_view bytes, std::string& out);
void hexDecode(std::string_view text, std::string& out);

}  // namespace DocumentCipher
