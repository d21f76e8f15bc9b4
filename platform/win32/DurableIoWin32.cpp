// The durable write's file calls on Windows. Descriptors are C runtime descriptors over Win32
// handles, so the DurableIo interface stays the same on both systems. A replacement goes through
// ReplaceFileW, which keeps the replaced file's attributes, security and streams; where the target
// doesn't exist or the file system can't replace, MoveFileExW with write-through stands in. Moves,
// replacements and removals wait for a busy file up to about 2 s; long paths take the "\\?\" form.
// Leaves out: setMode only carries the read-only bit (Windows has no other mode bits); there is no
// file-size signal to ignore (see ignoreFileSizeSignal).
#include <windows.h>
#include <bcrypt.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/DurableFile.h"
#include "platform/DurableIo.h"
#include "platform/win32/DurableIoWin32.h"
#include "platform/win32/LongPathWin32.h"
#include "platform/win32/PrivateAccessWin32.h"

namespace Win32Durable {

int errnoFor(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_UNABLE_TO_REMOVE_REPLACED: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILE_TOO_LARGE: return EFBIG;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION: return ENOTSUP;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        default: return EIO;
    }
}

bool randomizeTail(std::string& name, std::size_t count) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (count > name.size()) return false;
    unsigned char bytes[32];
    if (count > sizeof bytes) return false;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return false;
    for (std::size_t i = 0; i < count; ++i) name[name.size() - count + i] = letters[bytes[i] % 62];
    return true;
}

}  // namespace Win32Durable

