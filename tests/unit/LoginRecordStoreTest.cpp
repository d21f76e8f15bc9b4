/*
 * Runs LoginRecordStore against real files in a sandbox folder and checks return values, file
 * contents and the lines on standard error. writeRecord stores a tagged line with cost, salt and
 * check value, plus the stage file; checkPassword reads that form or the older encrypted one;
 * migrateLegacyRecord turns the older into the newer; readStage picks the first screen. The
 * fixture lowers the scrypt cost for its whole lifetime, while the last test runs at the program's
 * own cost. Failure cases also check that earlier files stay as they were and that passwords don't
 * reach the streams.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <functional>
#include <optional>
#include <regex>
#include <system_error>

#include "Settings.h"
#include "auth/LoginRecordStore.h"
#include "crypto/DocumentCipher.h"
#include "platform/DurableFile.h"
#include "platform/SecureRandom.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Reported when a well-formed new-form record is checked with a wrong password. An old-form record
// that doesn't decrypt reports the cipher library's StreamTransformationFilter error instead,
// which lets tests tell the two paths apart.
const char* const noMatch = "Login record: the typed password does not match";

// The size is passed along because a key is raw bytes: a zero byte in it would otherwise end the
// string early.
std::string keyString(const LoginRecordStore::Key& key) {
    return std::string(reinterpret_cast<const char*>(key.data()), key.size());
}

// Same for bytes held as SecretBytes, so the comparisons and hexOf can take either type.
std::string keyString(const SecretBytes& key) { return std::string(key.view()); }

// The tests compare the result with upper-case digits, as the record holds them: the bytes B0 and
// B1 become "B0B1".
std::string hexOf(const std::string& bytes) {
    std::string out;
    DocumentCipher::hexEncode(bytes, out);
    return out;
}

// Every test runs in a fresh working directory with an empty src/Saves, at the test cost.
class LoginRecordStoreTest : public ::testing::Test {
protected:
    // These paths start at the sandbox, while the store names its files relative to the working
    // directory, as its reports show. Both meet only while the sandbox is the working directory.
    fs::path saves() const { return sandbox.path() / "src" / "Saves"; }
    fs::path stageFile() const { return saves() / "saveStage.txt"; }
    fs::path recordFile() const { return saves() / "loginInfo.txt"; }

    // Sorted because a directory is iterated in no fixed order. Names that begin with a dot are
    // listed too, so comparing the whole list also shows a temporary or backup file left behind.
    std::vector<std::string> savesListing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(saves())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // While this lives, records are written and accepted at N=1024. Without it writeRecord uses
    // N=32768 and a record at the test cost is refused, as the last test shows.
    LoginRecordStore::TestCostScope cheap;
    SandboxDirectory sandbox;
    // Shared by the writes of one test. A test that checks the draws has to reset the script, the
    // count and the bounds itself.
    ScriptedRandom random;
    // An old-form record must be made and read with the same bytes here, so legacyRecord and the
    // store's calls are both given this member.
    const unsigned char iv[16] = {};
};

// The first screen from the record and the stage file: the record decides, the stage file only
// decides whether a line on standard error says they disagree.
TEST_F(LoginRecordStoreTest, ReadStageTable) {
    const std::string password = "Sixteen-bytes-ok";
    // What lies at the record's path, each value with its own branch in the switch below.
    // otherCost is a well-formed record with its cost edited; unreadable is an entry that exists
    // but can't be opened.
    enum class Rec { none, current, legacy, legacyWrapped, legacyCut, otherCost, garbage, fifo, folder, unreadable };
    enum class Stg { missing, text, fifo, huge };
    const struct {
        const char* name;
        Rec record;
        Stg stageKind;
        std::string stageText;
        VaultStage expected;
        // Whether readStage must report a disagreement. If so, exactly one line is expected,
        // otherwise no output at all.
        bool line;
    } cases[] = {
        {"locked as written", Rec::current, Stg::text, "Stage: 1\n", VaultStage::locked, false},
        {"an older unlocked stage reads as locked", Rec::current, Stg::text, "Stage: 2\n", VaultStage::locked, false},
        {"no line break", Rec::current, Stg::text, "Stage: 1", VaultStage::locked, false},
        {"Windows line break", Rec::current, Stg::text, "Stage: 2\r\n", VaultStage::locked, false},
        {"old-form record", Rec::legacy, Stg::text, "Stage: 1\n", VaultStage::locked, false},
        {"old-form record wrapped by hand", Rec::legacyWrapped, Stg::text, "Stage: 1\n", VaultStage::locked, false},
        // A present, well-formed record means locked whatever the stage file says.
        {"record without a stage file", Rec::current, Stg::missing, "", VaultStage::locked, true},
        {"old-form record without a stage file", Rec::legacy, Stg::missing, "", VaultStage::locked, true},
        {"stage 7", Rec::current, Stg::text, "Stage: 7\n", VaultStage::locked, true},
        {"stage -1", Rec::current, Stg::text, "Stage: -1\n", VaultStage::locked, true},
        {"stage 0", Rec::current, Stg::text, "Stage: 0\n", VaultStage::locked, true},
        {"garbage", Rec::current, Stg::text, "\x01garbage\xff", VaultStage::locked, true},
        {"empty", Rec::current, Stg::text, "", VaultStage::locked, true},
        {"text around the stage", Rec::current, Stg::text, " Stage: 1 \n", VaultStage::locked, true},
        {"two lines", Rec::current, Stg::text, "Stage: 1\nStage: 1\n", VaultStage::locked, true},
        {"huge stage file", Rec::current, Stg::huge, "", VaultStage::locked, true},
        {"stage file is a FIFO", Rec::current, Stg::fifo, "", VaultStage::locked, true},
        // No record, or none a password could be checked against: set-up, which writes one.
        {"first run", Rec::none, Stg::missing, "", VaultStage::setUp, false},
        {"locked stage without a record", Rec::none, Stg::text, "Stage: 1\n", VaultStage::setUp, true},
        {"older unlocked stage without a record", Rec::none, Stg::text, "Stage: 2\n", VaultStage::setUp, true},
        {"stage 7 without a record", Rec::none, Stg::text, "Stage: 7\n", VaultStage::setUp, true},
        {"garbage without a record", Rec::none, Stg::text, "garbage", VaultStage::setUp, true},
        {"FIFO without a record", Rec::none, Stg::fifo, "", VaultStage::setUp, true},
        {"damaged record", Rec::garbage, Stg::text, "Stage: 1\n", VaultStage::setUp, true},
        {"old-form record cut short", Rec::legacyCut, Stg::text, "Stage: 1\n", VaultStage::setUp, true},
        {"record at a cost this build does not accept", Rec::otherCost, Stg::text, "Stage: 1\n", VaultStage::setUp,
         true},
        {"record is a FIFO", Rec::fifo, Stg::text, "Stage: 1\n", VaultStage::setUp, true},
        {"record is a folder", Rec::folder, Stg::missing, "", VaultStage::setUp, true},
        // One there but unreadable may be the user's only record: set-up would replace it.
        {"record cannot be read", Rec::unreadable, Stg::text, "Stage: 1\n", VaultStage::locked, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may have left a folder, a FIFO or a link here. remove_all takes each of these,
        // doesn't follow the link, and accepts a path that isn't there.
        fs::remove_all(recordFile());
        fs::remove_all(stageFile());
        const std::string legacy = legacyRecord(password, iv);
        switch (c.record) {
            case Rec::none: break;
            case Rec::current: ASSERT_TRUE(LoginRecordStore::writeRecord(password, random)); break;
            case Rec::legacy: writeFile(recordFile(), legacy); break;
            // Splits the digits after the fortieth and adds another line break at the end, as an
            // editor might. The record must still count as well formed.
            case Rec::legacyWrapped: writeFile(recordFile(), legacy.substr(0, 40) + "\r\n" + legacy.substr(40) + "\n"); break;
            // Takes off the closing line break and one digit, which leaves an odd number of digits
            // that can't be whole bytes.
            case Rec::legacyCut: writeFile(recordFile(), legacy.substr(0, legacy.size() - 2)); break;
            case Rec::otherCost: {
                ASSERT_TRUE(LoginRecordStore::writeRecord(password, random));
                std::string text = readFile(recordFile());
                // The trailing space belongs to the match, so exactly the cost field is found. Its
                // seven characters are replaced by seven others; salt and check value stay well
                // formed, and the cost alone makes the record unacceptable.
                const std::size_t at = text.find("N=1024 ");
                ASSERT_NE(at, std::string::npos) << text;
                writeFile(recordFile(), text.replace(at, 7, "N=2048 "));
                break;
            }
            case Rec::garbage: writeFile(recordFile(), "not a record\n"); break;
            case Rec::fifo: ASSERT_EQ(mkfifo(recordFile().c_str(), 0600), 0); break;
            case Rec::folder: fs::create_directory(recordFile()); break;
            // A link to itself: looking it up fails, as an unreadable file's opening does.
            case Rec::unreadable: fs::create_symlink(recordFile().filename(), recordFile()); break;
        }
        // Removed a second time because writeRecord has just written a stage file of its own,
        // which would spoil the cases where it is missing, a FIFO or another text.
        fs::remove_all(stageFile());
        switch (c.stageKind) {
            case Stg::missing: break;
            case Stg::text: writeFile(stageFile(), c.stageText); break;
            // Opening a FIFO for reading would wait for a writer that never comes.
            case Stg::fifo: ASSERT_EQ(mkfifo(stageFile().c_str(), 0600), 0); break;
            // Starts with a valid stage line and goes on for a mebibyte of line breaks. The
            // expected report shows that a good beginning isn't enough.
            case Stg::huge: writeFile(stageFile(), "Stage: 1\n" + std::string(1 << 20, '\n')); break;
        }
        // Set up after the files are in place, so that the text holds what readStage writes and
        // nothing from preparing the case.
        StreamCapture err(std::cerr);
        EXPECT_EQ(LoginRecordStore::readStage(), c.expected);
        if (!c.line) {
            EXPECT_EQ(err.text(), "");
            continue;
        }
        EXPECT_EQ(countOf(err.text(), "\n"), 1u) << err.text();
        // The line must also name the screen that was chosen, so a report that contradicts the
        // returned stage fails here.
        const char* outcome = c.expected == VaultStage::locked ? "starts locked" : "starts at set-up";
        EXPECT_NE(err.text().find(outcome), std::string::npos) << err.text();
    }
}

TEST(LoginRecordKeyTest, RecordKeyIsScryptOverTheWholePassword) {
    // RFC 7914's second scrypt vector, first 32 of its 64 bytes (the later bytes don't feed them).
    const auto vector = LoginRecordStore::deriveRecordKey("password", "NaCl", {1024, 8, 16});
    // 64 digits for the 32 bytes of the key. A published vector ties the derivation to standard
    // scrypt; comparing the function with itself could not show that.
    EXPECT_EQ(hexOf(keyString(vector)), "FDBABE1C9D3472007856E7190D01E9FE7C6AD7CBC8237830E77376634B373162");

    // Held fixed so that the comparisons below change one input at a time, either the password or
    // the salt.
    const std::string salt(LoginRecordStore::saltBytes, 'S');
    const auto cost = LoginRecordStore::testCost;
    const auto key = LoginRecordStore::deriveRecordKey("abcdefgh12345678", salt, cost);
    // Every byte counts, the salt counts, and the stored check value is not the key itself.
    EXPECT_NE(key, LoginRecordStore::deriveRecordKey("abcdefgh12345679", salt, cost));
    // Shares its first eight bytes with the full password. The old form's key can't tell the two
    // apart; this one must.
    EXPECT_NE(key, LoginRecordStore::deriveRecordKey("abcdefgh", salt, cost));
    EXPECT_NE(key, LoginRecordStore::deriveRecordKey("abcdefgh12345678", std::string(16, 'T'), cost));
    EXPECT_EQ(key, LoginRecordStore::deriveRecordKey("abcdefgh12345678", salt, cost));
    // The check value stands in the file, so it must not be the key in plain form.
    EXPECT_NE(keyString(LoginRecordStore::checkValueOf(key)), keyString(key));
}

TEST(LoginRecordKeyTest, LegacyKeyIsFillerThenFirstEightBytesMasked) {
    const std::string alphabet = Settings::recordAlphabet;
    // The loop below reads positions 0, 4, 8 and so on up to 4 * 23 = 92, so the length has to be
    // settled before indexing.
    ASSERT_EQ(alphabet.size(), 128u);
    // Lengths 0, 3, 8 and 11 cover no password, one that needs filling up, one that fits exactly
    // and one whose end is ignored.
    for (const std::string password : {"", "abc", "abcdefgh", "abcdefghXYZ"}) {
        SCOPED_TRACE(password);
        const auto key = LoginRecordStore::deriveLegacyRecordKey(password);
        for (std::size_t i = 0; i < 24; ++i) {
            EXPECT_EQ(key.bytesData()[i], static_cast<unsigned char>(alphabet[4 * i]) ^ Settings::recordMask) << i;
        }
        for (std::size_t i = 0; i < 8; ++i) {
            // Missing bytes count as zero before the mask. For "abc" the key's bytes 24 to 26 are
            // the masked letters and 27 to 31 the bare mask; "abcdefghXYZ" gives the same key as
            // "abcdefgh".
            const unsigned char byte = i < password.size() ? static_cast<unsigned char>(password[i]) : 0;
            EXPECT_EQ(key.bytesData()[24 + i], byte ^ Settings::recordMask) << i;
        }
    }
}

TEST_F(LoginRecordStoreTest, WrittenRecordIsOneLineOfTagCostSaltAndCheckValue) {
    // Matched against the whole file, closing line break included. 32 digits are the 16 salt bytes
    // and 64 digits the 32 bytes of the check value, so text before, between or after the fields
    // fails.
    const std::regex form("LV2 N=1024 r=8 p=1 salt=([0-9A-F]{32}) check=([0-9A-F]{64})\n");
    for (const std::size_t length : {16u, 24u, 32u}) {
        SCOPED_TRACE(length);
        std::string password;
        // Gives a repeatable password of printable characters from '!' to 'z', without spaces: i =
        // 0 gives '!', i = 1 gives '(', and i = 13 wraps round, 91 % 90 = 1, to the double quote.
        for (std::size_t i = 0; i < length; ++i) password.push_back(static_cast<char>('!' + (i * 7) % 90));
        // The salt is sixteen fresh draws below 256 from the secure generator.
        random.script.clear();
        // The length shifts the values, so each round has its own salt: B0 to BF for 16, B8 to C7
        // for 24, C0 to CF for 32. They all stay below 256.
        for (std::uint32_t i = 0; i < 16; ++i) random.script.push_back(0xA0 + i + static_cast<std::uint32_t>(length));
        random.draws = 0;
        // The generator outlives the round. Bounds kept from the length before would make the
        // comparison with sixteen entries fail.
        random.bounds.clear();
        ASSERT_TRUE(LoginRecordStore::writeRecord(password, random));
        // Sixteen requests, each for a value below 256: one draw per salt byte, with nothing else
        // drawn for a record.
        EXPECT_EQ(random.bounds, std::vector<std::uint32_t>(16, 256));

        const std::string record = readFile(recordFile());
        std::smatch fields;
        ASSERT_TRUE(std::regex_match(record, fields, form)) << record;
        std::string salt;
        for (std::uint32_t value : random.script) salt.push_back(static_cast<char>(value));
        EXPECT_EQ(fields[1].str(), hexOf(salt));
        // The expected check value is worked out again from the password and the scripted salt, so
        // this compares the file with the documented steps and not merely with what checkPassword
        // accepts.
        const auto key = LoginRecordStore::deriveRecordKey(password, salt, LoginRecordStore::testCost);
        EXPECT_EQ(fields[2].str(), hexOf(keyString(LoginRecordStore::checkValueOf(key))));
        // Neither the password nor the key is in the file, in any spelling.
        for (const std::string& secret : {password, hexOf(password), hexOf(keyString(key))}) {
            EXPECT_EQ(record.find(secret), std::string::npos);
        }
        EXPECT_EQ(readFile(stageFile()), "Stage: 1\n");

        // A value that isn't the password, so the comparison after the check proves that the
        // argument was really filled in.
        SecretBytes found = "before";
        EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
        EXPECT_EQ(found, password);
        EXPECT_EQ(savesListing(), (std::vector<std::string>{"loginInfo.txt", "saveStage.txt"}));
    }
}

TEST_F(LoginRecordStoreTest, RecordMadeByAnotherScryptAndHmacChecks) {
    // Computed outside this code base, from the file format alone.
    writeFile(recordFile(),
              "LV2 N=1024 r=8 p=1 salt=101112131415161718191A1B1C1D1E1F "
              "check=AABC7703F22429EE791EF37EA40BD47647D0580D221E1B369E5C68913CC52C0E\n");
    // When writer and reader share a mistake, writing and checking a record still agrees. A fixed
    // record shows such a mistake, and also a change of format that would shut out existing files.
    SecretBytes found;
    EXPECT_TRUE(LoginRecordStore::checkPassword("Vector-password-24-bytes", found, iv));
    EXPECT_EQ(found, "Vector-password-24-bytes");
}

TEST_F(LoginRecordStoreTest, EveryRecordGetsAFreshSaltFromTheSystemGenerator) {
    const std::string password = "Same-password-16";
    // The real generator replaces the scripted one here, because freshness is what is being
    // tested.
    const auto system = makeSystemSecureRandom();
    ASSERT_TRUE(LoginRecordStore::writeRecord(password, *system));
    const std::string first = readFile(recordFile());
    ASSERT_TRUE(LoginRecordStore::writeRecord(password, *system));
    const std::string second = readFile(recordFile());
    // Same length and cost, other salt and so another check value.
    EXPECT_EQ(first.size(), second.size());
    // The part before the check value holds tag, cost and salt. Tag and cost are the same in both
    // records, so a difference here comes from the salt.
    EXPECT_NE(first.substr(0, first.find(" check=")), second.substr(0, second.find(" check=")));
    EXPECT_NE(first.substr(first.find(" check=")), second.substr(second.find(" check=")));
    SecretBytes found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
}

// A generator that can't be read: no salt, so no record.
class FailingRandom final : public SecureRandom {
public:
    // Fails by throwing, since no return value could be told from a valid draw. The word
    // "getrandom" in the exception turns up again in the expected report.
    std::uint32_t below(std::uint32_t) override { throw std::system_error(EIO, std::generic_category(), "getrandom"); }
};

TEST_F(LoginRecordStoreTest, NoRecordWithoutASalt) {
    const std::string password = "Fallback-is-none";
    // An earlier record has to be there first; otherwise a failed write that had already removed
    // or emptied the file would go unnoticed.
    ASSERT_TRUE(LoginRecordStore::writeRecord("Earlier-password", random));
    const std::string earlier = readFile(recordFile());
    StreamCapture err(std::cerr);
    FailingRandom failing;
    EXPECT_FALSE(LoginRecordStore::writeRecord(password, failing));
    // The exception must not leave writeRecord: it becomes a false result and a line with the file
    // and the cause.
    EXPECT_NE(err.text().find("Error writing src/Saves/loginInfo.txt: getrandom"), std::string::npos) << err.text();
    EXPECT_EQ(readFile(recordFile()), earlier);
    EXPECT_EQ(savesListing(), (std::vector<std::string>{"loginInfo.txt", "saveStage.txt"}));
}

TEST_F(LoginRecordStoreTest, ARecordAndStageLeftAsideByACutShortReplacementAreReadBack) {
    const std::string stored = "abcdefgh12345678";
    ASSERT_TRUE(LoginRecordStore::writeRecord(stored, random));
    // What a replacement cut between its two renames leaves: the files under backup names only.
    for (const fs::path& file : {recordFile(), stageFile()}) {
        // Gives ".loginInfo.txt.~Ab12Cd" for the record. The assertion after it makes sure that
        // DurableFile takes this for one of its own backup names, so the test fails clearly if the
        // naming scheme changes.
        const std::string backup = "." + file.filename().string() + ".~Ab12Cd";
        ASSERT_TRUE(DurableFile::isBackupNameOf(backup, file.string()));
        fs::rename(file, saves() / backup);
    }
    StreamCapture err(std::cerr);
    // With both files present under backup names only, an answer of set-up here would invite the
    // user to write a new record over a vault that still has one.
    EXPECT_EQ(LoginRecordStore::readStage(), VaultStage::locked);
    SecretBytes found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(stored, found, iv));
    EXPECT_EQ(found, stored);
    EXPECT_EQ(savesListing(), (std::vector<std::string>{"loginInfo.txt", "saveStage.txt"}));
    // One report per file, although the record is looked at twice, by readStage and by
    // checkPassword: once restored, it is an ordinary file again.
    EXPECT_EQ(countOf(err.text(), "Restored loginInfo.txt from the copy an interrupted save left\n"), 1u) << err.text();
    EXPECT_EQ(countOf(err.text(), "Restored saveStage.txt from the copy an interrupted save left\n"), 1u) << err.text();
}

TEST_F(LoginRecordStoreTest, OnlyTheWholePasswordChecks) {
    const std::string stored = "abcdefgh12345678";
    ASSERT_TRUE(LoginRecordStore::writeRecord(stored, random));
    const struct {
        const char* name;
        std::string typed;
        bool found;
    } cases[] = {
        {"the password", stored, true},
        {"same first eight bytes, other rest", "abcdefgh12345679", false},
        {"same first eight bytes, longer", "abcdefghZZZZZZZZZZZZZZZZ", false},
        {"only the first eight bytes", "abcdefgh", false},
        {"one byte short", stored.substr(0, 15), false},
        {"one byte more", stored + "9", false},
        {"empty", "", false},
        {"other first byte", "Abcdefgh12345678", false},
    };
    StreamCapture err(std::cerr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count of report lines would add up over the rows, and the second failed
        // attempt would already show two.
        err.clear();
        SecretBytes found = "untouched";
        EXPECT_EQ(LoginRecordStore::checkPassword(c.typed, found, iv), c.found);
        // The output argument changes only on a match. A caller that passes in a value keeps it
        // after a failed attempt.
        EXPECT_EQ(found, c.found ? stored : "untouched");
        // One line per failed attempt, none for a match.
        EXPECT_EQ(countOf(err.text(), noMatch), c.found ? 0u : 1u) << err.text();
    }
}

TEST_F(LoginRecordStoreTest, HostileOrDamagedNewFormRecordsFindNothing) {
    const std::string password = "Sixteen-bytes-ok";
    ASSERT_TRUE(LoginRecordStore::writeRecord(password, random));
    const std::string good = readFile(recordFile());
    // The record without its closing line break, for the cases that put something between the last
    // digit and the end of the line.
    const std::string line = good.substr(0, good.size() - 1);
    // The index of the first salt digit: "salt=" has five characters. The check value is found the
    // same way, past the six of "check=".
    const std::size_t saltAt = line.find("salt=") + 5;
    const std::size_t checkAt = line.find("check=") + 6;
    // Changes the first place where the text occurs, on a copy of the good record. The text must
    // occur in it, because replace throws when given npos.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    // The character is taken as unsigned because tolower is undefined for negative values other
    // than EOF.
    const auto lowered = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    std::string flippedCheck = good;
    // Changes the digit whatever it was and keeps it hexadecimal. The record therefore still
    // parses and fails at the comparison, with the mismatch report and not the one for damage.
    flippedCheck[checkAt] = flippedCheck[checkAt] == 'F' ? '0' : 'F';
    std::string nulInCheck = good;
    // The length stays right, so a reader that treats the text as a C string would stop at the
    // fourth digit; the record must count as damaged.
    nulInCheck[checkAt + 3] = '\0';

    const struct {
        const char* name;
        std::string content;
        bool found;
        const char* report;
    } cases[] = {
        {"as written", good, true, ""},
        {"without the line break", line, true, ""},
        {"with a carriage return", line + "\r\n", true, ""},
        {"lower-case digits", line.substr(0, saltAt) + lowered(line.substr(saltAt)) + "\n", true, ""},
        {"check value damaged", flippedCheck, false, noMatch},
        {"tag only", "LV2\n", false, "is damaged"},
        {"unknown version", replaced("LV2", "LV3"), false, "is damaged"},
        {"the program's cost outside it", replaced("N=1024", "N=32768"), false, "is damaged"},
        {"a cost no build writes", replaced("N=1024", "N=1099511627776"), false, "is damaged"},
        {"r of zero", replaced("r=8", "r=0"), false, "is damaged"},
        {"p raised", replaced("p=1", "p=4294967295"), false, "is damaged"},
        {"salt one digit short", replaced("salt=" + line.substr(saltAt, 2), "salt=" + line.substr(saltAt, 1)), false,
         "is damaged"},
        {"salt one digit long", replaced("salt=", "salt=0"), false, "is damaged"},
        {"salt not hexadecimal", replaced("salt=" + line.substr(saltAt, 1), "salt=G"), false, "is damaged"},
        {"check one digit short", line.substr(0, line.size() - 1) + "\n", false, "is damaged"},
        {"check one digit long", line + "0\n", false, "is damaged"},
        {"zero byte in the check", nulInCheck, false, "is damaged"},
        {"field after the check", line + " more\n", false, "is damaged"},
        {"second line", good + good, false, "is damaged"},
        {"two spaces", replaced(" r=", "  r="), false, "is damaged"},
        // Not the new form's tag: read as an old-form record, which doesn't decrypt.
        {"leading space", " " + good, false, "StreamTransformationFilter"},
        {"lower-case tag", replaced("LV2", "lv2"), false, "StreamTransformationFilter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from the good record, not from the row before, so one change is tested
        // at a time.
        writeFile(recordFile(), c.content);
        StreamCapture err(std::cerr);
        SecretBytes found = "untouched";
        EXPECT_EQ(LoginRecordStore::checkPassword(password, found, iv), c.found);
        EXPECT_EQ(found, c.found ? password : "untouched");
        EXPECT_NE(err.text().find(c.report), std::string::npos) << err.text();
        // Holds for rows that match as well: the report may describe the record but must not
        // repeat what was typed.
        EXPECT_EQ(err.text().find(password), std::string::npos);
    }
}

TEST_F(LoginRecordStoreTest, RecordThatIsNoPlainFileOrTooLargeIsNotRead) {
    const std::string password = "Sixteen-bytes-ok";
    const struct {
        const char* name;
        // Puts the unsuitable thing at the record's path. The path is cleared before each call,
        // because creating a folder or a FIFO needs a free name.
        std::function<void()> place;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(recordFile()); }},
        // Opening a FIFO for reading would wait for a writer that never comes.
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(recordFile().c_str(), 0600), 0); }},
        {"past the size limit", [&] { writeFile(recordFile(), std::string(64 * 1024 + 1, 'A')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(recordFile());
        c.place();
        StreamCapture err(std::cerr);
        SecretBytes found = "untouched";
        // The call has to return at all for this to pass: a FIFO opened for reading in the
        // ordinary way would hang the test.
        EXPECT_FALSE(LoginRecordStore::checkPassword(password, found, iv));
        EXPECT_EQ(found, "untouched");
        EXPECT_NE(err.text().find("Login record not read: src/Saves/loginInfo.txt"), std::string::npos) << err.text();
    }
}

TEST_F(LoginRecordStoreTest, OldFormRecordChecksUnderItsFirstEightBytes) {
    const std::string stored = "abcdefgh12345678";
    // Only the record is written, without a stage file: checking a password doesn't depend on the
    // stage.
    writeFile(recordFile(), legacyRecord(stored, iv));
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
        {"other eighth byte", "abcdefgH12345678", false},
    };
    StreamCapture err(std::cerr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecretBytes found = "untouched";
        // The old key is made from the first eight bytes, so "abcdefgh" followed by sixteen
        // letters Z opens the record as well. True here means that the record was decrypted, not
        // that the typed password was right.
        EXPECT_EQ(LoginRecordStore::checkPassword(c.typed, found, iv), c.found);
        // A key that decrypts returns the stored password, which the caller then compares.
        EXPECT_EQ(found, c.found ? stored : "untouched");
    }

    // Wrapped over several lines, it still checks.
    const std::string line = legacyRecord(stored, iv);
    std::string wrapped;
    // Stops before the closing line break, which is added again after the loop, so wrapped holds
    // digits and inserted breaks.
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        wrapped.push_back(line[i]);
        // Breaks after the tenth, twentieth and following digits, where i is 9, 19 and so on. The
        // reader has to skip the breaks between digits as well as one at the end.
        if (i % 10 == 9) wrapped += "\r\n";
    }
    writeFile(recordFile(), wrapped + "\n");
    SecretBytes found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(stored, found, iv));
    EXPECT_EQ(found, stored);
}

TEST_F(LoginRecordStoreTest, DamagedOrMissingOldFormRecordFindsNothing) {
    const std::string password = "Sixteen-bytes-ok";
    const std::string good = legacyRecord(password, iv);
    std::string flippedFirstBlock = good;
    flippedFirstBlock[0] = flippedFirstBlock[0] == 'F' ? '0' : 'F';
    std::string flippedLastBlock = good;
    // The line ends in a line break, with the last byte's two digits before it, so size - 3 is the
    // first of those digits. The change keeps the text valid hexadecimal and damages the encrypted
    // data only.
    flippedLastBlock[good.size() - 3] = flippedLastBlock[good.size() - 3] == 'F' ? '0' : 'F';

    const struct {
        const char* name;
        // No value means that no file is written, which is a different case from an empty file.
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
        // Removed in each round, so that "missing" stays missing wherever it stands in the table.
        fs::remove(recordFile());
        if (c.content) writeFile(recordFile(), *c.content);
        SecretBytes found = "untouched";
        EXPECT_FALSE(LoginRecordStore::checkPassword(password, found, iv));
        EXPECT_EQ(found, "untouched");
        // Migration has to refuse what the check refuses; replacing a record it couldn't open
        // would destroy what may still be recoverable.
        EXPECT_FALSE(LoginRecordStore::migrateLegacyRecord(password, iv, random));
    }
}

TEST_F(LoginRecordStoreTest, OldFormRecordIsReplacedOnlyForItsOwnPassword) {
    const std::string password = "Old-form-pass-16";
    const std::string old = legacyRecord(password, iv);
    writeFile(recordFile(), old);
    writeFile(stageFile(), "Stage: 1\n");
    // The stage text would look the same after being rewritten, so the time of the last write is
    // kept to show whether the file was touched.
    const auto stageWritten = fs::last_write_time(stageFile());

    {
        StreamCapture err(std::cerr);
        // Right first eight bytes, wrong rest: the record opens but must stay.
        EXPECT_FALSE(LoginRecordStore::migrateLegacyRecord("Old-form-XXXXXXX", iv, random));
        // Differs within the first eight bytes, so the record doesn't even decrypt. The call above
        // covers the other refusal, where it decrypts but the stored password is another.
        EXPECT_FALSE(LoginRecordStore::migrateLegacyRecord("Another-pass-160", iv, random));
    }
    // Compared byte for byte: neither refused attempt may have rewritten the record, not even with
    // equal meaning.
    EXPECT_EQ(readFile(recordFile()), old);

    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    EXPECT_TRUE(LoginRecordStore::migrateLegacyRecord(password, iv, random));
    const std::string migrated = readFile(recordFile());
    // rfind with position 0 looks at the beginning only, so this asks whether the file starts with
    // the new tag and the test cost.
    EXPECT_EQ(migrated.rfind("LV2 N=1024 r=8 p=1 salt=", 0), 0u) << migrated;
    SecretBytes found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
    EXPECT_EQ(found, password);
    // Under the new form the old weakness is gone.
    found = "untouched";
    // The same typed password that shared eight bytes with the stored one opened the old record;
    // the new check value covers the whole password.
    EXPECT_FALSE(LoginRecordStore::checkPassword("Old-form-XXXXXXX", found, iv));
    EXPECT_EQ(found, "untouched");

    // Once is enough; the stage file is not touched.
    EXPECT_FALSE(LoginRecordStore::migrateLegacyRecord(password, iv, random));
    EXPECT_EQ(readFile(recordFile()), migrated);
    EXPECT_EQ(readFile(stageFile()), "Stage: 1\n");
    EXPECT_EQ(fs::last_write_time(stageFile()), stageWritten);
    EXPECT_EQ(savesListing(), (std::vector<std::string>{"loginInfo.txt", "saveStage.txt"}));
    EXPECT_EQ(out.text().find(password), std::string::npos);
    EXPECT_EQ(err.text().find(password), std::string::npos);
}

TEST_F(LoginRecordStoreTest, WriteCreatesTheSavesFolderWhenMissing) {
    // The sandbox comes with the folder, so it has to go first. Both the record and the stage file
    // must then appear from the one call.
    fs::remove_all(saves());
    const std::string password = "NoFolderYet-1234";
    EXPECT_TRUE(LoginRecordStore::writeRecord(password, random));
    EXPECT_EQ(readFile(stageFile()), "Stage: 1\n");
    SecretBytes found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
    EXPECT_EQ(found, password);
}

TEST_F(LoginRecordStoreTest, WriteIntoAnUnusablePlaceFailsAndReports) {
    // A regular file where the folder should be: nothing can be created under it.
    fs::remove_all(saves());
    // A file in the folder's place fails for every user, whereas a folder without write permission
    // would not stop a test run as root.
    writeFile(saves(), "in the way");
    const std::string password = "Unwritable-Place";
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    EXPECT_FALSE(LoginRecordStore::writeRecord(password, random));

    EXPECT_NE(err.text().find("Error writing src/Saves/loginInfo.txt"), std::string::npos) << err.text();
    EXPECT_EQ(err.text().find(password), std::string::npos);
    EXPECT_EQ(out.text().find(password), std::string::npos);
    ASSERT_TRUE(fs::is_regular_file(saves()));
    EXPECT_EQ(readFile(saves()), "in the way");
    // Looks one level up as well: a temporary file made beside Saves would appear in this list.
    // The other two names belong to the sandbox.
    std::vector<std::string> srcEntries;
    for (const auto& entry : fs::directory_iterator(sandbox.path() / "src"))
        srcEntries.push_back(entry.path().filename().string());
    std::sort(srcEntries.begin(), srcEntries.end());
    EXPECT_EQ(srcEntries, (std::vector<std::string>{"Fonts", "Saves", "Textures"}));
}

TEST_F(LoginRecordStoreTest, FailedWriteLeavesTheExistingRecordIntact) {
    const std::string first = "First-password-1";
    ASSERT_TRUE(LoginRecordStore::writeRecord(first, random));
    const std::string record = readFile(recordFile());
    const std::string stage = readFile(stageFile());

    const std::string second = "Second-password-2-longer-24";
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    // Starts as true, so that the expectation below can pass only through the value writeRecord
    // returns.
    bool written = true;
    {
        // A record at the test cost is 128 bytes long and doesn't fit, so writing breaks off part
        // way. The block ends the limit before the test goes on to read and compare.
        FileSizeLimit limit(16);
        written = LoginRecordStore::writeRecord(second, random);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(err.text().find("Error writing src/Saves/loginInfo.txt"), std::string::npos) << err.text();
    EXPECT_EQ(readFile(recordFile()), record);
    // The stage text is short enough to fit the limit, so an unchanged stage alone would prove
    // little; together with the listing it shows that the failed record left nothing half done.
    EXPECT_EQ(readFile(stageFile()), stage);
    EXPECT_EQ(savesListing(), (std::vector<std::string>{"loginInfo.txt", "saveStage.txt"}));

    SecretBytes found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(first, found, iv));
    EXPECT_EQ(found, first);
    // Both passwords are looked for in both streams, since a failed write could reveal the new one
    // or the one already stored.
    for (const std::string& text : {out.text(), err.text()}) {
        EXPECT_EQ(text.find(first), std::string::npos);
        EXPECT_EQ(text.find(second), std::string::npos);
    }
}

TEST_F(LoginRecordStoreTest, FailedMigrationKeepsTheOldRecordWorking) {
    const std::string password = "Old-form-pass-16";
    const std::string old = legacyRecord(password, iv);
    writeFile(recordFile(), old);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    bool migrated = true;
    {
        // The old record opens before the limit matters, so the failure falls on the replacement:
        // the moment when the only copy of the password could be lost.
        FileSizeLimit limit(16);
        migrated = LoginRecordStore::migrateLegacyRecord(password, iv, random);
    }
    EXPECT_FALSE(migrated);
    EXPECT_NE(err.text().find("Error writing src/Saves/loginInfo.txt"), std::string::npos) << err.text();
    EXPECT_EQ(readFile(recordFile()), old);
    // No stage file was written in this test, so the record must stand alone. A second name would
    // be the remains of the broken write.
    EXPECT_EQ(savesListing(), (std::vector<std::string>{"loginInfo.txt"}));
    SecretBytes found;
    // The old form has to stay usable after the failure, so that the user can still log in and a
    // later migration can succeed.
    EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
    EXPECT_EQ(found, password);
    EXPECT_EQ(out.text().find(password), std::string::npos);
    EXPECT_EQ(err.text().find(password), std::string::npos);
}

TEST_F(LoginRecordStoreTest, PasswordsNeverReachTheStandardStreams) {
    const std::string password = "Secret-Never-Out";
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    // Old form first: checked, missed, migrated; then the new form.
    writeFile(recordFile(), legacyRecord(password, iv));
    SecretBytes found;
    EXPECT_FALSE(LoginRecordStore::checkPassword("Wrong-Secret-Not", found, iv));
    // Shares "Secret-N", the first eight bytes, so it opens the old record although the rest is
    // wrong. After the migration the same text must fail.
    EXPECT_TRUE(LoginRecordStore::checkPassword("Secret-NXXXXXXXXXXXXXXX", found, iv));
    EXPECT_TRUE(LoginRecordStore::migrateLegacyRecord(password, iv, random));
    EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
    EXPECT_FALSE(LoginRecordStore::checkPassword("Wrong-Secret-Not", found, iv));
    EXPECT_FALSE(LoginRecordStore::checkPassword("Secret-NXXXXXXXXXXXXXXX", found, iv));
    ASSERT_TRUE(LoginRecordStore::writeRecord(password, random));
    // The wrong guesses did reach both checks, which reported them.
    EXPECT_NE(err.text().find("StreamTransformationFilter"), std::string::npos) << err.text();
    // The two wrong guesses made after the migration. The wrong guess before it went through the
    // old form and reported a cipher error instead.
    EXPECT_EQ(countOf(err.text(), noMatch), 2u) << err.text();
    for (const std::string& text : {out.text(), err.text()}) {
        // "Secret" occurs in the password and in both guesses, so this finds even a part of them,
        // which a search for the whole password would miss.
        EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
        EXPECT_EQ(text.find("Wrong"), std::string::npos) << text;
    }
}

// The one place the program's own cost runs: what it writes, it reads; a record at the tests'
// cost is refused outside the test hook, so no file can make the program use it.
TEST(LoginRecordProgramCostTest, ProgramCostRecordChecksAndTestCostRecordIsRefused) {
    // No TestCostScope beside it, unlike in the fixture: the first write and check run at the
    // program's cost.
    SandboxDirectory sandbox;
    const unsigned char iv[16] = {};
    const std::string password = "Program-cost-pw1";
    const auto system = makeSystemSecureRandom();
    ASSERT_TRUE(LoginRecordStore::writeRecord(password, *system));
    // A relative path works because the sandbox is the working directory; it is the same path that
    // the store uses in its reports.
    const std::string record = readFile("src/Saves/loginInfo.txt");
    EXPECT_EQ(record.rfind("LV2 N=32768 r=8 p=1 salt=", 0), 0u) << record;
    SecretBytes found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(password, found, iv));
    EXPECT_EQ(found, password);

    {
        // Lives for this one write. The check after the block runs at the program's cost again and
        // meets a record with N=1024.
        LoginRecordStore::TestCostScope cheap;
        ASSERT_TRUE(LoginRecordStore::writeRecord(password, *system));
    }
    StreamCapture err(std::cerr);
    found = "untouched";
    // The password is right and the record intact, so the refusal can come from the cost alone.
    // Accepting a cheap cost from the file would let whoever can write the file choose how
    // expensive guessing is.
    EXPECT_FALSE(LoginRecordStore::checkPassword(password, found, iv));
    EXPECT_EQ(found, "untouched");
    EXPECT_NE(err.text().find("is damaged or was written at another cost"), std::string::npos) << err.text();
}

}  // namespace
