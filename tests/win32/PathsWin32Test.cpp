/*
 * Checks the path helpers and the UTF-8 to UTF-16 conversions on strings alone, so none of the
 * paths has to exist. The joining test runs its table both with the folder as given and with it
 * passed through asFolder first. The conversion test goes there and back, then checks fixed bytes
 * and malformed input.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Paths.h"
#include "platform/win32/TextWin32.h"

namespace {

TEST(PathsWin32Test, FoldersJoinWithOneBackslash) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    } const cases[] = {
        {"C:\\", "notes.txt", "C:\\notes.txt"},
        {"C:\\Notes", "plan.txt", "C:\\Notes\\plan.txt"},
        {"C:\\Notes\\", "plan.txt", "C:\\Notes\\plan.txt"},
        {"C:/Notes/", "plan.txt", "C:/Notes/plan.txt"},
        {"", "plan.txt", "plan.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paths::join(c.folder, c.name), c.joined) << c.folder;
        // asFolder turns "C:\Notes" into "C:\Notes\", and join must then add no second backslash.
        // The empty folder must stay empty, or "plan.txt" would become "\plan.txt", a file at the
        // root of the drive.
        EXPECT_EQ(Paths::join(Paths::asFolder(c.folder), c.name), c.joined) << c.folder;
    }
    EXPECT_EQ(Paths::asFolder("C:\\Notes"), "C:\\Notes\\");
    EXPECT_EQ(Paths::asFolder("Z:\\"), "Z:\\");
}

TEST(PathsWin32Test, FileNameFollowsEitherSeparatorOrADrive) {
    EXPECT_EQ(Paths::fileName("C:\\Notes\\plan.txt"), "plan.txt");
    EXPECT_EQ(Paths::fileName("C:/Notes/plan.txt"), "plan.txt");
    // No separator here: the colon alone ends the drive part.
    EXPECT_EQ(Paths::fileName("C:plan.txt"), "plan.txt");
    EXPECT_EQ(Paths::fileName("C:\\"), "");
    EXPECT_EQ(Paths::fileName("plan.txt"), "plan.txt");
}

TEST(PathsWin32Test, TextFilesGetCrLfOnce) {
    EXPECT_EQ(Paths::asTextFile("Stage: 1\n"), "Stage: 1\r\n");
    EXPECT_EQ(Paths::asTextFile("a\nb\n\n"), "a\r\nb\r\n\r\n");
    // A break that already has its \r must not become \r\r\n.
    EXPECT_EQ(Paths::asTextFile("from windows\r\nstays\r\n"), "from windows\r\nstays\r\n");
    EXPECT_EQ(Paths::asTextFile("no break"), "no break");
    EXPECT_EQ(Paths::asTextFile("\n"), "\r\n");
}

TEST(PathsWin32Test, EveryWindowsNameSurvivesTheTripThroughUtf8) {
    // Windows doesn't check that file names are valid UTF-16, so half a surrogate pair can occur
    // in one. A conversion that put U+FFFD in its place would name another file.
    const std::wstring names[] = {
        L"plain.txt", L"na\u00efve \u00fc.txt", L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac",
        L"emoji \U0001F600.txt",
        std::wstring(L"lone ") + static_cast<wchar_t>(0xD800) + L" high",
        std::wstring(L"lone ") + static_cast<wchar_t>(0xDC00) + L" low",
    };
    for (const std::wstring& name : names) {
        std::wstring back;
        ASSERT_TRUE(Win32Text::toWide(Win32Text::toUtf8(name), back));
        EXPECT_EQ(back, name);
    }
    // The round trip would pass with any reversible encoding; this ties the bytes to UTF-8.
    EXPECT_EQ(Win32Text::toUtf8(std::wstring(L"\u00e9")), "\xC3\xA9");
    std::wstring out;
    // Not UTF-8: a stray continuation byte, an overlong slash, a truncated sequence, beyond U+10FFFF.
    for (const char* bad : {"\x80", "\xC0\xAF", "\xE2\x82", "\xF4\x90\x80\x80"}) EXPECT_FALSE(Win32Text::toWide(bad, out));
}

}  // namespace
