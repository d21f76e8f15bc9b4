#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/DurableFile.h"
#include "platform/FileIdentity.h"
#include "platform/win32/TextWin32.h"

namespace {

std::wstring wide(const std::string& path) {
    std::wstring out;
    EXPECT_TRUE(Win32Text::toWide(path, out));
    return out;
}

TEST(FileIdentityWin32Test, AFileKeepsItsIdentityUntilAnotherTakesItsName) {
    wchar_t base[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
    const std::string folder = Win32Text::toUtf8(std::wstring(base)) + "lv-identity-" +
                               std::to_string(::GetCurrentProcessId()) + " \xC3\xA9";
    ASSERT_TRUE(::CreateDirectoryW(wide(folder).c_str(), nullptr));
    const std::string path = folder + "\\a.txt";
    const std::string moved = folder + "\\moved.txt";

    FileIdentity first, later;
    std::string error;
    EXPECT_EQ(identifyFile(path, first, error), IdentityResult::missing);
    EXPECT_EQ(identifyFile(folder + "\\nowhere\\a.txt", first, error), IdentityResult::missing);
    ASSERT_TRUE(DurableFile::write(path, "one", error)) << error;
    ASSERT_EQ(identifyFile(path, first, error), IdentityResult::found) << error;
    EXPECT_TRUE(first.file != 0 || first.volume != 0) << "the system said nothing of the file";
    ASSERT_EQ(identifyFile(path, later, error), IdentityResult::found) << error;
    EXPECT_EQ(later, first);

    ASSERT_TRUE(::MoveFileW(wide(path).c_str(), wide(moved).c_str()));
    ASSERT_EQ(identifyFile(moved, later, error), IdentityResult::found) << error;
    EXPECT_EQ(later, first) << "a renamed file is the same file";
    ASSERT_TRUE(DurableFile::write(path, "two", error)) << error;
    ASSERT_EQ(identifyFile(path, later, error), IdentityResult::found) << error;
    EXPECT_NE(later, first) << "a new file under the old name is another";

    ::DeleteFileW(wide(path).c_str());
    ::DeleteFileW(wide(moved).c_str());
    ::RemoveDirectoryW(wide(folder).c_str());
}

}  // namespace
