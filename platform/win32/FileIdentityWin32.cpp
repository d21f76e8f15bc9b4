// A file's identity on Windows: the volume serial number and file index that
// GetFileInformationByHandle gives for the file the path leads to (links followed). The handle
// asks for no access and shares everything, so it never stands in the way of a save or a delete.
#include <windows.h>

#include <cstring>

#include "platform/FileIdentity.h"
#include "platform/win32/DurableIoWin32.h"
#include "platform/win32/LongPathWin32.h"

IdentityResult identifyFile(const std::string& path, FileIdentity& identity, std::string& error) {
    identity = FileIdentity{};
    std::wstring name;
    if (!Win32Path::toSystem(path, name)) {
        error = "cannot tell which file " + path + " is: the name is not UTF-8";
        return IdentityResult::failed;
    }
    const HANDLE file = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return IdentityResult::missing;
        error = "cannot tell which file " + path + " is: " + std::strerror(Win32Durable::errnoFor(failure));
        return IdentityResult::failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL told = ::GetFileInformationByHandle(file, &info);
    const DWORD failure = told ? 0 : ::GetLastError();
    ::CloseHandle(file);
    if (!told) {
        error = "cannot tell which file " + path + " is: " + std::strerror(Win32Durable::errnoFor(failure));
        return IdentityResult::failed;
    }
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return IdentityResult::found;
}
