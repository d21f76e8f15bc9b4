#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/win32/KeyboardLayoutWin32.h"

namespace {

std::unique_ptr<KeyboardLayout> layoutAnswering(const wchar_t* name, bool succeeds = true) {
    return makeKeyboardLayoutFrom([=](wchar_t (&out)[9]) {
        std::wcsncpy(out, name, 8);
        out[8] = L'\0';
        return succeeds;
    });
}

TEST(KeyboardLayoutWin32Test, NamesBecomeTheIdentifiersTheTableCompares) {
    struct Case {
        const wchar_t* name;
        const char* identifier;
    } const cases[] = {
        {L"00000409", "00000409"},
        {L"0000040c", "0000040C"},  // lower-case digits would miss the table's "0000040C"
        {L"00000C0A", "00000C0A"},
        {L"00020409", "00020409"},  // a variant layout has its own identifier
        {L"0000041F", "0000041F"},
        {L"0409", "0409"},          // not eight digits: handed on unchanged, identifies nothing
        {L"kbdus", "kbdus"},
        {L"0000040G", "0000040G"},
    };
    for (const Case& c : cases) {
        std::string identifier;
        ASSERT_TRUE(layoutAnswering(c.name)->query(identifier));
        EXPECT_EQ(identifier, c.identifier);
    }
}

TEST(KeyboardLayoutWin32Test, AFailedOrEmptyAnswerIsAFailedQuery) {
    std::string identifier = "unchanged";
    EXPECT_FALSE(layoutAnswering(L"00000409", false)->query(identifier));
    EXPECT_FALSE(layoutAnswering(L"")->query(identifier));
    EXPECT_EQ(identifier, "unchanged");
}

// Wine answers from its locale (LANG, LC_ALL), not from the X keyboard map; the harness runs this
// test under several locales and says what to expect in LARKVANE_EXPECTED_LAYOUT.
TEST(KeyboardLayoutWin32Test, SystemAnswerIsTheActiveLayoutsIdentifier) {
    std::string identifier;
    ASSERT_TRUE(makeSystemKeyboardLayout()->query(identifier));
    ASSERT_EQ(identifier.size(), 8u);
    EXPECT_EQ(identifier.find_first_not_of("0123456789ABCDEF"), std::string::npos) << identifier;
    // The language half of the identifier is the active layout's language.
    const unsigned language = LOWORD(reinterpret_cast<UINT_PTR>(::GetKeyboardLayout(0)));
    EXPECT_EQ(std::strtoul(identifier.substr(4).c_str(), nullptr, 16), language) << identifier;
    if (const char* expected = std::getenv("LARKVANE_EXPECTED_LAYOUT")) {
        EXPECT_EQ(identifier, expected);
    }
}

}  // namespace
