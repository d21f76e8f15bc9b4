// Directory listing with FindFirstFileW/FindNextFileW: names come as UTF-16 and are handed on as
// UTF-8. Symbolic links and junctions are followed to what they lead to, like the Unix lister; a
// broken one is Other. Programs are the files CreateProcessW starts by itself: ".exe" and ".com".
// Batch files (".bat", ".cmd") need the command interpreter, which the program never starts, so
// they are not marked executable.
// Leaves out: hidden and system attributes (such files are listed like any other) and alternate
// data streams.
#include <windows.h>

#include <cwchar>

#include "platform/DirectoryLister.h"
#include "platform/win32/LongPathWin32.h"
#include "platform/win32/TextWin32.h"

namespace {

bool endsWithIgnoringCase(const std::wstring& name, const wchar_t* ending) {
    const std::size_t length = std::wcslen(ending);
    if (name.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        wchar_t c = name[name.size() - length + i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != ending[i]) return false;
    }
    return true;
}

bool isProgramName(const std::wstring& name) {
    return endsWithIgnoringCase(name, L".exe") || endsWithIgnoringCase(name, L".com");
}

// Links (symbolic links and junctions) only: other reparse points are the files themselves
// (cloud placeholders, deduplicated files), and opening those could fetch them from the network.
bool isLink(const WIN32_FIND_DATAW& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

void describe(const std::wstring& folder, const WIN32_FIND_DATAW& found, DirectoryItem& item) {
    DWORD attributes = found.dwFileAttributes;
    if (isLink(found)) {
        const std::wstring path = folder + found.cFileName;
        const HANDLE target = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool reached = target != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(target, &info) &&
                             ::GetFileType(target) == FILE_TYPE_DISK;
        if (target != INVALID_HANDLE_VALUE) ::CloseHandle(target);
        if (!reached) {
            item.kind = ItemKind::Other;  // a broken link, or one to something that is no file
            return;
        }
        attributes = info.dwFileAttributes;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        item.kind = ItemKind::Other;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        item.kind = ItemKind::Folder;
    } else {
        item.kind = ItemKind::File;
        item.executable = isProgramName(found.cFileName);
    }
}

// A drive's root, or a volume mounted on a folder: nothing above it to go back to.
bool isVolumeRoot(const std::wstring& folder) {
    wchar_t root[MAX_PATH + 1] = {};
    wchar_t full[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(folder.c_str(), root, MAX_PATH + 1)) return false;
    const DWORD length = ::GetFullPathNameW(folder.c_str(), MAX_PATH + 1, full, nullptr);
    if (length == 0 || length > MAX_PATH) return false;
    return ::CompareStringOrdinal(root, -1, full, -1, TRUE) == CSTR_EQUAL;
}

class Win32DirectoryLister final : public DirectoryLister {
public:
    bool list(const std::string& directory, std::vector<DirectoryItem>& out) override {
        out.clear();
        std::wstring folder;
        // A long folder takes the "\\?\" form, so its entries' paths (folder + name) keep it too.
        if (directory.empty() || !Win32Path::toSystem(directory, folder)) return false;
        if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
        const std::wstring pattern = folder + L"*";

        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            // Only an empty drive root has no entries at all: every other folder has "." and "..".
            return ::GetLastError() == ERROR_FILE_NOT_FOUND && isVolumeRoot(folder);
        }
        int volumeRoot = -1;  // asked only once a dot entry is seen
        bool ok = true;
        do {
            const bool dotEntry = std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0;
            if (dotEntry) {
                if (volumeRoot < 0) volumeRoot = isVolumeRoot(folder) ? 1 : 0;
                if (volumeRoot == 1) continue;
            }
            DirectoryItem item;
            item.name = Win32Text::toUtf8(found.cFileName, std::wcslen(found.cFileName));
            describe(folder, found, item);
            out.push_back(std::move(item));
        } while (::FindNextFileW(search, &found));
        ok = ::GetLastError() == ERROR_NO_MORE_FILES;
        ::FindClose(search);
        if (!ok) out.clear();
        return ok;
    }
};

}  // namespace

std::unique_ptr<DirectoryLister> makeSystemDirectoryLister() { return std::make_unique<Win32DirectoryLister>(); }
