// Stands in for another program holding a file open without sharing (a virus scanner, an indexer,
// a sync client): opens the file named by its first argument with share mode 0, keeps it open for
// the milliseconds its second argument gives, then closes it and exits.
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) return 2;
    const HANDLE file = ::CreateFileW(arguments[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    ::Sleep(static_cast<DWORD>(std::wcstoul(arguments[2], nullptr, 10)));
    ::CloseHandle(file);
    ::LocalFree(arguments);
    return 0;
}
