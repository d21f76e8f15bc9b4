// The process object's access list and the library search order (System32 only). The access list gives the
// user's other processes only SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION and
// PROCESS_TERMINATE: no PROCESS_VM_READ, no handle duplication, no injected thread. It is
// protected, so nothing is inherited into it.
// The process's error mode keeps the system's error dialogs away (a removed card's "no disk").
// Leaves out: the owner's implicit READ_CONTROL and WRITE_DAC (Windows grants them to the
// owner whatever the list says, so a process of the same user can rewrite the list first) and
// processes holding SeDebugPrivilege, which no access list stops.
#include <windows.h>

#include <aclapi.h>

#include <vector>

#include "platform/ProcessHardening.h"

namespace {

// The calling user's SID, copied out of the process token; empty when the token can't be read.
std::vector<unsigned char> userSid(DWORD& error) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        error = ::GetLastError();
        return {};
    }
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    std::vector<unsigned char> sid;
    if (size != 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        const PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
        const auto* bytes = static_cast<const unsigned char*>(user);
        sid.assign(bytes, bytes + ::GetLengthSid(user));
    } else {
        error = ::GetLastError();
    }
    ::CloseHandle(token);
    return sid;
}

DWORD restrictProcessAccess() {
    DWORD error = ERROR_SUCCESS;
    std::vector<unsigned char> sid = userSid(error);
    if (sid.empty()) return error;
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + static_cast<DWORD>(sid.size());
    std::vector<unsigned char> aclBytes(aclSize);
    ACL* acl = reinterpret_cast<ACL*>(aclBytes.data());
    if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !::AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                               sid.data())) {
        return ::GetLastError();
    }
    return ::SetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT,
                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                             nullptr);
}

}  // namespace

bool hardenProcess(std::ostream& report) {
    bool all = true;
    // First: every library loaded from now on by name (SFML's, the OpenGL driver's, a COM
    // server's) comes from System32 only, never from the program's or the working folder, which
    // a download can land in. The delay-loaded imports go there whatever the order
    // (SystemLibrariesWin32.cpp).
    if (!::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        report << "Libraries may still load from the program's folder (SetDefaultDllDirectories: error "
               << ::GetLastError() << ")\n";
        all = false;
    }
    // For the whole process and every thread it starts: a drive without its medium (a card
    // reader whose card was taken out) fails a listing, read or save with an error instead of the
    // system's "There is no disk in the drive" dialog, which would come again on every retry.
    // Returns the previous mode and can't fail.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (const DWORD error = restrictProcessAccess(); error != ERROR_SUCCESS) {
        report << "The vault's memory stays readable by the user's other programs (process access list: error "
               << error << ")\n";
        all = false;
    }
    // A load by the altered search order (LOAD_WITH_ALTERED_SEARCH_PATH, which the default
    // directories don't govern) still leaves out the working folder, and SearchPath looks there
    // only after the system's.
    if (!::SetDllDirectoryW(L"")) {
        report << "Libraries may still load from the working folder (SetDllDirectory: error " << ::GetLastError()
               << ")\n";
        all = false;
    }
    if (!::SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT)) {
        report << "Programs and files may still be found in the working folder first (SetSearchPathMode: error "
               << ::GetLastError() << ")\n";
        all = false;
    }
    return all;
}
