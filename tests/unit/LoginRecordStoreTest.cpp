#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <climits>
#include <optional>

#include "Settings.h"
#include "auth/LoginRecordStore.h"
#include "docs/DocumentCipher.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Every test runs in a fresh working directory with an empty src/Saves.
class LoginRecordStoreTest : public ::testing::Test {
protected:
    fs::path saves() const { return sandbox.path() / "src" / "Saves"; }
    fs::path stageFile() const { return saves() / "saveStage.txt"; }
    fs::path recordFile() const { return saves() / "loginInfo.txt"; }

    std::vector<std::string> savesListing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(saves())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    SandboxDirectory sandbox;
    const unsigned char iv[16] = {};
};

bool isUpperHex(const std::string& text) {
    return !text.empty() &&
           text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

struct StageCase {
    const char* name;
    std::optional<std::string> content;  // no file when empty
    std::int32_t initial;
    std::int32_t expected;
};

TEST_F(LoginRecordStoreTest, ReadStageTable) {
    const StageCase cases[] = {
        {"absent file", std::nullopt, 0, 0},
        {"one", "Stage: 1\n", 0, 1},
        {"unlocked reads back locked", "Stage: 2\n", 0, 1},
        {"leading space", " Stage: 1\n", 0, 1},
        {"text around the number", "saved Stage: 1 at start\n", 0, 1},
        {"leading zero", "Stage: 01\n", 0, 1},
        {"spaces and sign before the number", "Stage:   +1\n", 0, 1},
        {"last line wins", "Stage: 1\nStage: 0\n", 0, 0},
        {"last line without line break", "Stage: 0\nStage: 1", 0, 1},
        {"carriage return after the number", "Stage: 2\r\n", 0, 1},
        {"other values stay as read", "Stage: 7\n", 0, 7},
        {"negative", "Stage: -3\n", 0, -3},
        {"smallest 32-bit value", "Stage: -2147483648\n", 0, INT32_MIN},
        {"garbage skipped", "Stage: 1\nStage: none\n", 0, 1},
        {"empty remainder skipped", "Stage: 1\nStage: \n", 0, 1},
        {"above 32 bits skipped", "Stage: 1\nStage: 2147483648\n", 0, 1},
        {"far out of range skipped", "Stage: 1\nStage: 99999999999999999999999\n", 0, 1},
        {"lower-case prefix gives nothing", "stage: 1\n", 0, 0},
        {"no space after the colon gives nothing", "Stage:1\n", 0, 0},
        {"nothing valid keeps the previous value", "Stage: x\n", 5, 5},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(stageFile());
        if (c.content) writeFile(stageFile(), *c.content);
        std::int32_t stage = c.initial;
        LoginRecordStore::readStage(stage);
        EXPECT_EQ(stage, c.expected);
    }
}

TEST_F(LoginRecordStoreTest, RecordKeyIsFillerThenFirstEightBytesMasked) {
    const std::string alphabet = Settings::recordAlphabet;
    ASSERT_EQ(alphabet.size(), 128u);
    for (const std::string password : {"", "abc", "abcdefgh", "abcdefghXYZ"}) {
        SCOPED_TRACE(password);
        const auto key = LoginRecordStore::deriveRecordKey(password);
        for (std::size_t i = 0; i < 24; ++i) {
            EXPECT_EQ(key[i], static_cast<unsigned char>(alphabet[4 * i]) ^ Settings::recordMask) << i;
        }
        for (std::size_t i = 0; i < 8; ++i) {
            const unsigned char byte = i < password.size() ? static_cast<unsigned char>(password[i]) : 0;
            EXPECT_EQ(key[24 + i], byte ^ Settings::recordMask) << i;
        }
    }
}

TEST_F(LoginRecordStoreTest, WrittenRecordIsOneHexLineOfTheEncryptedPasswordLine) {
    const struct {
        std::size_t length;
        std::size_t hexDigits;
    } cases[] = {{16, 64}, {24, 96}, {32, 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string password;
        for (std::size_t i = 0; i < c.length; ++i) password.push_back(static_cast<char>('!' + (i * 7) % 90));
        ASSERT_TRUE(LoginRecordStore::writeRecord(1, password, iv));

        const std::string record = readFile(recordFile());
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(record.back(), '\n');
        const std::string line = record.substr(0, record.size() - 1);
        EXPECT_EQ(line.size(), c.hexDigits);
        EXPECT_TRUE(isUpperHex(line)) << line;
        EXPECT_EQ(readFile(stageFile()), "Stage: 1\n");

        const auto key = LoginRecordStore::deriveRecordKey(password);
        std::string plain;
        ASSERT_TRUE(DocumentCipher::decryptChecked(iv, line, plain,
                                                   std::string(reinterpret_cast<const char*>(key.data()), 32)));
        EXPECT_EQ(plain, "\nPassword: " + password);

        std::string found = "before";
        EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
        EXPECT_EQ(found, password);
        EXPECT_EQ(savesListing(), (std::vector<std::string>{"loginInfo.txt", "saveStage.txt"}));
    }
}

TEST_F(LoginRecordStoreTest, CheckFindsTheStoredPasswordOnlyUnderTheRightFirstEightBytes) {
    const std::string stored = "abcdefgh12345678";
    ASSERT_TRUE(LoginRecordStore::writeRecord(1, stored, iv));
    const struct {
        const char* name;
        std::string typed;
        bool found;
    } cases[] = {
        {"the password", stored, true},
        {"same first eight bytes, other rest", "abcdefghZZZZZZZZZZZZZZZZ", true},
        {"only the first eight bytes", "abcdefgh", true},
        {"empty", "", false},
        {"shorter than eight bytes", "abcdefg", false},
        {"other first byte", "Abcdefgh12345678", false},
        {"other eighth byte", "abcdefgH12345678", false},
    };
    StreamCapture err(std::cerr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string found = "untouched";
        EXPECT_EQ(LoginRecordStore::checkPassword(c.typed, found, iv), c.found);
        // A key that decrypts returns the stored password, which the caller then compares.
        EXPECT_EQ(found, c.found ? stored : "untouched");
    }
}

TEST_F(LoginRecordStoreTest, RecordWrappedOverSeveralLinesStillChecks) {
    const std::string password = "Wr4pped-Record!x";
    ASSERT_TRUE(LoginRecordStore::writeRecord(1, password, iv));
    const std::string line = readFile(recordFile());
    std::string wrapped;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        wrapped.push_back(line[i]);
        if (i % 10 == 9) wrapped += "\r\n";
    }
    writeFile(recordFile(), wrapped + "\n");
    std::string found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
    EXPECT_EQ(found, password);
}

TEST_F(LoginRecordStoreTest, DamagedOrMissingRecordFindsNothing) {
    const std::string password = "Sixteen-bytes-ok";
    ASSERT_TRUE(LoginRecordStore::writeRecord(1, password, iv));
    const std::string good = readFile(recordFile());
    std::string flippedFirstBlock = good;
    flippedFirstBlock[0] = flippedFirstBlock[0] == 'F' ? '0' : 'F';
    std::string flippedLastBlock = good;
    flippedLastBlock[good.size() - 3] = flippedLastBlock[good.size() - 3] == 'F' ? '0' : 'F';

    const struct {
        const char* name;
        std::optional<std::string> content;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", ""},
        {"not hexadecimal", "no record here\n"},
        {"one block cut off", good.substr(0, good.size() - 33) + "\n"},
        {"odd digit cut off", good.substr(0, good.size() - 2) + "\n"},
        {"first block damaged", flippedFirstBlock},
        {"last block damaged", flippedLastBlock},
    };
    StreamCapture err(std::cerr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(recordFile());
        if (c.content) writeFile(recordFile(), *c.content);
        std::string found = "untouched";
        EXPECT_FALSE(LoginRecordStore::checkPassword(password, found, iv));
        EXPECT_EQ(found, "untouched");
    }
}

TEST_F(LoginRecordStoreTest, WriteCreatesTheSavesFolderWhenMissing) {
    fs::remove_all(saves());
    const std::string password = "NoFolderYet-1234";
    EXPECT_TRUE(LoginRecordStore::writeRecord(1, password, iv));
    EXPECT_EQ(readFile(stageFile()), "Stage: 1\n");
    std::string found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
    EXPECT_EQ(found, password);
}

TEST_F(LoginRecordStoreTest, WriteIntoAnUnusablePlaceFailsAndReports) {
    // A regular file where the folder should be: nothing can be created under it.
    fs::remove_all(saves());
    writeFile(saves(), "in the way");
    const std::string password = "Unwritable-Place";
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    EXPECT_FALSE(LoginRecordStore::writeRecord(1, password, iv));

    EXPECT_NE(err.text().find("Error writing src/Saves/loginInfo.txt"), std::string::npos) << err.text();
    EXPECT_EQ(err.text().find(password), std::string::npos);
    EXPECT_EQ(out.text().find(password), std::string::npos);
    ASSERT_TRUE(fs::is_regular_file(saves()));
    EXPECT_EQ(readFile(saves()), "in the way");
    std::vector<std::string> srcEntries;
    for (const auto& entry : fs::directory_iterator(sandbox.path() / "src"))
        srcEntries.push_back(entry.path().filename().string());
    std::sort(srcEntries.begin(), srcEntries.end());
    EXPECT_EQ(srcEntries, (std::vector<std::string>{"Fonts", "Saves", "Textures"}));
}

// Limits the size of files this process may write, so a write fails half-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

TEST_F(LoginRecordStoreTest, FailedWriteLeavesTheExistingRecordIntact) {
    const std::string first = "First-password-1";
    ASSERT_TRUE(LoginRecordStore::writeRecord(1, first, iv));
    const std::string record = readFile(recordFile());
    const std::string stage = readFile(stageFile());

    const std::string second = "Second-password-2-longer-24";
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    bool written = true;
    {
        FileSizeLimit limit(16);
        written = LoginRecordStore::writeRecord(1, second, iv);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(err.text().find("Error writing src/Saves/loginInfo.txt"), std::string::npos) << err.text();
    EXPECT_EQ(readFile(recordFile()), record);
    EXPECT_EQ(readFile(stageFile()), stage);
    EXPECT_EQ(savesListing(), (std::vector<std::string>{"loginInfo.txt", "saveStage.txt"}));

    std::string found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(first, found, iv));
    EXPECT_EQ(found, first);
    for (const std::string& text : {out.text(), err.text()}) {
        EXPECT_EQ(text.find(first), std::string::npos);
        EXPECT_EQ(text.find(second), std::string::npos);
    }
}

TEST_F(LoginRecordStoreTest, PasswordsNeverReachTheStandardStreams) {
    const std::string password = "Secret-Never-Out";
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    ASSERT_TRUE(LoginRecordStore::writeRecord(1, password, iv));
    std::string found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
    EXPECT_FALSE(LoginRecordStore::checkPassword("Wrong-Secret-Not", found, iv));
    EXPECT_TRUE(LoginRecordStore::checkPassword("Secret-NXXXXXXXXXXXXXXX", found, iv));
    // The wrong key did reach the cipher, which reported its failure.
    EXPECT_NE(err.text().find("StreamTransformationFilter"), std::string::npos) << err.text();
    for (const std::string& text : {out.text(), err.text()}) {
        EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
        EXPECT_EQ(text.find("Wrong"), std::string::npos) << text;
    }
}

}  // namespace
