#pragma once
#include <array>
#include <cstdint>
#include <string>

// The stage file and the encrypted login record under src/Saves.
class LoginRecordStore {
public:
    static constexpr const char* stagePath = "src/Saves/saveStage.txt";
    static constexpr const char* recordPath = "src/Saves/loginInfo.txt";

    // Reads the stage file into stage; a missing file leaves it unchanged; 2 reads back as 1.
    static void readStage(std::int32_t& stage);
    // Writes the login record and the stage file, each atomically. A failed write is reported
    // on standard error; returns false then.
    static bool writeRecord(std::int32_t stage, std::string password, const unsigned char* iv);
    // True when the record yielded a stored password (put into found; untouched otherwise).
    [[nodiscard]] static bool checkPassword(const std::string& typed, std::string& found, const unsigned char* iv);
    [[nodiscard]] static std::array<unsigned char, 32> deriveRecordKey(const std::string& password);
};
