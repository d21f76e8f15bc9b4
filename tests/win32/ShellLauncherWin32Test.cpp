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

// The shell may start a program by its short (8.3) name; its long name is the one it has.
std::wstring longForm(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    const DWORD length = ::GetLongPathNameW(path.c_str(), &full[0], static_cast<DWORD>(full.size()));
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    return full;
}

// A copy of this test program whose name holds "lv-child" is the program the launcher starts: it
// writes the command line it got and its working folder beside itself (name + ".ran", a line
// each) and ends before any test runs. Started through an interpreter it would never run at all,
// since its name holds & and %.
const bool childDone = [] {
    wchar_t self[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    const std::wstring path = longForm(std::wstring(self, length));
    if (path.find(L"lv-child") == std::wstring::npos) return false;
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD folderLength = ::GetCurrentDirectoryW(MAX_PATH + 1, folder);
    const std::string record = Win32Text::toUtf8(std::wstring(::GetCommandLineW())) + "\n" +
                               Win32Text::toUtf8(std::wstring(folder, folderLength));
    // Written under another name and moved in place: the test reads it once it is whole.
    const std::wstring partial = path + L".part";
    const HANDLE out = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(out, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(out);
    ::MoveFileExW(partial.c_str(), (path + L".ran").c_str(), MOVEFILE_REPLACE_EXISTING);
    ::ExitProcess(0);
}();

// What the launcher's helper threads refused, once one has (at most the given time).
std::vector<LaunchRefusal> refusalsWithin(ShellLauncher& launcher, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<LaunchRefusal> refused;
    while (refused.empty() && std::chrono::steady_clock::now() < deadline) {
        refused = launcher.takeRefusals();
        if (refused.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return refused;
}

std::vector<std::wstring> parsed(const std::wstring& line) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> out(words, words + count);
    ::LocalFree(words);
    return out;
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
        // Wine reuses process ids, and a child an earlier run started may still hold that run's
        // folder: the first free number after the id is this run's.
        const std::wstring stem = std::wstring(base) + L"lv-launch " + std::to_wstring(::GetCurrentProcessId());
        for (unsigned attempt = 0;; ++attempt) {
            folder = stem + L"." + std::to_wstring(attempt) + L" " + std::wstring(test.begin(), test.end()) + suffix;
            if (::CreateDirectoryW(folder.c_str(), nullptr)) break;
            ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
            ASSERT_LT(attempt, 1000u);
        }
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

    std::wstring suffix = L" & %TEMP%^";
    std::wstring folder;
    std::vector<std::wstring> made;
};

// Wine's ShellExecuteExW expands %NAME% in the program's path, which Windows leaves as it is: the
// shell's starts get a folder without one.
class ShellStartFolder : public LaunchFolder {
protected:
    ShellStartFolder() { suffix = L" & ^ (x) \u00e9"; }
};

// Started as Explorer starts it: in its own folder, whatever the vault's is, without arguments.
TEST_F(ShellStartFolder, AProgramWithAHostileNameRunsItselfInItsFolder) {
    // A Windows name can't hold a double quote.
    const std::wstring usable = L"lv-child & echo 100% ^^ it's \u00e9 (x).EXE";
    copySelf(usable);
    const auto launcher = makeSystemShellLauncher();
    launcher->startProgram(Win32Text::toUtf8(folder), Win32Text::toUtf8(usable));
    const std::string record = ranWith(usable, 30);
    for (const LaunchRefusal& refused : launcher->takeRefusals()) ADD_FAILURE() << refused.name << ": " << refused.why;
    const std::size_t lineEnd = record.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << record;
    std::wstring line, workingFolder;
    ASSERT_TRUE(Win32Text::toWide(record.substr(0, lineEnd), line));
    ASSERT_TRUE(Win32Text::toWide(record.substr(lineEnd + 1), workingFolder));
    const std::vector<std::wstring> words = parsed(line);
    ASSERT_EQ(words.size(), 1u) << record;
    EXPECT_EQ(longForm(words[0]), folder + L"\\" + usable);
    EXPECT_EQ(longForm(workingFolder + L"\\"), folder + L"\\");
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
    const auto launcher = makeSystemShellLauncher();
    launcher->startProgram(Win32Text::toUtf8(folder), Win32Text::toUtf8(script));
    const std::vector<LaunchRefusal> refused = refusalsWithin(*launcher, 30);
    const DWORD started = startProgramAt(folder + L"\\" + script);
    ::SetCurrentDirectoryW(previous);
    EXPECT_EQ(started, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].name, Win32Text::toUtf8(script));
    EXPECT_EQ(refused[0].why, "not a program this Windows runs");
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

// Refusals come back from the start's own thread, with why in words.
TEST(ShellLauncherWin32Test, AMissingProgramIsRefusedWithWhy) {
    EXPECT_EQ(refusalText(startProgramAt(L"C:\\no such folder\\missing.exe")), "not found");
    EXPECT_EQ(startProgramAt(L"C:\\windows\\system32\\cmd.exe.bat"), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    const auto launcher = makeSystemShellLauncher();
    launcher->startProgram("C:\\no such folder\\", "missing.exe");
    const std::vector<LaunchRefusal> refused = refusalsWithin(*launcher, 30);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].name, "missing.exe");
    EXPECT_EQ(refused[0].why, "not found");
    EXPECT_TRUE(launcher->takeRefusals().empty());

    struct Case {
        DWORD code;
        const char* words;
    } const cases[] = {
        {ERROR_CANCELLED, "the user declined elevation or the security warning"},
        {elevationRequired, "it needs administrator rights"},
        {ERROR_ACCESS_DENIED, "access denied"},
        {ERROR_PATH_NOT_FOUND, "not found"},
        {ERROR_EXE_MACHINE_TYPE_MISMATCH, "not a program this Windows runs"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusalText(c.code), c.words) << c.code;
    // Others in the system's words, with the code.
    const std::string other = refusalText(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_GT(other.size(), std::string(" (8)").size());
    EXPECT_EQ(other.substr(other.size() - 4), " (8)");
}

}  // namespace
