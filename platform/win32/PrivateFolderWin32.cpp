// The Windows private folder: made with an access list of its own (Win32Private::Security) in
// one step; one already there is opened without following a junction or link and given that
// list through the handle. The vault's files in it are checked on the opened handle: owned by
// this user, SYSTEM or the Administrators, and writable by no one else.
#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/DurableFileSystem.h"
#include "platform/PrivateFolder.h"
#include "platform/win32/DurableIoWin32.h"
#include "platform/win32/LongPathWin32.h"
#include "platform/win32/PrivateAccessWin32.h"

namespace PrivateFolder {
namespace {

std::string reasonFor(DWORD code) { return std::strerror(Win32Durable::errnoFor(code)); }

// Owner and list of an open handle, judged; false with the reason in error.
bool isOwnHandle(HANDLE handle, const std::string& path, Win32Private::Security& security, std::string& error) {
    PSID owner = nullptr;
    ACL* list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = ::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                         &owner, nullptr, &list, nullptr, &descriptor);
    if (read != ERROR_SUCCESS) {
        error = "cannot read who may change " + path + ": " + reasonFor(read);
        return false;
    }
    bool ok = false;
    if (owner == nullptr || !Win32Private::isTrusted(owner, security.user())) {
        error = path + " belongs to another user";
    } else if (Win32Private::othersMayWrite(list, security.user(), false)) {
        error = path + " may be changed by other users";
    } else {
        ok = true;
    }
    ::LocalFree(descriptor);
    return ok;
}

enum class Opened { file, missing, link, failed };

// Opens path for reading and reading its security, never through a reparse point.
Opened openOwn(const std::string& path, HANDLE& file, std::string& error) {
    std::wstring name;
    if (!Win32Path::toSystem(path, name)) {
        error = "cannot read " + path + ": the name is not UTF-8";
        return Opened::failed;
    }
    // A file another program holds without sharing (a scanner that just saw it written) is
    // waited for, as a save waits for it.
    const DWORD failure = Win32Durable::untilNotBusy(
        [&] {
            file = ::CreateFileW(name.c_str(), GENERIC_READ | READ_CONTROL,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            return file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
        },
        name, Win32Durable::systemCalls());
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open " + path + ": " + reasonFor(failure);
        return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND ? Opened::missing : Opened::failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
        error = "cannot read " + path + ": " + reasonFor(::GetLastError());
        ::CloseHandle(file);
        return Opened::failed;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = path + " is a link; the vault reads its own files only";
        ::CloseHandle(file);
        return Opened::link;
    }
    return Opened::file;
}

}  // namespace

bool ensure(const std::string& folder, std::string& error) {
    std::wstring name;
    if (!Win32Path::toSystem(folder, name)) {
        error = "cannot create " + folder + ": the name is not UTF-8";
        return false;
    }
    Win32Private::Security security;
    if (!security.ok()) {
        error = "cannot make " + folder + " private: " + security.error();
        return false;
    }
    // Made with the list, then given it again through its handle like one found there: a file
    // system that keeps only part of what a creation asks for gets the whole list.
    if (!::CreateDirectoryW(name.c_str(), security.attributes())) {
        const DWORD failure = ::GetLastError();
        if (failure != ERROR_ALREADY_EXISTS) {
            error = "cannot create " + folder + ": " + reasonFor(failure);
            return false;
        }
    }
    // A junction or link in its place could lead the files anywhere: opened as itself.
    const HANDLE handle = ::CreateFileW(name.c_str(), READ_CONTROL | WRITE_DAC,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot make " + folder + " private: " + reasonFor(::GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    bool ok = false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::GetFileInformationByHandle(handle, &info)) {
        error = "cannot read " + folder + ": " + reasonFor(::GetLastError());
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = folder + " is a link, not a folder";
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = folder + " is not a folder";
    } else if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                 nullptr, &descriptor) == ERROR_SUCCESS &&
               (owner == nullptr || !Win32Private::isTrusted(owner, security.user()))) {
        error = folder + " belongs to another user";
    } else if (const DWORD set = Win32Private::protect(handle, security); set != ERROR_SUCCESS) {
        error = "cannot make " + folder + " private: " + reasonFor(set);
    } else {
        ok = true;
    }
    if (descriptor != nullptr) ::LocalFree(descriptor);
    ::CloseHandle(handle);
    return ok;
}

bool exists(const std::string& name) {
    std::wstring wide;
    return Win32Path::toSystem(name, wide) && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DurableFile::ReadResult readOwn(const std::string& path, std::size_t maxBytes, std::string& content,
                                std::string& error, bool* refused) {
    using DurableFile::ReadResult;
    if (refused != nullptr) *refused = false;
    content.clear();
    HANDLE file = INVALID_HANDLE_VALUE;
    switch (openOwn(path, file, error)) {
        case Opened::file: break;
        case Opened::missing: return ReadResult::missing;
        case Opened::link:
            if (refused != nullptr) *refused = true;
            return ReadResult::failed;
        case Opened::failed: return ReadResult::failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        error = path + " is not a regular file";
        return ReadResult::notRegular;
    }
    Win32Private::Security security;
    if (!isOwnHandle(file, path, security, error)) {
        ::CloseHandle(file);
        if (refused != nullptr) *refused = true;
        return ReadResult::failed;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    return DurableFile::System::readOpened(reinterpret_cast<std::intptr_t>(file), size, path, maxBytes, content, error);
}

bool acceptable(const std::string& path, std::string& error) {
    HANDLE file = INVALID_HANDLE_VALUE;
    switch (openOwn(path, file, error)) {
        case Opened::file: break;
        case Opened::missing: return true;
        case Opened::link:
        case Opened::failed: return false;
    }
    Win32Private::Security security;
    const bool ok = isOwnHandle(file, path, security, error);
    ::CloseHandle(file);
    return ok;
}

}  // namespace PrivateFolder
