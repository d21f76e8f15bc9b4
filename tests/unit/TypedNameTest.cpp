#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/TypedText.h"
#include "documents/FileNameCheck.h"
#include "platform/Paths.h"

namespace {

using Rules = Paths::NameRules;

// Starts from an empty string and appends one code point at a time. What appendTyped returns is
// dropped, because a refused character shows in the text: x, 0xD800, 0x110000, y leaves "xy".
std::string typed(const std::u32string& codePoints) {
    std::string text;
    for (const char32_t c : codePoints) static_cast<void>(appendTyped(text, static_cast<std::uint32_t>(c)));
    return text;
}

// What typing keeps of each character, and whether each system can hold a file of that name.
TEST(TypedName, TypedCharactersAreKeptAsUtf8AndCheckedAgainstEachSystemsNames) {
    struct Row {
        const char* name;
        // One element holds one code point, even an invalid one. Surrogates and values beyond
        // U+10FFFF can't be written as escapes in a literal, so that row lists them as numbers.
        std::u32string typedCodePoints;
        std::string kept;
        // True means the name is accepted under those rules.
        bool posix, windows;
    };
    // On Windows the part before the first dot decides, without its trailing spaces and in either
    // case: "aux .tar.gz" counts as AUX, while "CONSOLE" only begins like a device.
    const Row rows[] = {
        {"ASCII", U"plan 2", "plan 2", true, true},
        {"Latin letter", U"caf\u00E9", "caf\xC3\xA9", true, true},
        {"CJK", U"\u6F22\u5B57", "\xE6\xBC\xA2\xE5\xAD\x97", true, true},
        {"emoji, beyond U+FFFF", U"\U0001F600", "\xF0\x9F\x98\x80", true, true},
        {"U+0100, whose low byte is a control byte", U"\u0100", "\xC4\x80", true, true},
        {"control characters are not taken", U"a\tb\r\x1B\x7F\u0085\u009Fc", "abc", true, true},
        {"surrogates and beyond U+10FFFF are not taken", std::u32string{U'x', 0xD800, 0x110000, U'y'}, "xy", true,
         true},
        {"slash", U"a/b", "a/b", false, false},
        {"dot", U".", ".", false, false},
        {"dot dot", U"..", "..", false, false},
        {"three dots", U"...", "...", true, false},
        {"leading dot", U".hidden", ".hidden", true, true},
        {"backslash climbing out", U"..\\x", "..\\x", true, false},
        {"alternate data stream", U"a:b", "a:b", true, false},
        {"star", U"a*b", "a*b", true, false},
        {"question mark", U"a?b", "a?b", true, false},
        {"double quote", U"a\"b", "a\"b", true, false},
        {"less than", U"a<b", "a<b", true, false},
        {"greater than", U"a>b", "a>b", true, false},
        {"bar", U"a|b", "a|b", true, false},
        {"trailing dot", U"name.", "name.", true, false},
        {"trailing space", U"name ", "name ", true, false},
        {"device name with an ending", U"nul.txt", "nul.txt", true, false},
        {"device name in lower case", U"con", "con", true, false},
        {"device name before spaces and an ending", U"aux .tar.gz", "aux .tar.gz", true, false},
        {"device name inside a longer one", U"CONSOLE", "CONSOLE", true, true},
        {"COM0 is no device", U"COM0", "COM0", true, true},
        {"LPT10 is no device", U"LPT10", "LPT10", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The text that typing really produced goes on to the name check, not the expected one.
        const std::string kept = typed(row.typedCodePoints);
        EXPECT_EQ(kept, row.kept);
        // An empty reason stands for acceptance; the second call puts the unexpected reason into
        // the failure message.
        EXPECT_EQ(fileNameProblem(kept, Rules::posix).empty(), row.posix) << fileNameProblem(kept, Rules::posix);
        EXPECT_EQ(fileNameProblem(kept, Rules::windows).empty(), row.windows) << fileNameProblem(kept, Rules::windows);
    }
}

TEST(TypedName, EveryReservedDeviceNameIsRefusedOnWindowsOnly) {
    std::vector<std::string> devices = {"CON", "PRN", "AUX", "NUL"};
    // Digits start at 1, as COM0 and LPT0 are not in the list. Four plain names and nine of each
    // port make 22 devices, each tried in three forms.
    for (char digit = '1'; digit <= '9'; ++digit) {
        devices.push_back(std::string("COM") + digit);
        devices.push_back(std::string("LPT") + digit);
    }
    for (const std::string& device : devices) {
        for (const std::string& name : {device, device + ".txt", device + ".a.b"}) {
            SCOPED_TRACE(name);
            // The message quotes the full name with its ending, such as "CON.txt", not just the
            // device.
            EXPECT_EQ(fileNameProblem(name, Rules::windows), "\"" + name + "\" is a device name");
            EXPECT_EQ(fileNameProblem(name, Rules::posix), "");
        }
    }
}

// Compares the exact wording, so a changed message in fileNameProblem has to be changed here too.
TEST(TypedName, ReasonsNameWhatIsWrong) {
    const struct {
        std::string name;
        Rules rules;
        std::string reason;
    } rows[] = {
        {"", Rules::posix, "a file needs a name"},
        {"a/b", Rules::posix, "a file name can't contain \"/\""},
        {std::string("a\0b", 3), Rules::posix, "a file name can't contain a zero character"},
        {"..", Rules::posix, "\"..\" names a folder, not a file"},
        {"a\x01", Rules::windows, "a file name can't contain control characters"},
        {"a:b", Rules::windows, "a file name can't contain \":\""},
        {"x.", Rules::windows, "a file name can't end in a dot or a space"},
    };
    for (const auto& row : rows) EXPECT_EQ(fileNameProblem(row.name, row.rules), row.reason) << row.reason;
}

// The system's own rules are the ones its build names.
TEST(TypedName, TheSystemsRulesAreItsOwn) {
    // The separator that join puts in tells which system the build is for, without asking
    // nameRules itself.
    const bool windowsPaths = Paths::join("a", "b") == "a\\b";
    EXPECT_EQ(Paths::nameRules(), windowsPaths ? Rules::windows : Rules::posix);
}

// A complete sequence at the end goes in one step, anything else byte by byte: E6 announces three
// bytes, so after E6 BC only BC is removed.
TEST(TypedName, BackspaceTakesAWholeCharacter) {
    const struct {
        const char* name;
        std::string before, after;
    } rows[] = {
        {"empty stays empty", "", ""},
        {"ASCII", "ab", "a"},
        {"two bytes", "caf\xC3\xA9", "caf"},
        {"three bytes", "a\xE6\xBC\xA2", "a"},
        {"four bytes", "a\xF0\x9F\x98\x80", "a"},
        {"a stray byte from disk goes alone", "ab\x80", "ab"},
        {"a Latin-1 byte from disk goes alone", "caf\xE9", "caf"},
        {"a cut sequence goes a byte at a time", "a\xE6\xBC", "a\xE6"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // eraseLastCharacter edits its argument in place, so it gets a copy of the constant row.
        std::string text = row.before;
        eraseLastCharacter(text);
        EXPECT_EQ(text, row.after);
    }
}

}  // namespace
