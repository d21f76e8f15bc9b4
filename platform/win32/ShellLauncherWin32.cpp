// Hands web pages and files to the Windows shell (ShellExecuteExW, verb "open") on the frame
// thread, and starts ".exe" and ".com" programs the same way on a helper thread each, so the
// system's prompts (elevation, the downloaded-file warning) appear and the frame goes on. The
// command interpreter is never involved: a batch file is refused, not run.
// Leaves out: reports of opened files and web pages (what handles them is the desktop's choice,
// and its failures are its own to show).
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Background.h"
#include "platform/Paths.h"
#include "platform/ShellLauncher.h"
#include "platform/win32/ShellLauncherWin32.h"
#include "platform/win32/TextWin32.h"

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

namespace {

// "open" on file, shown normally, in directory (none when empty).
bool shellExecute(const std::wstring& file, const std::wstring& directory, ULONG mask) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) != FALSE;
}

}  // namespace

DWORD startProgramAt(const std::wstring& path) {
    if (!startsWithoutInterpreter(path)) return ERROR_BAD_EXE_FORMAT;
    // A file that is gone is said on the status line, not in the shell's own error box.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_BAD_EXE_FORMAT;
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
    // NOASYNC: this runs on a helper thread that ends after the call. No FLAG_NO_UI: the
    // system's own prompts (elevation, the downloaded-file warning) must appear, and with them
    // its error box for the rare failure past the checks above.
    if (shellExecute(path, folder, SEE_MASK_NOASYNC)) return 0;
    const DWORD code = ::GetLastError();
    return code != 0 ? code : static_cast<DWORD>(ERROR_GEN_FAILURE);
}

std::string refusalText(DWORD code) {
    switch (code) {
    case ERROR_CANCELLED: return "the user declined elevation or the security warning";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case elevationRequired: return "it needs administrator rights";
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: return "not a program this Windows runs";
    default: break;
    }
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = length != 0 ? Win32Text::toUtf8(text, length) : std::string();
    if (text != nullptr) ::LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return (words.empty() ? "error" : words) + " (" + std::to_string(code) + ")";
}

namespace {

bool isWebAddress(const std::string& address) {
    return address.compare(0, 7, "http://") == 0 || address.compare(0, 8, "https://") == 0;
}

// On the frame thread, which lives as long as the vault and pumps messages: a handler that
// goes on asynchronously (DDE) still gets its answers, so nothing here waits for it.
void shellOpen(const std::wstring& file, const std::wstring& directory) {
    static_cast<void>(shellExecute(file, directory, SEE_MASK_FLAG_NO_UI));
}

// Refused starts, from the helper threads to the frame. Shared with each helper, so one that
// is still in a prompt when the vault ends has somewhere to write.
struct Refusals {
    std::mutex mutex;
    std::vector<LaunchRefusal> list;
};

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

    // A helper thread per start: the elevation prompt or the downloaded-file warning holds the
    // call until the user answers, and the frame must go on meanwhile.
    void startProgram(const std::string& directory, const std::string& name) override {
        std::wstring path;
        if (!Win32Text::toWide(Paths::join(directory, name), path)) {
            refuse(name, "its name is not valid UTF-8");
            return;
        }
        const bool started = Background::run(systemThreadStarter(), [path, name, refusals = refusals] {
                                 const HRESULT com =
                                     ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
                                 const DWORD code = startProgramAt(path);
                                 if (SUCCEEDED(com)) ::CoUninitialize();
                                 if (code == 0) return;
                                 const std::lock_guard<std::mutex> lock(refusals->mutex);
                                 refusals->list.push_back({name, refusalText(code)});
                             }).valid();
        if (!started) refuse(name, "no thread could be started");
    }

    std::vector<LaunchRefusal> takeRefusals() override {
        const std::lock_guard<std::mutex> lock(refusals->mutex);
        std::vector<LaunchRefusal> taken;
        taken.swap(refusals->list);
        return taken;
    }

private:
    void refuse(const std::string& name, const std::string& why) {
        const std::lock_guard<std::mutex> lock(refusals->mutex);
        refusals->list.push_back({name, why});
    }

    bool comReady;
    std::shared_ptr<Refusals> refusals = std::make_shared<Refusals>();
};

}  // namespace

std::unique_ptr<ShellLauncher> makeSystemShellLauncher() { return std::make_unique<Win32ShellLauncher>(); }
