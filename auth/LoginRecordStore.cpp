#include "auth/LoginRecordStore.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Settings.h"
#include "docs/DocumentCipher.h"
#include "platform/DurableFile.h"

namespace {

constexpr const char* savesDirectory = "src/Saves";
constexpr const char* stagePrefix = "Stage: ";
constexpr const char* passwordPrefix = "Password: ";
constexpr std::size_t fillerLength = 24;
constexpr std::size_t passwordKeyBytes = 8;

static_assert(sizeof(Settings::recordAlphabet) - 1 == 128, "the record alphabet is four tables of 37+37+37+17");
static_assert(4 * (fillerLength - 1) < sizeof(Settings::recordAlphabet) - 1, "filler stays inside the alphabet");

// A decimal number as strtol reads it (white space, sign, digits). Anything else, or a value
// outside 32 bits, is no number: the caller skips the line instead of failing.
bool parseStageNumber(const std::string& text, std::int32_t& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE) return false;
    if (parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

// Replaces path whole, so a crash or a full disk half-way through never leaves a truncated
// login record behind.
bool replaceFileAtomically(const std::string& path, const std::string& content) {
    std::string error;
    if (DurableFile::write(path, content, error)) return true;
    std::cerr << "Error writing " << path << ": " << error << std::endl;
    return false;
}

std::string keyString(const std::array<unsigned char, 32>& key) {
    return std::string(reinterpret_cast<const char*>(key.data()), key.size());
}

}  // namespace

void LoginRecordStore::readStage(std::int32_t& stage) {
    std::ifstream in(stagePath);
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t at = line.find(stagePrefix);
        if (at == std::string::npos) continue;
        std::int32_t value = 0;
        if (parseStageNumber(line.substr(at + std::strlen(stagePrefix)), value)) stage = value;
    }
    // The unlocked stage is never restored: a restart always asks for the password.
    if (stage == 2) stage = 1;
}

bool LoginRecordStore::writeRecord(std::int32_t stage, std::string password, const unsigned char* iv) {
    const std::string plaintext = std::string("\n") + passwordPrefix + password;
    std::string hex;
    std::string cipher;
    DocumentCipher::encrypt(iv, plaintext, hex, cipher, keyString(deriveRecordKey(password)));
    if (hex.empty()) {
        std::cerr << "Error writing " << recordPath << ": the login record could not be encrypted" << std::endl;
        return false;
    }

    std::error_code ignored;
    std::filesystem::create_directories(savesDirectory, ignored);

    // The stage file is written only after the record: a stage of 1 without a record would
    // lock the vault for good, while no stage file brings the set-up screen back next time.
    if (!replaceFileAtomically(recordPath, hex + "\n")) return false;
    std::ostringstream stageLine;
    stageLine << stagePrefix << stage << "\n";
    return replaceFileAtomically(stagePath, stageLine.str());
}

bool LoginRecordStore::checkPassword(const std::string& typed, std::string& found, const unsigned char* iv) {
    std::string record;
    {
        std::ifstream in(recordPath);
        std::string line;
        while (std::getline(in, line)) record += line + "\n";
    }

    std::string plaintext;
    // A failed decryption means no stored password, whatever partial bytes it left behind.
    if (!DocumentCipher::decryptChecked(iv, record, plaintext, keyString(deriveRecordKey(typed)))) return false;

    bool any = false;
    std::string stored;
    std::size_t start = 0;
    while (start <= plaintext.size()) {
        std::size_t end = plaintext.find('\n', start);
        if (end == std::string::npos) end = plaintext.size();
        const std::size_t at = plaintext.find(passwordPrefix, start);
        if (at != std::string::npos && at < end) {
            const std::size_t from = at + std::strlen(passwordPrefix);
            stored.assign(plaintext, from, end - from);
            any = true;
        }
        start = end + 1;
    }
    if (any) found = stored;
    return any;
}

std::array<unsigned char, 32> LoginRecordStore::deriveRecordKey(const std::string& password) {
    std::array<unsigned char, 32> key{};
    for (std::size_t i = 0; i < fillerLength; ++i) key[i] = static_cast<unsigned char>(Settings::recordAlphabet[4 * i]);
    for (std::size_t i = 0; i < passwordKeyBytes; ++i) {
        key[fillerLength + i] = i < password.size() ? static_cast<unsigned char>(password[i]) : 0;
    }
    for (unsigned char& byte : key) byte ^= Settings::recordMask;
    return key;
}
