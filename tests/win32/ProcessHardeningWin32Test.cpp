#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>

#include <sstream>
#include <string>

#include "platform/ProcessHardening.h"

namespace {

int linesOf(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

// Hardens the test process itself (for the rest of its run; nothing here loads libraries from the
// working folder or opens its own process), then reads back what Windows now holds.
TEST(ProcessHardeningWin32Test, EveryStepTakesOrIsReportedAndTheAccessListIsTheUsersNarrowOne) {
    std::ostringstream report;
    const bool all = hardenProcess(report);
    EXPECT_EQ(all, report.str().empty()) << report.str();
    EXPECT_LE(linesOf(report.str()), 3);
    if (!all) std::cout << "refused under this system: " << report.str();
    EXPECT_TRUE(all) << "Wine and Windows both take every step";

    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &acl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(acl, nullptr);
    ASSERT_EQ(acl->AceCount, 1);
    void* entry = nullptr;
    ASSERT_TRUE(::GetAce(acl, 0, &entry));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, static_cast<ACCESS_MASK>(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE));
    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    unsigned char user[256];
    DWORD size = sizeof user;
    ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user, size, &size));
    ::CloseHandle(token);
    EXPECT_TRUE(::EqualSid(const_cast<DWORD*>(&allowed->SidStart), reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
    ::LocalFree(descriptor);

    // Opened by its id, as another program of the user would, it no longer lends its memory.
    const HANDLE reader = ::OpenProcess(PROCESS_VM_READ, FALSE, ::GetCurrentProcessId());
    const DWORD readerError = ::GetLastError();
    EXPECT_EQ(reader, nullptr);
    if (reader != nullptr) {
        ::CloseHandle(reader);
    } else {
        EXPECT_EQ(readerError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }

    // No "There is no disk in the drive" dialog, in this thread or any other.
    const UINT quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    EXPECT_EQ(::GetErrorMode() & quiet, quiet);

    // The safe search order was made permanent: it can't be turned off again.
    EXPECT_FALSE(::SetSearchPathMode(BASE_SEARCH_PATH_DISABLE_SAFE_SEARCHMODE));
}

}  // namespace
