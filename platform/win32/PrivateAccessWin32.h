#pragma once
// The access list the vault gives what must be this user's alone on Windows (src\Saves, drafts\,
// larkvane.log, a document made in a folder that lets others write), and the checks that tell
// whether a file or folder lets anyone else in. Shared by PrivateFolderWin32.cpp,
// DurableIoWin32.cpp and the diagnostic log.
#include <windows.h>

#include <string>
#include <vector>

namespace Win32Private {

// Full control for the user the process runs as, SYSTEM and the Administrators group, inherited
// by what is made inside a folder that has it; nothing taken from the parent.
class Security {
public:
    Security();
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;

    // False when the process's user could not be read; error says why.
    [[nodiscard]] bool ok() const { return built; }
    [[nodiscard]] const std::string& error() const { return failure; }
    // For CreateFileW and CreateDirectoryW; nullptr unless ok.
    [[nodiscard]] SECURITY_ATTRIBUTES* attributes() { return built ? &attributesValue : nullptr; }
    [[nodiscard]] ACL* list() { return built ? reinterpret_cast<ACL*>(listBytes.data()) : nullptr; }
    [[nodiscard]] PSID user() { return built ? userBytes.data() : nullptr; }

private:
    bool built = false;
    std::string failure;
    std::vector<unsigned char> userBytes;
    std::vector<unsigned char> listBytes;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributesValue{};
};

// Gives handle (opened with WRITE_DAC) security's list and stops inheritance from the parent.
// ERROR_SUCCESS or the system's error.
[[nodiscard]] DWORD protect(HANDLE handle, Security& security);

// Whether list lets a SID other than user, SYSTEM and the Administrators write to, delete or
// change the access of what it guards (a missing list lets everyone). Entries that only pass to
// sub-folders count for a folder only when folderEntries is true.
[[nodiscard]] bool othersMayWrite(const ACL* list, PSID user, bool folderEntries = true);

// Whether sid is user, SYSTEM or the Administrators group.
[[nodiscard]] bool isTrusted(PSID sid, PSID user);

// Whether a file made in folder would, by what it inherits, let others write to it: true also
// when folder's list can't be read, so the caller protects the file rather than trust it.
[[nodiscard]] bool folderLetsOthersWrite(const std::wstring& folder, PSID user);

}  // namespace Win32Private
