// checkPassword over arbitrary login record bytes, for a fixed typed password. New-form records
// are checked at the test cost (as the unit tests do), so a record that parses costs
// milliseconds, not a quarter second. Old-form records are held to a decryption done here with
// Crypto++ and the documented rule that the last "Password: " line holds the password.
#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "auth/LoginRecordStore.h"
#include "crypto/DocumentCipher.h"

namespace {

using fuzz::require;

const std::string kTyped = "fuzz-password-16";
const unsigned char kIv[16] = {};
const std::string kUntouched = "<untouched>";

// The stored password of an old-form record, found without the program's parser.
bool oracleLegacyPassword(const std::string& record, const std::string& typed, std::string& found) {
    const SecretBytes key = LoginRecordStore::deriveLegacyRecordKey(typed);
    std::string plain;
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption;
        decryption.SetKeyWithIV(key.bytesData(), key.size(), kIv, sizeof kIv);
        CryptoPP::StringSource(
            record, true,
            new CryptoPP::HexDecoder(new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(plain))));
    } catch (const CryptoPP::Exception&) {
        return false;
    }
    std::istringstream lines(plain);
    bool any = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("Password: ");
        if (at == std::string::npos) continue;
        found = line.substr(at + 10);
        any = true;
    }
    return any;
}

bool check(const std::string& record, const std::string& typed, std::string& found) {
    fuzz::writeFile(LoginRecordStore::recordPath, record);
    SecretBytes secret(kUntouched);
    const bool confirmed = LoginRecordStore::checkPassword(typed, secret, kIv);
    found.assign(secret.view());
    return confirmed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch;
    static LoginRecordStore::TestCostScope testCost;
    const std::string record(reinterpret_cast<const char*>(data), size);
    scratch.run([&] {
        std::string found;
        const bool confirmed = check(record, kTyped, found);
        if (!confirmed) require(found == kUntouched, "a refused record leaves found alone");
        if (record.compare(0, 2, "LV") == 0) {
            // A new-form record confirms the typed password itself, or nothing.
            if (confirmed) require(found == kTyped, "a new-form record yields the typed password");
        } else {
            std::string expected;
            const bool oracle = oracleLegacyPassword(record, kTyped, expected);
            require(confirmed == oracle, "an old-form record is confirmed exactly when it holds a password line");
            if (confirmed) require(found == expected, "the last password line is the stored password");
        }

        // An old-form record written for a password taken from the input yields that password.
        const std::string password = record.substr(0, record.find('\n'));
        std::string hex;
        require(DocumentCipher::encryptChecked(kIv, "\nPassword: " + password, hex,
                                               LoginRecordStore::deriveLegacyRecordKey(password)),
                "an old-form record encrypts");
        std::string stored;
        require(check(hex + "\n", password, stored) && stored == password, "old-form records round trip");
    });
    return 0;
}
