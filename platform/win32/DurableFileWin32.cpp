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

// A handle that reads nothing and shares everything, so holding or looking at a file never stands
// in the way of another program's save, rename or delete. reparse: the link itself, not where it
// leads.
HANDLE openToLook(const std::string& path, bool reparse) {
    std::wstring name;
    if (!Win32Path::toSystem(path, name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (reparse ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                         nullptr);
}

bool identityOf(HANDLE file, FileIdentity& identity, DWORD& attributes) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    attributes = info.dwFileAttributes;
    return true;
}

bool isNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// What a name holds, looked at without following it: found, with its identity and attributes;
// missing; or failed, with the system's error.
enum class Look { found, missing, failed };
Look look(const std::string& path, FileIdentity& identity, DWORD& attributes, DWORD& error) {
    const HANDLE file = openToLook(path, true);
    if (file == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return isNotFound(error) ? Look::missing : Look::failed;
    }
    const bool told = identityOf(file, identity, attributes);
    error = told ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(file);
    return told ? Look::found : Look::failed;
}

std::string inFolder(const std::string& folder, const std::string& name) {
    const bool endsInSeparator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (endsInSeparator ? "" : "\\") + name;
}

}  // namespace

// Windows can't name a folder through a handle in a path, and Wine has no handle-relative
// rename: the steps go by the folder's path, and the checks before them (nameHolds) make sure
// that path still leads to the held folder and the name to the held file, links not followed.
std::string HeldFile::path() const { return pathOf(name); }

std::string HeldFile::pathOf(const std::string& otherName) const { return inFolder(folderPath, otherName); }

std::string HeldFile::shown(const std::string& text) const { return text; }

void System::releaseFolder(std::intptr_t folder) { ::CloseHandle(reinterpret_cast<HANDLE>(folder)); }

// The folder's identity is checked at every save (nameHolds), so the names are simply those path
// leads to now.
void rehold(const std::string& path, HeldFile& file) {
    file.forgetNames();
    if (!file.held()) return;
    file.openedAs = path;
    file.lost = false;
    const std::string real = file.viaLink ? System::placeOf(path) : path;
    file.folderPath = System::folderOf(real);
    file.name = nameOf(real);
}

Hold hold(const std::string& path, HeldFile& out, std::string& error) {
    out.release();
    std::wstring wide;
    if (!Win32Path::toSystem(path, wide)) {
        error = reason("cannot read", path, EINVAL);
        return Hold::failed;
    }
    // A link is followed once, now: the file it leads to is what is held.
    std::string real = path;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && !isNotFound(::GetLastError())) {
        error = systemReason("cannot read", path, ::GetLastError());
        return Hold::failed;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        real = System::placeOf(path);
        if (real == path) {
            error = path + " is a link that leads nowhere";
            return Hold::notRegular;
        }
    }
    const std::string folderPath = System::folderOf(real);
    const HANDLE folder = openToLook(folderPath, false);
    if (folder == INVALID_HANDLE_VALUE) {
        error = systemReason("cannot open the folder of", path, ::GetLastError());
        return Hold::failed;
    }
    FileIdentity identity;
    DWORD found = 0;
    DWORD failure = ERROR_SUCCESS;
    if (exists) {
        switch (look(real, identity, found, failure)) {
            case Look::found: break;
            case Look::missing: exists = false; break;
            case Look::failed:
                ::CloseHandle(folder);
                error = systemReason("cannot read", path, failure);
                return Hold::failed;
        }
    }
    if (exists && (found & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
        ::CloseHandle(folder);
        error = path + " is not a regular file";
        return Hold::notRegular;
    }
    out.folder = reinterpret_cast<std::intptr_t>(folder);
    out.folderPath = folderPath;
    out.name = nameOf(real);
    out.openedAs = path;
    out.viaLink = real != path;
    out.known = exists;
    if (exists) out.identity = identity;
    return exists ? Hold::held : Hold::missing;
}

NameHolds nameHolds(const HeldFile& file, std::string& error) {
    if (!file.held()) {
        error = "no file is held";
        return NameHolds::failed;
    }
    if (file.lost) return NameHolds::other;
    // The folder's path must still lead to the held folder: one moved away and another (or a
    // junction) put in its place is not where the document was opened.
    FileIdentity heldFolder, atPath;
    DWORD attributes = 0;
    const HANDLE folder = openToLook(file.folderPath, false);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        if (isNotFound(failure)) return NameHolds::other;
        error = systemReason("cannot open the folder of", file.path(), failure);
        return NameHolds::failed;
    }
    const bool toldNow = identityOf(folder, atPath, attributes);
    const DWORD failure = toldNow ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(folder);
    if (!toldNow || !identityOf(reinterpret_cast<HANDLE>(file.folder), heldFolder, attributes)) {
        error = systemReason("cannot open the folder of", file.path(), toldNow ? ::GetLastError() : failure);
        return NameHolds::failed;
    }
    if (atPath != heldFolder) return NameHolds::other;
    FileIdentity identity;
    DWORD lookFailure = ERROR_SUCCESS;
    switch (look(file.path(), identity, attributes, lookFailure)) {
        case Look::found: break;
        case Look::missing: return NameHolds::missing;
        case Look::failed: error = systemReason("cannot read", file.path(), lookFailure); return NameHolds::failed;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return NameHolds::link;
    if (!file.known || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || identity != file.identity) {
        return NameHolds::other;
    }
    return NameHolds::same;
}

bool rememberCurrent(HeldFile& file) {
    FileIdentity identity;
    DWORD attributes = 0;
    DWORD failure = ERROR_SUCCESS;
    file.known = file.held() && look(file.path(), identity, attributes, failure) == Look::found &&
                 (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    file.identity = file.known ? identity : FileIdentity{};
    return file.known;
}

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
    return System::readOpened(reinterpret_cast<std::intptr_t>(file), size, path, maxBytes, content, error);
}

ReadResult System::readOpened(std::intptr_t handle, std::uint64_t size, const std::string& path, std::size_t maxBytes,
                              std::string& content, std::string& error) {
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    const auto fail = [&content, file](ReadResult result) {
        ::CloseHandle(file);
        content.clear();
        return result;
    };
    if (size > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return fail(ReadResult::tooLarge);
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
            return fail(ReadResult::failed);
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
