#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "auth/Session.h"
#include "platform/SecretBytes.h"
#include "platform/DurableIo.h"

class SecureRandom;

// The stage file and the login record under src/Saves. The record lets the unlock screen
// recognise the master password: it holds a random salt and a check value of a key derived from
// the whole password by scrypt, never the password itself. Records of the old form (the password
// encrypted under a key built from its first eight bytes) are still read, and replaced by the
// new form at the first unlock that proves the password.
class LoginRecordStore {
public:
    static constexpr const char* stagePath = "src/Saves/saveStage.txt";
    static constexpr const char* recordPath = "src/Saves/loginInfo.txt";

    // scrypt's cost parameters: N (a power of two), r and p.
    struct Cost {
        std::uint64_t n;
        std::uint32_t r;
        std::uint32_t p;
    };
    // What this build writes and accepts: about a quarter second and 32 MiB per derivation.
    static constexpr Cost standardCost{std::uint64_t{1} << 15, 8, 1};
    static constexpr std::size_t saltBytes = 16;
    static constexpr std::size_t keyBytes = 32;
    // What a record stores: a one-way image of the derived key, no secret.
    using Key = std::array<unsigned char, keyBytes>;

    // Whether the login record and the stage file, where they exist, are files the vault may
    // trust (PrivateFolder::acceptable): this user's, not links, and changeable by nobody else.
    // False, with the reason, when either is not: the vault then does not start.
    [[nodiscard]] static bool filesTrusted(std::string& why);

    // The screen the vault starts on, decided by the login record alone: a well-formed record
    // (one this build can check a password against, told without the password) means locked;
    // none, or a damaged one, set-up (which writes a new one); one that is there but could not be
    // read, locked, so set-up never replaces what may be a good record. The stage file, read
    // strictly ("Stage: 1", or the older "Stage: 2" for an unlocked vault), only confirms: when it
    // is missing, damaged or says otherwise, one line on standard error says so and what the vault
    // did. Never returns unlocked: a restart always asks for the password.
    [[nodiscard]] static VaultStage readStage();
    // Writes a new-form record for password, with a fresh salt from random, then the stage file
    // ("Stage: 1"), each atomically. A failed write is reported on standard error; returns false then. A file
    // in place whose folder could not be flushed counts as written, with a warning on standard
    // error. problem, when given, receives the reason of the failure or the warning (empty when
    // neither). When derivedKey is given it receives the record's key (the base of the vault's
    // other keys).
    static bool writeRecord(const SecretBytes& password, SecureRandom& random,
                            DurableIo& io = systemDurableIo(), SecretBytes* derivedKey = nullptr,
                            std::string* problem = nullptr);
    // True when the record confirms a stored password, put into found (untouched otherwise). A
    // new-form record confirms only the typed password itself, and then puts its key into
    // derivedKey when given; an old-form one yields whatever password it holds once the first
    // eight typed bytes are right, for the caller to compare, and derives no key.
    [[nodiscard]] static bool checkPassword(const SecretBytes& typed, SecretBytes& found, const unsigned char* iv,
                                            SecretBytes* derivedKey = nullptr);
    // Replaces an old-form record that holds password by a new-form one, leaving the stage file
    // alone. True when it did, with the new record's key in derivedKey when given; a record
    // already in the new form, or for another password, is left as it is. A failed write keeps
    // the old record and is reported on standard error; a new record in place whose folder could
    // not be flushed counts as written.
    static bool migrateLegacyRecord(const SecretBytes& password, const unsigned char* iv, SecureRandom& random,
                                    DurableIo& io = systemDurableIo(), SecretBytes* derivedKey = nullptr);

    // The new form's key: scrypt over the whole password.
    [[nodiscard]] static SecretBytes deriveRecordKey(const SecretBytes& password, const std::string& salt,
                                                     const Cost& cost);
    // What a new-form record stores of that key.
    [[nodiscard]] static Key checkValueOf(const SecretBytes& recordKey);
    // The old form's key: build constants and the password's first eight bytes.
    [[nodiscard]] static SecretBytes deriveLegacyRecordKey(const SecretBytes& password);

    // Test hook: while one exists, records are written and accepted at testCost instead of
    // standardCost, and at that cost only, so test cases don't pay a quarter second per check.
    // The program never makes one, and no record's content can switch it on.
    class TestCostScope {
    public:
        TestCostScope();
        ~TestCostScope();
        TestCostScope(const TestCostScope&) = delete;
        TestCostScope& operator=(const TestCostScope&) = delete;
    };
    static constexpr Cost testCost{std::uint64_t{1} << 10, 8, 1};
    // The cost writeRecord uses now and the only one checkPassword accepts.
    [[nodiscard]] static Cost activeCost();
};
