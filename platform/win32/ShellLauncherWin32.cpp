// Hands web pages and files to the Windows shell (ShellExecuteExW, verb "open") and starts
// programs with CreateProcessW. The command interpreter is never involved: a name holding quotes,
// &, ^, %, | or blanks reaches the system as one quoted argument and can't change what runs.
// Leaves out: programs that need elevation (CreateProcessW refuses them and nothing is reported,
// as for every failure of this launcher).
#include <windows.h>
#include <shellapi.h>

#include "platform/Paths.h"
#include "platform/ShellLauncher.h"
#include "platform/win32/ShellLauncherWin32.h"
#include "platform/win32/TextWin32.h"

std::wstring quoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each must be doubled, and the quote escaped.
        if (c == L'"') quoted.append(backslashes * 2 + 1, L'\\');
        else quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // The closing quote follows: the backslashes before it are doubled so it stays a quote.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring commandLineFor(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    // The program's own name is read by simpler rules (up to the next quote), and a Windows path
    // can't hold a quote, so it is quoted plainly.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) line += L" " + quoteArgument(argument);
    return line;
}

bool startsWithoutInterpreter(const std::wstring& path) {
    std::wstring name = path;
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    if (name.size() < 4) return false;
    std::wstring ending = name.substr(name.size() - 4);
    for (wchar_t& c : ending) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return ending == L".exe" || ending == L".com";
}

unsigned long startProcess(const std::wstring& path, const std::vector<std::wstring>& arguments) {
    if (!startsWithoutInterpreter(path)) return 0;
    std::wstring line = commandLineFor(path, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    // A program with a window must show it, or it seems never to have started.
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // The command line buffer must be writable; the application name alone decides what runs.
    if (!::CreateProcessW(path.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return process.dwProcessId;
}

namespace {

bool isWebAddress(const std::string& address) {
    return address.compare(0, 7, "http://") == 0 || address.compare(0, 8, "https://") == 0;
}

void shellOpen(const std::wstring& file, const std::wstring& directory) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: the call may return before the handler started, and nothing here waits for it.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = SW_SHOWNORMAL;
    ::ShellExecuteExW(&info);
}

class Win32ShellLauncher final : public ShellLauncher {
public:
    // The shell's handlers may be COM objects; the frame thread is a single-threaded apartment.
    Win32ShellLauncher() : comReady(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~Win32ShellLauncher() override {
        if (comReady) ::CoUninitialize();
    }
    Win32ShellLauncher(const Win32ShellLauncher&) = delete;
    Win32ShellLauncher& operator=(const Win32ShellLauncher&) = delete;

    // Only web addresses: "open" on anything else would start a program or open a file.
    void openWebPage(const std::string& address) override {
        std::wstring wide;
        if (!isWebAddress(address) || !Win32Text::toWide(address, wide)) return;
        shellOpen(wide, L"");
    }

    void openWithAssociation(const std::string& directory, const std::string& name) override {
        std::wstring path, folder;
        if (!Win32Text::toWide(Paths::join(directory, name), path) || !Win32Text::toWide(directory, folder)) return;
        shellOpen(path, folder);
    }

    void startProgram(const std::string& directory, const std::string& name) override {
        std::wstring path;
        if (!Win32Text::toWide(Paths::join(directory, name), path)) return;
        static_cast<void>(startProcess(path, {}));
    }

private:
    bool comReady;
};

}  // namespace

std::unique_ptr<ShellLauncher> makeSystemShellLauncher() { return std::make_unique<Win32ShellLauncher>(); }
