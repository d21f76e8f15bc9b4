#include "auth/LoginRecordStore.h"

#include <cstring>
#include <filesystem>
#include <iostream>

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/scrypt.h>
#include <cryptopp/sha.h>

#include "Settings.h"
#include "crypto/DocumentCipher.h"
#include "platform/DurableFile.h"
#include "platform/KeyNumberFile.h"
#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/SecureRandom.h"
#include "platform/DiagnosticText.h"

namespace {

constexpr const char* savesDirectory = "src/Saves";
constexpr const char* stagePrefix = "Stage: ";
constexpr const char* passwordPrefix = "Password: ";
constexpr std::size_t fillerLength = 24;
constexpr std::size_t passwordKeyBytes = 8;

static_assert(sizeof(Settings::recordAlphabet) - 1 == 128, "the record alphabet is four tables of 37+37+37+17");
static_assert(4 * (fillerLength - 1) < sizeof(Settings::recordAlphabet) - 1, "filler stays inside the alphabet");

// New form, one line: "LV2 N=<n> r=<r> p=<p> salt=<32 hex> check=<64 hex>". No old-form record
// can start with "LV": the old form is hexadecimal digits only.
constexpr const char* formFamily = "LV";
constexpr const char* formTag = "LV2";
constexpr const char* checkLabel = "login record check";
// An old-form record is 96 digits; this leaves room for one wrapped by hand and bounds what a
// hostile file can make the check read.
constexpr std::size_t recordReadLimit = 64 * 1024;

// Live TestCostScope objects; tests only.
int testCostScopes = 0;

// Replaces path whole through io, so a crash or a full disk half-way through never leaves a
// truncated login record behind. A file that is in place but whose folder could not be flushed
// counts as written: the vault reads it from now on. Either failure is reported, and its reason
// put into problem when given.
bool replaceFileAtomically(const std::string& path, const std::string& content, DurableIo& io,
                           std::string* problem) {
    std::string error, tempPath;
    bool written = false;
    if (DurableFile::stage(path, Paths::asTextFile(content), tempPath, error, io)) {
        switch (DurableFile::replace(tempPath, path, error, io)) {
            case DurableFile::Placement::placed: return true;
            case DurableFile::Placement::placedUnflushed: written = true; break;
            case DurableFile::Placement::targetExists:
            case DurableFile::Placement::failed: DurableFile::discard(tempPath, io); break;
        }
    }
    DiagnosticText::writeLine(std::cerr, "Error writing " + path + ": " + error);
    if (problem != nullptr) *problem = error;
    return written;
}

std::string costFields(const LoginRecordStore::Cost& cost) {
    return "N=" + std::to_string(cost.n) + " r=" + std::to_string(cost.r) + " p=" + std::to_string(cost.p);
}

std::string upperHex(const unsigned char* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * length);
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Exactly 2 * length hexadecimal digits, nothing else.
bool decodeHexField(const std::string& text, unsigned char* out, std::size_t length) {
    if (text.size() != 2 * length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

struct NewFormRecord {
    std::string salt;
    LoginRecordStore::Key check{};
};

// Strict: the tag, the cost this build accepts (a record can't ask for more work or memory),
// fixed-length fields and at most one line break at the end.
bool parseNewForm(std::string text, NewFormRecord& record) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::string head = std::string(formTag) + " " + costFields(LoginRecordStore::activeCost()) + " salt=";
    const std::string checkHead = " check=";
    const std::size_t saltDigits = 2 * LoginRecordStore::saltBytes;
    const std::size_t checkDigits = 2 * record.check.size();
    if (text.size() != head.size() + saltDigits + checkHead.size() + checkDigits) return false;
    if (text.compare(0, head.size(), head) != 0) return false;
    if (text.compare(head.size() + saltDigits, checkHead.size(), checkHead) != 0) return false;

    unsigned char salt[LoginRecordStore::saltBytes];
    if (!decodeHexField(text.substr(head.size(), saltDigits), salt, sizeof salt)) return false;
    if (!decodeHexField(text.substr(head.size() + saltDigits + checkHead.size()), record.check.data(),
                        record.check.size()))
        return false;
    record.salt.assign(reinterpret_cast<const char*>(salt), sizeof salt);
    return true;
}

// Builds a new-form record line for password, with its key in derivedKey when given. False, with
// the reason on standard error, when no salt or key could be had.
bool formatNewForm(const SecretBytes& password, SecureRandom& random, std::string& line, SecretBytes* derivedKey,
                   std::string* problem = nullptr) {
    try {
        unsigned char salt[LoginRecordStore::saltBytes];
        for (unsigned char& byte : salt) byte = static_cast<unsigned char>(random.below(256));
        const LoginRecordStore::Cost cost = LoginRecordStore::activeCost();
        SecretBytes key = LoginRecordStore::deriveRecordKey(
            password, std::string(reinterpret_cast<const char*>(salt), sizeof salt), cost);
        const LoginRecordStore::Key check = LoginRecordStore::checkValueOf(key);
        line = std::string(formTag) + " " + costFields(cost) + " salt=" + upperHex(salt, sizeof salt) +
               " check=" + upperHex(check.data(), check.size()) + "\n";
        if (derivedKey != nullptr) *derivedKey = std::move(key);
        return true;
    } catch (const std::exception& e) {
        DiagnosticText::writeLine(std::cerr, std::string("Error writing ") + LoginRecordStore::recordPath + ": " + e.what());
        if (problem != nullptr) *problem = e.what();
        return false;
    }
}

// The record file as it is; false, reported, when something other than a missing file stops
// the read. A missing file reads as empty, which checks as a damaged old-form record.
bool readRecordText(std::string& text) {
    std::string error;
    DurableFile::restoreBeforeRead(LoginRecordStore::recordPath);
    switch (PrivateFolder::readOwn(LoginRecordStore::recordPath, recordReadLimit, text, error)) {
        case DurableFile::ReadResult::read:
        case DurableFile::ReadResult::missing:
            return true;
        default:
            DiagnosticText::writeLine(std::cerr, "Login record not read: " + error);
            return false;
    }
}

bool isNewForm(const std::string& text) { return text.compare(0, std::strlen(formFamily), formFamily) == 0; }

// The old form: the whole text's hexadecimal digits decrypted under the legacy key; the last
// "Password: " line is the stored password.
bool findLegacyPassword(const std::string& text, const SecretBytes& typed, const unsigned char* iv,
                        SecretBytes& found) {
    SecretBytes decrypted;
    // A failed decryption means no stored password, whatever partial bytes it left behind.
    if (!DocumentCipher::decryptChecked(iv, text, decrypted, LoginRecordStore::deriveLegacyRecordKey(typed)))
        return false;

    const std::string_view plaintext = decrypted.view();
    bool any = false;
    std::string_view stored;
    std::size_t start = 0;
    while (start <= plaintext.size()) {
        std::size_t end = plaintext.find('\n', start);
        if (end == std::string_view::npos) end = plaintext.size();
        const std::size_t at = plaintext.find(passwordPrefix, start);
        if (at != std::string_view::npos && at < end) {
            const std::size_t from = at + std::strlen(passwordPrefix);
            stored = plaintext.substr(from, end - from);
            any = true;
        }
        start = end + 1;
    }
    if (any) found.assign(stored);
    return any;
}

// The stage file as the writer leaves it: "Stage: 1" (or "Stage: 2", which builds before this one
// wrote for an unlocked vault), then one optional line break. The state's order indexes
// readStage's table.
enum class StageState { missing, locked, damaged };
struct StageReading {
    StageState state;
    std::string detail;  // what the file says, for the line on standard error
};
constexpr const char* lockedStageValue = "1";
constexpr const char* olderUnlockedStageValue = "2";
// Anything longer is not a stage file.
constexpr std::size_t stageReadLimit = 64;

StageReading readStageFile() {
    std::string text, error;
    DurableFile::restoreBeforeRead(LoginRecordStore::stagePath);
    switch (PrivateFolder::readOwn(LoginRecordStore::stagePath, stageReadLimit, text, error)) {
        case DurableFile::ReadResult::read: break;
        case DurableFile::ReadResult::missing: return {StageState::missing, "is missing"};
        default: return {StageState::damaged, "could not be read: " + error};
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    for (const char* value : {lockedStageValue, olderUnlockedStageValue}) {
        if (text == std::string(stagePrefix) + value) return {StageState::locked, "says locked"};
    }
    return {StageState::damaged, "holds no stage this vault writes"};
}

enum class RecordState { missing, wellFormed, damaged, unreadable };
struct RecordReading {
    RecordState state;
    std::string detail;  // why it is damaged or unreadable, naming the file
};

bool isHexDigit(char c) { return hexValue(c) >= 0; }

// An old-form record is AES ciphertext written as hexadecimal digits: whole 16-byte blocks, at
// least two (the shortest password's line fills more than one), in lines of digits.
bool isWellFormedLegacy(const std::string& text) {
    constexpr std::size_t blockDigits = 2 * 16;
    std::size_t digits = 0;
    for (const char c : text) {
        if (isHexDigit(c)) {
            ++digits;
        } else if (c != '\n' && c != '\r' && c != ' ' && c != '\t') {
            return false;
        }
    }
    return digits >= 2 * blockDigits && digits % blockDigits == 0;
}

// What the login record is, told without the password: the checker's own parse for the new
// form, digits of a whole number of blocks for the old one.
RecordReading inspectRecord() {
    std::string text, error;
    DurableFile::restoreBeforeRead(LoginRecordStore::recordPath);
    switch (PrivateFolder::readOwn(LoginRecordStore::recordPath, recordReadLimit, text, error)) {
        case DurableFile::ReadResult::read: break;
        case DurableFile::ReadResult::missing: return {RecordState::missing, ""};
        case DurableFile::ReadResult::notRegular:
        case DurableFile::ReadResult::tooLarge: return {RecordState::damaged, error};
        case DurableFile::ReadResult::failed: return {RecordState::unreadable, error};
    }
    NewFormRecord record;
    if (isNewForm(text) ? parseNewForm(text, record) : isWellFormedLegacy(text)) return {RecordState::wellFormed, ""};
    return {RecordState::damaged, std::string(LoginRecordStore::recordPath) +
                                      (isNewForm(text) ? " is not a record this build can check" : " holds no record")};
}

}  // namespace

bool LoginRecordStore::filesTrusted(std::string& why) {
    return PrivateFolder::acceptable(recordPath, why) && PrivateFolder::acceptable(stagePath, why);
}

VaultStage LoginRecordStore::readStage() {
    const RecordReading record = inspectRecord();
    const StageReading said = readStageFile();
    // One row per state of the record, which alone decides; the stage file only decides whether
    // the line is due.
    struct Row {
        RecordState record;
        VaultStage stage;
        bool quietWhenStageFileIs[3];  // indexed by StageState
        const char* line;
    };
    static constexpr Row rows[] = {
        {RecordState::wellFormed, VaultStage::locked, {false, true, false},
         "the login record is there, so the vault starts locked"},
        {RecordState::missing, VaultStage::setUp, {true, false, false},
         "there is no login record, so the vault starts at set-up"},
        {RecordState::damaged, VaultStage::setUp, {false, false, false},
         "the login record is damaged and no password can be checked against it, so the vault starts at "
         "set-up, which writes a new one"},
        {RecordState::unreadable, VaultStage::locked, {false, false, false},
         "a login record is there but could not be read, so the vault starts locked and keeps it"},
    };
    for (const Row& row : rows) {
        if (row.record != record.state) continue;
        if (!row.quietWhenStageFileIs[static_cast<int>(said.state)]) {
            std::string line = std::string("Stage file ") + stagePath + " " + said.detail + "; " + row.line;
            if (!record.detail.empty()) line += " (" + record.detail + ")";
            DiagnosticText::writeLine(std::cerr, line);
        }
        return row.stage;
    }
    return VaultStage::setUp;
}

bool LoginRecordStore::writeRecord(const SecretBytes& password, SecureRandom& random,
                                   DurableIo& io, SecretBytes* derivedKey, std::string* problem) {
    if (problem != nullptr) problem->clear();
    std::string line;
    SecretBytes key;
    if (!formatNewForm(password, random, line, &key, problem)) return false;

    // Made private, as a start makes it: never with the umask's mode.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::u8path(savesDirectory).parent_path(), ignored);
    std::string notPrivate;
    if (!PrivateFolder::ensure(savesDirectory, notPrivate)) DiagnosticText::writeLine(std::cerr, notPrivate);

    // The record first: it alone decides the next start's screen. The stage file after it only
    // confirms, for readers of the folder; one left behind by a failed write is said at start.
    if (!replaceFileAtomically(recordPath, line, io, problem)) return false;
    if (!replaceFileAtomically(stagePath, std::string(stagePrefix) + lockedStageValue + "\n", io, problem)) return false;
    if (derivedKey != nullptr) *derivedKey = std::move(key);
    return true;
}

bool LoginRecordStore::checkPassword(const SecretBytes& typed, SecretBytes& found, const unsigned char* iv,
                                     SecretBytes* derivedKey) {
    std::string text;
    if (!readRecordText(text)) return false;
    if (!isNewForm(text)) return findLegacyPassword(text, typed, iv, found);

    NewFormRecord record;
    if (!parseNewForm(text, record)) {
        DiagnosticText::writeLine(std::cerr, std::string("Login record ") + recordPath + " is damaged or was written at another cost");
        return false;
    }
    SecretBytes key;
    try {
        key = deriveRecordKey(typed, record.salt, activeCost());
        const Key check = checkValueOf(key);
        if (!CryptoPP::VerifyBufsEqual(check.data(), record.check.data(), check.size())) {
            // One line per failed attempt, as an old-form record's failed decryption gives.
            std::cerr << "Login record: the typed password does not match" << std::endl;
            return false;
        }
    } catch (const std::exception& e) {
        std::cerr << "Login record not checked: " << e.what() << std::endl;
        return false;
    }
    found.assign(typed);
    if (derivedKey != nullptr) *derivedKey = std::move(key);
    return true;
}

bool LoginRecordStore::migrateLegacyRecord(const SecretBytes& password, const unsigned char* iv,
                                           SecureRandom& random, DurableIo& io, SecretBytes* derivedKey) {
    std::string text;
    if (!readRecordText(text) || isNewForm(text)) return false;
    SecretBytes stored;
    if (!findLegacyPassword(text, password, iv, stored) || !stored.equals(password)) return false;
    std::string line;
    SecretBytes key;
    if (!formatNewForm(password, random, line, &key)) return false;
    // Only the record changes: the stage file already says a password exists.
    if (!replaceFileAtomically(recordPath, line, io, nullptr)) return false;
    if (derivedKey != nullptr) *derivedKey = std::move(key);
    return true;
}

SecretBytes LoginRecordStore::deriveRecordKey(const SecretBytes& password, const std::string& salt,
                                              const Cost& cost) {
    SecretBytes key;
    key.resize(keyBytes);
    CryptoPP::Scrypt scrypt;
    scrypt.DeriveKey(reinterpret_cast<CryptoPP::byte*>(key.data()), key.size(),
                     reinterpret_cast<const CryptoPP::byte*>(password.data()),
                     password.size(), reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(), cost.n,
                     cost.r, cost.p);
    return key;
}

LoginRecordStore::Key LoginRecordStore::checkValueOf(const SecretBytes& recordKey) {
    // A one-way image of the key, so the record never holds the key itself.
    Key check{};
    CryptoPP::HMAC<CryptoPP::SHA256> mac(recordKey.bytesData(), recordKey.size());
    mac.CalculateDigest(check.data(), reinterpret_cast<const CryptoPP::byte*>(checkLabel), std::strlen(checkLabel));
    return check;
}

LoginRecordStore::TestCostScope::TestCostScope() { ++testCostScopes; }
LoginRecordStore::TestCostScope::~TestCostScope() { --testCostScopes; }

LoginRecordStore::Cost LoginRecordStore::activeCost() { return testCostScopes > 0 ? testCost : standardCost; }

SecretBytes LoginRecordStore::deriveLegacyRecordKey(const SecretBytes& password) {
    SecretBytes secret;
    secret.resize(keyBytes);
    auto* key = reinterpret_cast<unsigned char*>(secret.data());
    for (std::size_t i = 0; i < fillerLength; ++i) key[i] = static_cast<unsigned char>(Settings::recordAlphabet[4 * i]);
    for (std::size_t i = 0; i < passwordKeyBytes; ++i) {
        key[fillerLength + i] = i < password.size() ? static_cast<unsigned char>(password.data()[i]) : 0;
    }
    for (std::size_t i = 0; i < keyBytes; ++i) key[i] ^= Settings::recordMask;
    return secret;
}
