// The Windows steps of a durable write (file names, links, leftovers) and the reading of regular
// files, beside the shared write in platform/DurableFile.cpp. The temporary file is made beside
// the file a link leads to, so ReplaceFileW replaces that file and the link stays a link; the
// replaced file's attributes and security come across with ReplaceFileW.
// Leaves out: permission bits (Windows keeps rights in the file's security, which ReplaceFileW
// carries); stale temporaries are removed whoever owns them, as far as the folder's rights allow.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DurableFile.h"
#include "platform/DurableFileSystem.h"
#include "platform/win32/DurableIoWin32.h"
#include "platform/win32/LongPathWin32.h"
#include "platform/win32/TextWin32.h"

namespace DurableFile {

namespace System {
namespace {

std::size_t lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// The file a link (symbolic link or junction) leads to; path itself when it is no link or can't
// be followed, so a broken link is refused by the replacement. A long result keeps its "\\?\".
std::string followLinks(const std::string& path) {
    std::wstring name;
    if (!Win32Path::toSystem(path, name)) return path;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
    const HANDLE file = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(file, &final[0], static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (length >= final.size()) {
        final.assign(length + 1, L'\0');
        length = ::GetFinalPathNameByHandleW(file, &final[0], static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(file);
    if (length == 0 || length >= final.size()) return path;
    final.resize(length);
    return Win32Path::fromSystem(final);
}

}  // namespace

std::string folderOf(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos) return ".";
    // The root of a drive keeps its separator: "C:" alone is drive C's current folder.
    if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::string nameOf(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string placeOf(const std::string& target) { return followLinks(target); }

// Counted in UTF-16 units, as NTFS and FAT count a name's length.
std::string namePrefix(const std::string& name, std::size_t units) {
    std::size_t end = 0, used = 0;
    while (end < name.size()) {
        const unsigned char lead = static_cast<unsigned char>(name[end]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t needs = length == 4 ? 2 : 1;
        if (used + needs > units || end + length > name.size()) break;
        used += needs;
        end += length;
    }
    return name.substr(0, end);
}

namespace {

// Calls visit for each entry of target's folder, until it returns false.
template <typename Visit>
void eachEntry(const std::string& target, Visit visit) {
    const std::string folder = folderOf(target);
    const bool endsInSeparator = folder.back() == '\\' || folder.back() == '/';
    std::wstring pattern;
    if (!Win32Path::toSystem(folder + (endsInSeparator ? "*" : "\\*"), pattern)) return;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!visit(found)) break;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

bool isPlainFile(const WIN32_FIND_DATAW& found) {
    return (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

std::string findBackup(const std::string& target) {
    const std::string prefix = target.substr(0, target.size() - nameOf(target).size());
    std::string backup;
    eachEntry(target, [&](const WIN32_FIND_DATAW& found) {
        const std::string name = Win32Text::toUtf8(found.cFileName, std::wcslen(found.cFileName));
        if (!isBackupNameOf(name, target) || !isPlainFile(found)) return true;
        backup = prefix + name;
        return false;
    });
    return backup;
}

// What an interrupted earlier write of target left: files (never folders or links) under one of
// target's own temporary names.
void removeStaleTemporaries(const std::string& target, DurableIo& io) {
    const std::string prefix = target.substr(0, target.size() - nameOf(target).size());
    std::vector<std::string> stale;
    eachEntry(target, [&](const WIN32_FIND_DATAW& found) {
        const std::string name = Win32Text::toUtf8(found.cFileName, std::wcslen(found.cFileName));
        if (isTemporaryNameOf(name, target) && isPlainFile(found)) stale.push_back(prefix + name);
        return true;
    });
    for (const std::string& path : stale) static_cast<void>(io.remove(path));
}

// Windows keeps a file's rights in its security, which ReplaceFileW carries across.
void keepPermissions(const std::string& /*target*/, int /*fd*/, DurableIo& /*io*/) {}

}  // namespace System

namespace {

using System::nameOf;

std::string systemReason(const std::string& what, const std::string& path, DWORD error) {
    return reason(what, path, Win32Durable::errnoFor(error));
}

// Reserved device names open a device in every folder ("C:\notes\CON"), whatever extension follows.
bool isDeviceName(const std::string& path) {
    if (path.compare(0, 4, "\\\\.\\") == 0 || path.compare(0, 4, "//./") == 0) return true;
    std::string name = nameOf(path);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices) {
        if (name == device) return true;
    }
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
           name[3] >= '0' && name[3] <= '9';
}

}  // namespace

ReadResult readRegular(const std::string& path, std::size_t maxBytes, std::string& content, std::string& error) {
    content.clear();
    std::wstring name;
    if (!Win32Path::toSystem(path, name)) {
        error = reason("cannot read", path, EINVAL);
        return ReadResult::failed;
    }
    // Looked at before it is opened: opening a device can have effects of its own.
    if (isDeviceName(path)) {
        error = path + " is not a regular file";
        return ReadResult::notRegular;
    }
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &info)) {
        const DWORD failure = ::GetLastError();
        error = systemReason("cannot read", path, failure);
        return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND ? ReadResult::missing
                                                                                  : ReadResult::failed;
    }
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        error = path + " is not a regular file";
        return ReadResult::notRegular;
    }
    // A file another program holds without sharing (a scanner that just saw it written) is
    // waited for, as a save waits for it.
    HANDLE file = INVALID_HANDLE_VALUE;
    const DWORD failure = Win32Durable::untilNotBusy(
        [&] {
            file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            return file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
        },
        name, Win32Durable::systemCalls());
    if (file == INVALID_HANDLE_VALUE) {
        error = systemReason("cannot open", path, failure);
        return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND ? ReadResult::missing
                                                                                  : ReadResult::failed;
    }
    // Checked again once open: the name may lead to a pipe or a device by now.
    BY_HANDLE_FILE_INFORMATION opened{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &opened) ||
        (opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        error = path + " is not a regular file";
        return ReadResult::notRegular;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(opened.nFileSizeHigh) << 32 | opened.nFileSizeLow;
    if (size > maxBytes) {
        ::CloseHandle(file);
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return ReadResult::tooLarge;
    }
    // Read into content itself, so a caller that reads again keeps its buffer.
    content.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    // One byte more than allowed tells a file that grew past the limit from one that fits.
    while (got <= maxBytes) {
        if (got == content.size()) content.resize(std::min(maxBytes + 1, content.size() * 2 + 4096));
        const std::size_t want = std::min<std::size_t>(content.size() - got, 1u << 30);
        DWORD n = 0;
        if (!::ReadFile(file, &content[got], static_cast<DWORD>(want), &n, nullptr)) {
            error = systemReason("cannot read", path, ::GetLastError());
            ::CloseHandle(file);
            content.clear();
            return ReadResult::failed;
        }
        if (n == 0) break;
        got += n;
    }
    ::CloseHandle(file);
    if (got > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        content.clear();
        return ReadResult::tooLarge;
    }
    content.resize(got);
    return ReadResult::read;
}

}  // namespace DurableFile
