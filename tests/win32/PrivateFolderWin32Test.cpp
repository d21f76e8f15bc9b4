// The access lists the vault sets on Windows (src\Saves, drafts\, larkvane.log, a document made
// where its folder lets others write) read back through the system, and the refusal of a vault
// file that others may change. Wine keeps and returns the lists a program sets; it does not
// enforce them against another user, which only a real Windows can show.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <string>
#include <vector>

#include "platform/DurableIo.h"
#include "platform/PrivateFolder.h"
#include "platform/win32/DiagnosticLogWin32.h"
#include "platform/win32/PrivateAccessWin32.h"
#include "platform/win32/TextWin32.h"

namespace {

std::string narrow(const std::wstring& wide) { return Win32Text::toUtf8(wide); }

// Wine keeps the entries of a list but not its "protected" mark, which only Windows can show.
bool underWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// What a list says, read back from the system.
struct Reading {
    bool protectedList = false;
    bool othersMayWrite = true;
    int entries = -1;
};

Reading readBack(const std::wstring& path) {
    Reading reading;
    ACL* list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return reading;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    reading.protectedList = (control & SE_DACL_PROTECTED) != 0;
    Win32Private::Security security;
    reading.othersMayWrite = Win32Private::othersMayWrite(list, security.user());
    ACL_SIZE_INFORMATION info{};
    if (list != nullptr && ::GetAclInformation(list, &info, sizeof info, AclSizeInformation))
        reading.entries = static_cast<int>(info.AceCount);
    ::LocalFree(descriptor);
    return reading;
}

// Gives path a list that lets Everyone change it (and, for a folder, what is made inside).
void openToEveryone(const std::wstring& path) {
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    ASSERT_TRUE(::CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
    ACL* list = nullptr;
    ASSERT_EQ(::SetEntriesInAclW(1, &access, nullptr, &list), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(::SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, list, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    ::LocalFree(list);
    ASSERT_TRUE(readBack(path).othersMayWrite) << "the list did not take";
}

void writeFile(const std::wstring& path, const std::string& content) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
}

class PrivateFolderWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
        root = std::wstring(base) + L"lv-private " + std::to_wstring(::GetCurrentProcessId());
        ASSERT_TRUE(::CreateDirectoryW(root.c_str(), nullptr));
    }
    void TearDown() override {
        for (const std::wstring& file : made) ::DeleteFileW(file.c_str());
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::RemoveDirectoryW(it->c_str());
        ::RemoveDirectoryW(root.c_str());
    }
    std::wstring file(const std::wstring& name) {
        made.push_back(root + L"\\" + name);
        return made.back();
    }
    std::wstring folder(const std::wstring& name) {
        folders.push_back(root + L"\\" + name);
        return folders.back();
    }
    std::wstring root;
    std::vector<std::wstring> made, folders;
};

// Made new or found open to everyone, the folder ends with the user, SYSTEM and the
// Administrators only, and nothing from its parent.
TEST_F(PrivateFolderWin32Test, FolderGetsItsOwnListMadeOrCorrected) {
    const std::wstring fresh = folder(L"Saves");
    const std::wstring shared = folder(L"Shared Saves");
    ASSERT_TRUE(::CreateDirectoryW(shared.c_str(), nullptr));
    openToEveryone(shared);
    for (const std::wstring& path : {fresh, shared}) {
        SCOPED_TRACE(narrow(path));
        std::string error;
        ASSERT_TRUE(PrivateFolder::ensure(narrow(path), error)) << error;
        const Reading reading = readBack(path);
        EXPECT_TRUE(reading.protectedList || underWine());
        EXPECT_FALSE(reading.othersMayWrite);
        EXPECT_EQ(reading.entries, 3);
    }
    // A file, not a folder, in its place is refused.
    const std::wstring notFolder = file(L"Not a folder");
    writeFile(notFolder, "x");
    std::string error;
    EXPECT_FALSE(PrivateFolder::ensure(narrow(notFolder), error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
}

// The log is made with the folder's list, and one left open by an older build is corrected.
TEST_F(PrivateFolderWin32Test, LogIsTheUsersAlone) {
    const std::wstring fresh = file(L"larkvane.log");
    const std::wstring older = file(L"older.log");
    writeFile(older, "older line\n");
    openToEveryone(older);
    for (const std::wstring& path : {fresh, older}) {
        SCOPED_TRACE(narrow(path));
        {
            DiagnosticLog log(path, 1024);
            ASSERT_TRUE(log.isOpen());
        }
        const Reading reading = readBack(path);
        EXPECT_TRUE(reading.protectedList || underWine());
        EXPECT_FALSE(reading.othersMayWrite);
    }
}

// A vault file others may change is not read; the same text under the private list is.
TEST_F(PrivateFolderWin32Test, VaultFileOthersMayChangeIsRefused) {
    const std::wstring saves = folder(L"Saves");
    std::string error;
    ASSERT_TRUE(PrivateFolder::ensure(narrow(saves), error)) << error;
    const std::wstring record = saves + L"\\loginInfo.txt";
    made.insert(made.begin(), record);
    writeFile(record, "Stage: 1\n");

    std::string content;
    bool refused = true;
    Win32Private::Security security;
    ASSERT_TRUE(security.ok()) << security.error();
    const HANDLE handle = ::CreateFileW(record.c_str(), READ_CONTROL | WRITE_DAC, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Win32Private::protect(handle, security), static_cast<DWORD>(ERROR_SUCCESS));
    ::CloseHandle(handle);
    EXPECT_EQ(PrivateFolder::readOwn(narrow(record), 1024, content, error, &refused), DurableFile::ReadResult::read)
        << error;
    EXPECT_FALSE(refused);
    EXPECT_EQ(content, "Stage: 1\n");
    EXPECT_TRUE(PrivateFolder::acceptable(narrow(record), error)) << error;

    openToEveryone(record);
    EXPECT_EQ(PrivateFolder::readOwn(narrow(record), 1024, content, error, &refused), DurableFile::ReadResult::failed);
    EXPECT_TRUE(refused);
    EXPECT_EQ(content, "");
    EXPECT_NE(error.find("may be changed by other users"), std::string::npos) << error;
    EXPECT_FALSE(PrivateFolder::acceptable(narrow(record), error));
}

// A document made where the folder lets everyone write gets the vault's list; one made where the
// folder's own list keeps others out is left with what the folder gives.
TEST_F(PrivateFolderWin32Test, NewDocumentInASharedFolderIsTheUsersAlone) {
    const std::wstring shared = folder(L"Shared");
    ASSERT_TRUE(::CreateDirectoryW(shared.c_str(), nullptr));
    openToEveryone(shared);
    Win32Private::Security security;
    ASSERT_TRUE(security.ok()) << security.error();
    // The rule that decides: what the folder passes on to files. Wine does not pass a folder's
    // entries on to new files, so only Windows shows the inherited right itself.
    EXPECT_TRUE(Win32Private::folderLetsOthersWrite(shared, security.user()));
    const std::wstring plan = shared + L"\\plan.txt";
    made.insert(made.begin(), plan);
    ASSERT_EQ(systemDurableIo().createNew(narrow(plan)), 0);
    Reading reading = readBack(plan);
    EXPECT_TRUE(reading.protectedList || underWine());
    EXPECT_FALSE(reading.othersMayWrite);

    std::string staged = narrow(shared) + "\\.plan.txt.XXXXXX";
    const int fd = systemDurableIo().createTemporary(staged);
    ASSERT_GE(fd, 0);
    systemDurableIo().close(fd);
    std::wstring stagedWide;
    ASSERT_TRUE(Win32Text::toWide(staged, stagedWide));
    made.insert(made.begin(), stagedWide);
    reading = readBack(stagedWide);
    EXPECT_TRUE(reading.protectedList || underWine()) << "an export's staged file";
    EXPECT_FALSE(reading.othersMayWrite);

    const std::wstring own = folder(L"Own");
    std::string error;
    ASSERT_TRUE(PrivateFolder::ensure(narrow(own), error)) << error;
    EXPECT_FALSE(Win32Private::folderLetsOthersWrite(own, security.user()));
    const std::wstring note = own + L"\\note.txt";
    made.insert(made.begin(), note);
    ASSERT_EQ(systemDurableIo().createNew(narrow(note)), 0);
    EXPECT_FALSE(readBack(note).othersMayWrite);
}

}  // namespace
