// The program's folder from GetModuleFileNameW (grown past MAX_PATH as long as the path is), and
// its standard streams: the console it was started from (AttachConsole), or a redirection it was
// given, or else src\Saves\larkvane.log through DiagnosticLog. A GUI program gets no console of
// its own, so without this every line it prints is lost.
// Leaves out: a console of its own (AllocConsole would open a window beside the vault's).
#include <windows.h>

#include <SFML/System/Err.hpp>

#include <cstdio>
#include <iostream>

#include "platform/ProgramPlace.h"
#include "platform/win32/DiagnosticLogWin32.h"
#include "platform/win32/PrivateAccessWin32.h"
#include "platform/win32/TextWin32.h"
#include "platform/DiagnosticText.h"

DiagnosticLog::DiagnosticLog(std::wstring path_, std::uint64_t limit_) : path(std::move(path_)), limit(limit_) {
    open();
}

DiagnosticLog::~DiagnosticLog() {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}

void DiagnosticLog::open() {
    // Shared for writing and deleting: a second start on the folder writes its line here too,
    // and either may move the file aside.
    // This user's alone, like the folder: made with the vault's list, and one there already
    // (from a build that let it inherit its folder's) given that list.
    Win32Private::Security security;
    file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | READ_CONTROL | WRITE_DAC,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security.attributes(), OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ALREADY_EXISTS)
        static_cast<void>(Win32Private::protect(file, security));
    LARGE_INTEGER length{};
    size = file != INVALID_HANDLE_VALUE && ::GetFileSizeEx(file, &length) ? static_cast<std::uint64_t>(length.QuadPart) : 0;
}

void DiagnosticLog::write(const char* text, std::uint64_t count) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (file == INVALID_HANDLE_VALUE || count == 0) return;
    // A single write longer than the limit keeps its start only.
    if (count > limit) count = limit;
    if (size + count > limit) {
        ::CloseHandle(file);
        const std::wstring previous = path + L".1";
        ::MoveFileExW(path.c_str(), previous.c_str(), MOVEFILE_REPLACE_EXISTING);
        // Moved or not, the file starts again empty: it never grows past the limit.
        Win32Private::Security security;
        file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             security.attributes(), CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        size = 0;
        if (file == INVALID_HANDLE_VALUE) return;
    }
    DWORD written = 0;
    if (::WriteFile(file, text, static_cast<DWORD>(count), &written, nullptr)) size += written;
}

DiagnosticLog::int_type DiagnosticLog::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    write(&one, 1);
    return c;
}

std::streamsize DiagnosticLog::xsputn(const char* text, std::streamsize count) {
    if (count > 0) write(text, static_cast<std::uint64_t>(count));
    return count;
}

namespace {

// A path of up to 32767 units, the most Windows has.
std::wstring programPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() > 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// A handle the streams can write to as they are: a file, a pipe or a console the process has.
bool writable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

namespace ProgramPlace {

void enterProgramFolder(std::ostream& report) {
    const std::wstring program = programPath();
    const std::size_t separator = program.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        report << "The working folder stays as it was: the program's own path is unknown (" << ::GetLastError()
               << ")\n";
        return;
    }
    // The separator is kept: the folder of C:\larkvane.exe is C:\, not the current folder of C:.
    const std::wstring folder = program.substr(0, separator + 1);
    if (!::SetCurrentDirectoryW(folder.c_str())) {
        DiagnosticText::writeLine(report, "The working folder is not the program's folder " + Win32Text::toUtf8(folder) +
                                              " (" + std::to_string(::GetLastError()) + ")");
    }
}

void routeDiagnostics(const std::string& path, unsigned long limit) {
    // Fails where there is no parent console, or the process has one already.
    const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    if (attached || ::GetConsoleWindow() != nullptr) ::SetConsoleOutputCP(CP_UTF8);

    const bool outKept = writable(::GetStdHandle(STD_OUTPUT_HANDLE));
    const bool errKept = writable(::GetStdHandle(STD_ERROR_HANDLE));
    if (attached) {
        // The C runtime set its streams up before the console was there.
        if (!outKept && std::freopen("CONOUT$", "w", stdout) != nullptr) std::setvbuf(stdout, nullptr, _IONBF, 0);
        if (!errKept && std::freopen("CONOUT$", "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
        return;
    }
    if (outKept && errKept) return;
    std::wstring wide;
    if (!Win32Text::toWide(path, wide)) return;
    // Held for the life of the process: helper threads may write after main returns.
    auto* log = new DiagnosticLog(wide, limit);
    if (!log->isOpen()) {
        delete log;
        return;
    }
    if (!outKept) std::cout.rdbuf(log);
    if (!errKept) {
        std::cerr.rdbuf(log);
        std::clog.rdbuf(log);
        // SFML writes its errors to a stream of its own.
        sf::err().rdbuf(log);
    }
}

}  // namespace ProgramPlace