namespace {

using Win32Durable::errnoFor;

int failWith(unsigned long error) {
    errno = errnoFor(error);
    return -1;
}

bool isBusy(unsigned long error, const std::wstring& path, Win32Durable::Calls& calls) {
    switch (error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_UNABLE_TO_REMOVE_REPLACED: return true;
        case ERROR_ACCESS_DENIED:
            // A file being deleted refuses even a look at its attributes; a read-only file, or
            // one this user may not change, does not, and waiting would not help it.
            return calls.attributes(path) == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_ACCESS_DENIED;
        default: return false;
    }
}

bool exists(const std::wstring& path, Win32Durable::Calls& calls) {
    return calls.attributes(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

namespace Win32Durable {

bool Calls::replaceFile(const std::wstring& replaced, const std::wstring& replacement, const std::wstring& backup) {
    return ::ReplaceFileW(replaced.c_str(), replacement.c_str(), backup.c_str(),
                          REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr) != 0;
}
bool Calls::moveFile(const std::wstring& from, const std::wstring& to, unsigned long flags) {
    return ::MoveFileExW(from.c_str(), to.c_str(), flags) != 0;
}
bool Calls::deleteFile(const std::wstring& path) { return ::DeleteFileW(path.c_str()) != 0; }
unsigned long Calls::attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }
void Calls::pause(unsigned milliseconds) { ::Sleep(milliseconds); }

Calls& systemCalls() {
    static Calls calls;
    return calls;
}

unsigned long untilNotBusy(const std::function<unsigned long()>& attempt, const std::wstring& path, Calls& calls) {
    unsigned waited = 0;
    unsigned next = 10;
    for (;;) {
        const unsigned long error = attempt();
        if (error == ERROR_SUCCESS || waited >= busyPatience || !isBusy(error, path, calls)) return error;
        const unsigned pause = std::min(next, busyPatience - waited);
        calls.pause(pause);
        waited += pause;
        next = std::min(next * 2, 250u);
    }
}

int move(const std::wstring& from, const std::wstring& to, bool replaceExisting, Calls& calls) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
    const unsigned long error = untilNotBusy(
        [&] { return calls.moveFile(from, to, flags) ? ERROR_SUCCESS : ::GetLastError(); }, to, calls);
    return error == ERROR_SUCCESS ? 0 : failWith(error);
}

int remove(const std::wstring& path, Calls& calls) {
    const unsigned long error =
        untilNotBusy([&] { return calls.deleteFile(path) ? ERROR_SUCCESS : ::GetLastError(); }, path, calls);
    return error == ERROR_SUCCESS ? 0 : failWith(error);
}

int replace(const std::wstring& source, const std::wstring& target, const std::wstring& backup, Calls& calls) {
    const unsigned long error = untilNotBusy(
        [&] { return calls.replaceFile(target, source, backup) ? ERROR_SUCCESS : ::GetLastError(); }, target, calls);
    // From here on the files themselves tell how far the replacement got.
    const bool sourceLeft = error != ERROR_SUCCESS && exists(source, calls);
    if (exists(target, calls)) {
        if (error != ERROR_SUCCESS && sourceLeft &&
            (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER)) {
            // File systems that can't replace (some shares, FAT) still rename.
            if (exists(backup, calls)) static_cast<void>(remove(backup, calls));
            return move(source, target, true, calls);
        }
        // target holds complete text, the new or the old: a backup is no longer needed. One
        // that can't be removed now goes with the next save.
        if (exists(backup, calls)) static_cast<void>(remove(backup, calls));
        return error == ERROR_SUCCESS || !sourceLeft ? 0 : failWith(error);
    }
    // target's name is empty (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2): the old text is under the
    // backup name, the new one still staged. A power cut here leaves the same state, which the
    // next save's DurableFile::restoreInterrupted puts right.
    if (sourceLeft && move(source, target, false, calls) == 0) {
        static_cast<void>(remove(backup, calls));
        return 0;
    }
    if (exists(backup, calls)) static_cast<void>(move(backup, target, false, calls));
    return failWith(error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : error);
}

}  // namespace Win32Durable

namespace {

bool wide(const std::string& path, std::wstring& out) {
    if (Win32Path::toSystem(path, out)) return true;
    errno = EINVAL;
    return false;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// What a file made at path gets: the vault's own list where its folder would pass others a
// right to write to it, as a new document or export is this user's alone; otherwise what the
// folder gives (nullptr), as any program's file there gets. security outlives the call.
SECURITY_ATTRIBUTES* privateWhereShared(const std::wstring& path, Win32Private::Security& security) {
    if (!security.ok()) return nullptr;
    const std::size_t separator = path.find_last_of(L"\\/");
    // A drive's root keeps its separator; any other folder is named without it.
    const bool root = separator != std::wstring::npos && (separator == 0 || path[separator - 1] == L':');
    const std::wstring folder = separator == std::wstring::npos ? L"."
                                : root                          ? path.substr(0, separator + 1)
                                                                : path.substr(0, separator);
    return Win32Private::folderLetsOthersWrite(folder, security.user()) ? security.attributes() : nullptr;
}

class WindowsDurableIo final : public DurableIo {
public:
    int createTemporary(std::string& pathTemplate) override {
        const std::size_t tail = 6;
        if (pathTemplate.size() < tail || pathTemplate.compare(pathTemplate.size() - tail, tail, "XXXXXX") != 0) {
            errno = EINVAL;
            return -1;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = pathTemplate;
            if (!Win32Durable::randomizeTail(candidate, tail)) {
                errno = EIO;
                return -1;
            }
            std::wstring path;
            if (!wide(candidate, path)) return -1;
            // Not shared for writing or deleting while it is being filled.
            Win32Private::Security security;
            const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                              privateWhereShared(path, security), CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                              nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
                return failWith(error);
            }
            const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
            if (fd < 0) {
                ::CloseHandle(file);
                ::DeleteFileW(path.c_str());
                errno = EMFILE;
                return -1;
            }
            pathTemplate = candidate;
            return fd;
        }
        errno = EEXIST;
        return -1;
    }

    int setMode(int fd, unsigned mode) override {
        const HANDLE file = handleOf(fd);
        FILE_BASIC_INFO info{};
        if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) return failWith(::GetLastError());
        const DWORD readOnly = (mode & 0222u) == 0 ? FILE_ATTRIBUTE_READONLY : 0;
        info.FileAttributes = (info.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) | readOnly;
        if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info)) return failWith(::GetLastError());
        return 0;
    }

    long write(int fd, const char* data, std::size_t size) override {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(handleOf(fd), data, chunk, &written, nullptr)) return failWith(::GetLastError());
        return static_cast<long>(written);
    }

    int flush(int fd) override {
        if (!::FlushFileBuffers(handleOf(fd))) return failWith(::GetLastError());
        return 0;
    }

    int close(int fd) override {
        if (::_close(fd) != 0) return -1;
        return 0;
    }

    int rename(const std::string& from, const std::string& to) override {
        std::wstring source, target;
        if (!wide(from, source) || !wide(to, target)) return -1;
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        auto& calls = Win32Durable::systemCalls();
        if (attributes == INVALID_FILE_ATTRIBUTES) return Win32Durable::move(source, target, true, calls);
        // With a backup name every failure leaves the replaced file's text in a known place:
        // without one, a replacement that can't be renamed leaves the target's name empty.
        std::string backupName = DurableFile::backupTemplate(to);
        std::wstring backup;
        if (!Win32Durable::randomizeTail(backupName, 6)) {
            errno = EIO;
            return -1;
        }
        if (!wide(backupName, backup)) return -1;
        const int result = Win32Durable::replace(source, target, backup, calls);
        // ReplaceFileW carries them on Windows; the rename fallback (and Wine's ReplaceFileW)
        // does not, so the ones a user sets are put back.
        const DWORD carried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (result == 0) {
            const DWORD now = ::GetFileAttributesW(target.c_str());
            if (now != INVALID_FILE_ATTRIBUTES && (now & carried) != (attributes & carried)) {
                DWORD wanted = (now & ~carried & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_OFFLINE |
                                                  FILE_ATTRIBUTE_TEMPORARY)) | (attributes & carried);
                if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
                ::SetFileAttributesW(target.c_str(), wanted);
            }
        }
        return result;
    }

    int renameNoReplace(const std::string& from, const std::string& to) override {
        std::wstring source, target;
        if (!wide(from, source) || !wide(to, target)) return -1;
        return Win32Durable::move(source, target, false, Win32Durable::systemCalls());
    }

    int flushFolder(const std::string& folder) override {
        std::wstring path;
        if (!wide(folder, path)) return -1;
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // Folders that can't be opened for writing (no right to, or a file system that refuses)
        // count as done: MOVEFILE_WRITE_THROUGH already waited for the move to reach the disk.
        if (handle == INVALID_HANDLE_VALUE) return 0;
        const bool flushed = ::FlushFileBuffers(handle) != 0;
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        if (flushed || error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
            error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_WRITE_PROTECT)
            return 0;
        return failWith(error);
    }

    // DeleteFileW removes files only, never a folder.
    int remove(const std::string& path) override {
        std::wstring name;
        if (!wide(path, name)) return -1;
        return Win32Durable::remove(name, Win32Durable::systemCalls());
    }

    // CREATE_NEW tests and creates in one step: an existing file is never truncated.
    int createNew(const std::string& path) override {
        std::wstring name;
        if (!wide(path, name)) return -1;
        Win32Private::Security security;
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                          privateWhereShared(name, security), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return failWith(::GetLastError());
        ::CloseHandle(file);
        return 0;
    }
};

}  // namespace

DurableIo& systemDurableIo() {
    static WindowsDurableIo io;
    return io;
}

// Windows has no file-size signal: a write past a quota or the volume's limit already fails
// with an error (ERROR_DISK_FULL, ERROR_FILE_TOO_LARGE) instead of ending the process.
void ignoreFileSizeSignal() {}
