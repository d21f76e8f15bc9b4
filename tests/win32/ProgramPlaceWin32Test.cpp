#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <sstream>
#include <string>

#include "platform/ProgramPlace.h"
#include "platform/win32/DiagnosticLogWin32.h"
#include "platform/win32/TextWin32.h"

namespace {

std::wstring currentFolder() {
    std::wstring folder(32768, L'\0');
    folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), &folder[0]));
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

// Wide paths: the test program has no UTF-8 code page, and the folder's name is not ASCII.
std::string contentOf(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    std::string content(4096, '\0');
    DWORD got = 0;
    ::ReadFile(file, &content[0], static_cast<DWORD>(content.size()), &got, nullptr);
    ::CloseHandle(file);
    content.resize(got);
    return content;
}

void writeFile(const std::wstring& path, const std::string& content) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
}

class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
        folder = std::wstring(base) + L"lv-log " + std::to_wstring(::GetCurrentProcessId()) + L" \u00e9";
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        path = folder + L"\\larkvane.log";
    }
    void TearDown() override {
        ::DeleteFileW(path.c_str());
        ::DeleteFileW((path + L".1").c_str());
        ::RemoveDirectoryW(folder.c_str());
    }
    std::wstring folder, path;
};

// A line that would pass the limit moves the file to ".1" first, replacing an older one: the
// log never holds more than the limit, and the lines before it are still there once.
TEST_F(DiagnosticLogTest, KeepsUnderItsLimitWithOnePreviousFile) {
    writeFile(path, "earlier run\n");  // 12 bytes
    {
        DiagnosticLog log(path, 40);
        ASSERT_TRUE(log.isOpen());
        std::ostream out(&log);
        out << "line one: 13\n";   // 25: appended to what was there
        out << "line two: 13\n";   // 38
        out << "line 3: \u00e4\n" << std::flush;  // would make 49: moved aside first
        EXPECT_EQ(contentOf(path + L".1"), "earlier run\nline one: 13\nline two: 13\n");
        EXPECT_EQ(contentOf(path), "line 3: \xC3\xA4\n");
        out << std::string(60, 'x');  // longer than the limit: its start only, in a file of its own
        EXPECT_EQ(contentOf(path + L".1"), "line 3: \xC3\xA4\n");
        EXPECT_EQ(contentOf(path), std::string(40, 'x'));
    }
    // The next run appends to what is there, and counts it.
    DiagnosticLog again(path, 40);
    std::ostream out(&again);
    out << "next\n" << std::flush;
    EXPECT_EQ(contentOf(path), "next\n");
    EXPECT_EQ(contentOf(path + L".1"), std::string(40, 'x'));
}

TEST_F(DiagnosticLogTest, AFolderThatIsNotThereDropsTheLines) {
    DiagnosticLog log(folder + L"\\missing\\larkvane.log", 40);
    EXPECT_FALSE(log.isOpen());
    std::ostream out(&log);
    out << "nowhere\n" << std::flush;
    EXPECT_TRUE(out.good());
}

// The vault's folder is the program's, whatever folder it was started in.
TEST(ProgramPlaceWin32Test, TheWorkingFolderBecomesTheProgramsFolder) {
    const std::wstring before = currentFolder();
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, temp), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(temp));

    std::ostringstream report;
    ProgramPlace::enterProgramFolder(report);
    const std::wstring after = currentFolder();
    ::SetCurrentDirectoryW(before.c_str());

    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size())));
    EXPECT_EQ(report.str(), "");
    EXPECT_EQ(after, self.substr(0, self.find_last_of(L'\\')));
}

}  // namespace
