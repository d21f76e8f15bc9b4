// The vault's private access list on Windows, and the reading of others' rights from a list.
#include "platform/win32/PrivateAccessWin32.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace Win32Private {
namespace {

// Any of these lets the holder change what the file or folder holds or who may.
constexpr ACCESS_MASK writeRights = GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER | DELETE |
                                    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD;

bool wellKnown(WELL_KNOWN_SID_TYPE type, PSID sid) { return ::IsWellKnownSid(sid, type) != FALSE; }

bool tokenUser(std::vector<unsigned char>& sid, std::string& error) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        error = "cannot read this process's user (" + std::to_string(::GetLastError()) + ")";
        return false;
    }
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    bool ok = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    if (ok) {
        const PSID found = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        sid.resize(::GetLengthSid(found));
        ok = ::CopySid(static_cast<DWORD>(sid.size()), sid.data(), found) != FALSE;
    }
    if (!ok) error = "cannot read this process's user (" + std::to_string(::GetLastError()) + ")";
    ::CloseHandle(token);
    return ok;
}

}  // namespace

Security::Security() {
    if (!tokenUser(userBytes, failure)) return;
    BYTE systemSid[SECURITY_MAX_SID_SIZE];
    BYTE adminsSid[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof systemSid;
    DWORD adminsSize = sizeof adminsSid;
    if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &systemSize) ||
        !::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, adminsSid, &adminsSize)) {
        failure = "cannot name SYSTEM and the Administrators (" + std::to_string(::GetLastError()) + ")";
        return;
    }
    const PSID members[] = {userBytes.data(), systemSid, adminsSid};
    DWORD size = sizeof(ACL);
    for (const PSID member : members) size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(member);
    listBytes.assign((size + 3) & ~3u, 0);
    ACL* const acl = reinterpret_cast<ACL*>(listBytes.data());
    if (!::InitializeAcl(acl, static_cast<DWORD>(listBytes.size()), ACL_REVISION)) {
        failure = "cannot build an access list (" + std::to_string(::GetLastError()) + ")";
        return;
    }
    for (const PSID member : members) {
        if (!::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_ALL,
                                     member)) {
            failure = "cannot build an access list (" + std::to_string(::GetLastError()) + ")";
            return;
        }
    }
    if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        failure = "cannot build a security descriptor (" + std::to_string(::GetLastError()) + ")";
        return;
    }
    attributesValue.nLength = sizeof attributesValue;
    attributesValue.lpSecurityDescriptor = &descriptor;
    attributesValue.bInheritHandle = FALSE;
    built = true;
}

DWORD protect(HANDLE handle, Security& security) {
    if (!security.ok()) return ERROR_INVALID_SECURITY_DESCR;
    return ::SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, security.list(), nullptr);
}

bool isTrusted(PSID sid, PSID user) {
    // CREATOR OWNER stands for whoever makes a file inside: this user, here.
    return (user != nullptr && ::EqualSid(sid, user)) || wellKnown(WinLocalSystemSid, sid) ||
           wellKnown(WinBuiltinAdministratorsSid, sid) || wellKnown(WinCreatorOwnerSid, sid);
}

bool othersMayWrite(const ACL* list, PSID user, bool folderEntries) {
    if (list == nullptr) return true;
    ACL_SIZE_INFORMATION info{};
    if (!::GetAclInformation(const_cast<ACL*>(list), &info, sizeof info, AclSizeInformation)) return true;
    for (DWORD i = 0; i < info.AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(const_cast<ACL*>(list), i, &entry)) return true;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const bool inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        const bool reachesFiles = (header->AceFlags & OBJECT_INHERIT_ACE) != 0;
        if (inheritOnly && !(folderEntries && reachesFiles)) continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & writeRights) == 0) continue;
        if (!isTrusted(const_cast<DWORD*>(&allowed->SidStart), user)) return true;
    }
    return false;
}

bool folderLetsOthersWrite(const std::wstring& folder, PSID user) {
    ACL* list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return true;
    // What a new file inherits: the entries passed on to files.
    bool others = list == nullptr;
    ACL_SIZE_INFORMATION info{};
    if (!others && ::GetAclInformation(list, &info, sizeof info, AclSizeInformation)) {
        for (DWORD i = 0; i < info.AceCount && !others; ++i) {
            void* entry = nullptr;
            if (!::GetAce(list, i, &entry)) {
                others = true;
                break;
            }
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & OBJECT_INHERIT_ACE) == 0) continue;
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            if ((allowed->Mask & writeRights) != 0 && !isTrusted(const_cast<DWORD*>(&allowed->SidStart), user))
                others = true;
        }
    }
    ::LocalFree(descriptor);
    return others;
}

}  // namespace Win32Private
