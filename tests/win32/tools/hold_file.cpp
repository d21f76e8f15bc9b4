// Stands in for another program holding a file open without sharing (a virus scanner, an indexer,
// a sync client). Usage: hold_file <file> <milliseconds> <event name>
// Opens the file with share mode 0, trying again for as long as another open of it is in the way
// (the test that started it may be looking at the file just then), signals the named event once
// it holds the file, keeps it for the milliseconds given, then closes it and exits with 0.
// Exit status 2 on bad use, 1 when the file can't be opened for any other reason (it is missing,
// say) or the event can't be signalled; each with a line on standard error.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

int run(int count, wchar_t** arguments) {
    if (count != 4) {
        std::fprintf(stderr, "usage: hold_file <file> <milliseconds> <event name>\n");
        return 2;
    }
    const HANDLE said = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, arguments[3]);
    if (said == nullptr) {
        std::fprintf(stderr, "hold_file: cannot open the event: error %lu\n", ::GetLastError());
        return 1;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    for (;;) {
        file = ::CreateFileW(arguments[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_SHARING_VIOLATION) {
            std::fprintf(stderr, "hold_file: cannot open the file: error %lu\n", error);
            ::CloseHandle(said);
            return 1;
        }
        ::Sleep(1);
    }
    if (!::SetEvent(said)) {
        std::fprintf(stderr, "hold_file: cannot signal the event: error %lu\n", ::GetLastError());
        ::CloseHandle(file);
        ::CloseHandle(said);
        return 1;
    }
    ::CloseHandle(said);
    ::Sleep(static_cast<DWORD>(std::wcstoul(arguments[2], nullptr, 10)));
    ::CloseHandle(file);
    return 0;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return 2;
    const int status = run(count, arguments);
    ::LocalFree(arguments);
    return status;
}
