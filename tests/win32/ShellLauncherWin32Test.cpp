#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ShellLauncher.h"
#include "platform/win32/ShellLauncherWin32.h"
#include "platform/win32/TextWin32.h"

namespace {

// A copy of this test program whose name holds "lv-child" is the program the launcher starts: it
// writes the command line it got beside itself (name + ".ran") and ends before any test runs.
// Started through an interpreter it would never run at all, since its name holds & and %.
const bool childDone = [] {
    wchar_t self[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    const std::wstring path(self, length);
    if (path.find(L"lv-child") == std::wstring::npos) return false;
    const HANDLE out = ::CreateFileW((path + L".ran").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const std::string line = Win32Text::toUtf8(std::wstring(::GetCommandLineW()));
    DWORD written = 0;
    ::WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(out);
    ::ExitProcess(0);
}();

std::vector<std::wstring> parsed(const std::wstring& line) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> out(words, words + count);
    ::LocalFree(words);
    return out;
}

TEST(ShellLauncherWin32Test, ArgumentsSurviveTheSystemsOwnParsing) {
    const std::vector<std::wstring> arguments = {
        L"plain", L"two words", L"say \"hi\"", L"\"", L"trailing\\", L"C:\\dir with blank\\",
        L"a\\\\\"b", L"& calc", L"^x %PATH% | more", L"", L"\\\\server\\share",
    };
    const std::wstring program = L"C:\\Program Files\\a & b\\tool.exe";
    const std::vector<std::wstring> back = parsed(commandLineFor(program, arguments));
    ASSERT_EQ(back.size(), arguments.size() + 1);
    EXPECT_EQ(back[0], program);
    for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(back[i + 1], arguments[i]) << i;
}

TEST(ShellLauncherWin32Test, OnlyWhatRunsWithoutTheInterpreterIsAProgram) {
    struct Case {
        const wchar_t* path;
        bool program;
    } const cases[] = {
        {L"C:\\a.exe", true},   {L"C:\\a.EXE", true},  {L"C:\\a.com", true},     {L"C:\\a.exe. .", true},
        {L"C:\\a.bat", false},  {L"C:\\a.CMD", false}, {L"C:\\a.bat. ", false}, {L"C:\\a.exe.bat", false},
        {L"C:\\a.ps1", false},  {L"C:\\noext", false}, {L"exe", false},
    };
    for (const Case& c : cases) EXPECT_EQ(startsWithoutInterpreter(c.path), c.program) << Win32Text::toUtf8(c.path);
}

class LaunchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
        // A folder of each test's own: a program an earlier test started may still hold its folder.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = std::wstring(base) + L"lv-launch " + std::to_wstring(::GetCurrentProcessId()) + L" " +
                 std::wstring(test.begin(), test.end()) + L" & %TEMP%^";
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    }
    void TearDown() override {
        for (const std::wstring& name : made) ::DeleteFileW((folder + L"\\" + name).c_str());
        ::RemoveDirectoryW(folder.c_str());
    }

    void copySelf(const std::wstring& name) {
        wchar_t self[MAX_PATH + 1] = {};
        ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH + 1), 0u);
        ASSERT_TRUE(::CopyFileW(self, (folder + L"\\" + name).c_str(), TRUE));
        made.push_back(name);
        made.push_back(name + L".ran");
    }

    // The child's record of its command line, once it appears.
    std::string ranWith(const std::wstring& name, int seconds) {
        const std::wstring record = folder + L"\\" + name + L".ran";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            const HANDLE file = ::CreateFileW(record.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                char buffer[4096];
                DWORD got = 0;
                ::ReadFile(file, buffer, sizeof buffer, &got, nullptr);
                ::CloseHandle(file);
                return std::string(buffer, got);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "(never ran)";
    }

    std::wstring folder;
    std::vector<std::wstring> made;
};

TEST_F(LaunchFolder, AProgramWithAHostileNameRunsItselfWithoutArguments) {
    // A Windows name can't hold a double quote; arguments below do.
    const std::wstring usable = L"lv-child & echo 100% ^^ it's \u00e9 (x).exe";
    copySelf(usable);
    makeSystemShellLauncher()->startProgram(Win32Text::toUtf8(folder), Win32Text::toUtf8(usable));
    const std::string line = ranWith(usable, 30);
    EXPECT_EQ(line, Win32Text::toUtf8(L"\"" + folder + L"\\" + usable + L"\""));

    // Arguments holding quotes and interpreter characters arrive unchanged.
    const std::vector<std::wstring> arguments = {L"say \"hi\" & exit", L"%PATH%", L"a|b^c"};
    ::DeleteFileW((folder + L"\\" + usable + L".ran").c_str());
    ASSERT_NE(startProcess(folder + L"\\" + usable, arguments), 0u);
    std::wstring back;
    ASSERT_TRUE(Win32Text::toWide(ranWith(usable, 30), back));
    const std::vector<std::wstring> words = parsed(back);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], folder + L"\\" + usable);
    for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(words[i + 1], arguments[i]);
}

TEST_F(LaunchFolder, BatchFilesAreNeverHandedToTheInterpreter) {
    // If anything ran this file, the interpreter would write the marker in the current folder,
    // which the launched process inherits: the launch happens from the script's own folder.
    const std::wstring script = L"run & calc.bat";
    const std::wstring marker = folder + L"\\interpreted.txt";
    {
        std::ofstream out(Win32Text::toUtf8(folder + L"\\" + script), std::ios::binary);
        out << "echo ran > interpreted.txt\r\n";
    }
    made.push_back(script);
    made.push_back(L"interpreted.txt");
    wchar_t previous[MAX_PATH + 1] = {};
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH + 1, previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    makeSystemShellLauncher()->startProgram(Win32Text::toUtf8(folder), Win32Text::toUtf8(script));
    const unsigned long started = startProcess(folder + L"\\" + script, {});
    ::SetCurrentDirectoryW(previous);
    EXPECT_EQ(started, 0u);
    // A control: the same script run by the interpreter on purpose does write the marker, so its
    // absence above means nothing interpreted it.
    // Started in the folder, since the interpreter would expand the folder's own %TEMP%.
    std::wstring control = L"cmd.exe /c \"\"" + script + L"\"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_EQ(::GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(::CreateProcessW(nullptr, &control[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 folder.c_str(), &startup, &process));
    ::WaitForSingleObject(process.hProcess, 30000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    EXPECT_NE(::GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ShellLauncherWin32Test, AMissingProgramStartsNothing) {
    EXPECT_EQ(startProcess(L"C:\\no such folder\\missing.exe", {}), 0u);
    EXPECT_EQ(startProcess(L"C:\\windows\\system32\\cmd.exe.bat", {}), 0u);
}

}  // namespace
