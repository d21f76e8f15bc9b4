#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "platform/InstanceLock.h"
#include "platform/win32/InstanceChannelWin32.h"
#include "platform/win32/TextWin32.h"

namespace fs = std::filesystem;

namespace {

using Outcome = InstanceClaim::Outcome;
using Win32Instance::ServerFacts;
using Win32Instance::Verdict;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Another process that took the folder's channel name first (tests/win32/tools/squat_pipe.cpp).
class Squatter {
public:
    Squatter(const fs::path& folder, const fs::path& log) : log(log) {
        std::wstring program;
        EXPECT_TRUE(Win32Text::toWide(LARKVANE_SQUAT_PIPE, program));
        std::wstring command = L"\"" + program + L"\" \"" + fs::absolute(folder).wstring() + L"\" \"" + log.wstring() + L"\" 120000";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
            ADD_FAILURE() << "cannot start the squatter: error " << ::GetLastError();
            return;
        }
        ::CloseHandle(started.hThread);
        process = started.hProcess;
        id = started.dwProcessId;
    }
    ~Squatter() {
        if (process == nullptr) return;
        if (::WaitForSingleObject(process, 0) != WAIT_OBJECT_0) ::TerminateProcess(process, 3);
        ::WaitForSingleObject(process, 10000);
        ::CloseHandle(process);
    }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    // Whether it said within the time that it listens under the name.
    ::testing::AssertionResult listening() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (readAll(log).find("squatting ") == std::string::npos) {
            if (process == nullptr || ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
                return ::testing::AssertionFailure() << "the squatter ended before it listened";
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return ::testing::AssertionFailure() << "the squatter did not listen within 30 s";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionSuccess();
    }

    fs::path log;
    HANDLE process = nullptr;
    DWORD id = 0;
};

class InstanceLockWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() / ("larkvane-instance-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(root);
    }
    void TearDown() override {
        // The overload with an error code doesn't throw, so a file that is still open can't turn
        // the clean-up into a test failure.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The folder as the claim reports it: its full path.
    static std::string full(const fs::path& folder) { return fs::absolute(folder).string(); }

    fs::path root;
};

TEST_F(InstanceLockWin32Test, SecondStartOnAFolderRaisesTheFirstAndOtherFoldersStartFree) {
    const fs::path saves = root / "one" / "Saves";
    // Only the parent is made here; the claim has to create Saves itself before it can put the
    // lock file in it.
    fs::create_directories(saves.parent_path());
    const InstanceClaim first = claimInstance(saves.string());
    ASSERT_EQ(first.outcome, Outcome::owner) << first.report;
    EXPECT_EQ(first.report, "");
    EXPECT_TRUE(fs::is_regular_file(saves / instanceLockName));
    // Claiming a free folder must not count as a request to raise its window.
    EXPECT_FALSE(first.lock->takeRaiseRequest());

    // Spelt in other letter case: the same folder to Windows, so the same pipe.
    std::string shouted = saves.string();
    for (char& c : shouted) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const InstanceClaim second = claimInstance(shouted);
    EXPECT_EQ(second.outcome, Outcome::running);
    // The report repeats the folder as the second caller spelt it, not as the owner did.
    EXPECT_EQ(second.report, InstanceReport::raised(full(shouted)));
    EXPECT_EQ(second.lock, nullptr);
    // Taking a request also clears it, so the next call returns false until another start asks.
    EXPECT_TRUE(first.lock->takeRaiseRequest());
    EXPECT_FALSE(first.lock->takeRaiseRequest()) << "one request, one focus request";

    // The pipe takes the next caller too.
    EXPECT_EQ(claimInstance(saves.string()).outcome, Outcome::running);
    EXPECT_TRUE(first.lock->takeRaiseRequest());

    const InstanceClaim other = claimInstance((root / "two").string());
    EXPECT_EQ(other.outcome, Outcome::owner) << other.report;
    EXPECT_TRUE(fs::is_directory(root / "two"));
}

TEST_F(InstanceLockWin32Test, FolderIsFreeOnceItsVaultEnds) {
    const fs::path saves = root / "Saves";
    { const InstanceClaim first = claimInstance(saves.string()); ASSERT_EQ(first.outcome, Outcome::owner); }
    // The first claim ended with the block above, which released the folder. Its lock file may
    // still exist and must not count as a holder.
    const InstanceClaim again = claimInstance(saves.string());
    EXPECT_EQ(again.outcome, Outcome::owner) << again.report;
}

TEST_F(InstanceLockWin32Test, HolderThatDoesNotAnswerEndsTheSecondStartWithinTheWait) {
    const fs::path saves = root / "Saves";
    fs::create_directories(saves);
    // A holder of the lock that never listens: a vault that hangs.
    const HANDLE held = ::CreateFileW((saves / instanceLockName).wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OVERLAPPED region{};
    // Locks one byte at offset 0. The file is opened with read and write sharing, so the claim can
    // still open it and fails only at the lock.
    ASSERT_TRUE(::LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &region));
    const auto start = std::chrono::steady_clock::now();
    const InstanceClaim second = claimInstance(saves.string());
    // Taken before the checks, so that only the claim is measured.
    const auto waited = std::chrono::steady_clock::now() - start;
    ::CloseHandle(held);
    EXPECT_EQ(second.outcome, Outcome::running);
    EXPECT_EQ(second.report, InstanceReport::unanswered(full(saves)));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(InstanceLockWin32Test, LockFileThatIsAFolderIsRefused) {
    const fs::path saves = root / "Saves";
    // Puts a folder where the lock file belongs, so it can't be opened as a file. The outcome is
    // unguarded, not running: nobody holds the folder, but it can't be locked either.
    fs::create_directories(saves / instanceLockName);
    const InstanceClaim claim = claimInstance(saves.string());
    EXPECT_EQ(claim.outcome, Outcome::unguarded);
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_NE(claim.report.find("Cannot lock " + saves.string()), std::string::npos) << claim.report;
}

TEST_F(InstanceLockWin32Test, ChannelIsTheFirstOfItsNameForThisUserAloneAndTheLockNamesItsHolder) {
    const fs::path saves = root / "Saves";
    const InstanceClaim first = claimInstance(saves.string());
    ASSERT_EQ(first.outcome, Outcome::owner) << first.report;
    EXPECT_EQ(first.report, "");
    const std::wstring sid = Win32Instance::currentUserSid();
    ASSERT_NE(sid, L"");
    const std::wstring name = Win32Instance::pipeNameFor(saves.string());
    EXPECT_EQ(name, Win32Instance::pipeName(sid, fs::absolute(saves).wstring()));

    // Nobody adds an instance to the vault's name, asking to be the first or not.
    for (const DWORD first_instance : {DWORD{0}, DWORD{FILE_FLAG_FIRST_PIPE_INSTANCE}}) {
        const HANDLE other = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | first_instance, PIPE_TYPE_BYTE,
                                                PIPE_UNLIMITED_INSTANCES, 64, 64, 0, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "flags " << first_instance;
        if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
    }

    // Its access list: one entry, all access for this user, nothing inherited.
    const HANDLE channel = Win32Instance::openChannel(name);
    ASSERT_NE(channel, INVALID_HANDLE_VALUE) << ::GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetSecurityInfo(channel, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                &descriptor),
              DWORD{ERROR_SUCCESS});
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0);
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    void* entry = nullptr;
    ASSERT_TRUE(::GetAce(dacl, 0, &entry));
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    PSID user = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(sid.c_str(), &user));
    EXPECT_TRUE(::EqualSid(user, const_cast<DWORD*>(&allowed->SidStart)));
    ::LocalFree(user);
    ::LocalFree(descriptor);

    // The process behind it is this one, which the lock file names: a later start trusts it.
    const HANDLE lockFile = ::CreateFileW((saves / instanceLockName).wstring().c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lockFile, INVALID_HANDLE_VALUE);
    const ServerFacts facts = Win32Instance::serverFacts(channel, Win32Instance::readHolder(lockFile));
    ::CloseHandle(lockFile);
    ::CloseHandle(channel);
    EXPECT_EQ(facts.processId, ::GetCurrentProcessId());
    EXPECT_EQ(facts.holderId, ::GetCurrentProcessId());
    EXPECT_EQ(facts.user, sid);
    EXPECT_EQ(Win32Instance::judge(facts, sid), Verdict::trusted);
}

TEST_F(InstanceLockWin32Test, ProcessThatTookTheChannelNameFirstIsToldNothingAndTheSecondStartFails) {
    const fs::path saves = root / "Saves";
    fs::create_directories(saves);
    const Squatter squatter(saves, root / "squatter.log");
    ASSERT_TRUE(squatter.listening());

    // The vault still holds its folder; later starts can't reach it, and it says why.
    const InstanceClaim first = claimInstance(saves.string());
    ASSERT_EQ(first.outcome, Outcome::owner) << first.report;
    EXPECT_EQ(first.report, InstanceReport::unreachable(full(saves), "another process holds the name of its channel"));

    const auto start = std::chrono::steady_clock::now();
    const InstanceClaim second = claimInstance(saves.string());
    const auto waited = std::chrono::steady_clock::now() - start;
    ServerFacts facts;
    facts.processKnown = true;
    facts.processId = squatter.id;
    facts.holderId = ::GetCurrentProcessId();
    EXPECT_EQ(second.outcome, Outcome::refused);
    EXPECT_EQ(second.lock, nullptr);
    EXPECT_EQ(second.report,
              InstanceReport::untrusted(full(saves), Win32Instance::distrust(Verdict::notHolder, facts)));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(readAll(squatter.log).find("heard"), std::string::npos) << readAll(squatter.log);
    EXPECT_FALSE(first.lock->takeRaiseRequest());
}

// Wine runs every process as one user, so another user's process is scripted here.
TEST(InstanceChannelWin32, LaterStartTrustsOnlyThisUsersProcessThatHoldsTheFolder) {
    const std::wstring own = L"S-1-5-21-1-2-3-1001";
    const std::wstring other = L"S-1-5-21-1-2-3-1002";
    struct Case {
        const char* what;
        bool processKnown;
        unsigned long processId;
        std::wstring user;
        unsigned long holderId;
        std::wstring ownUser;
        Verdict verdict;
    };
    const Case cases[] = {
        {"the holder itself", true, 40, own, 40, own, Verdict::trusted},
        {"another user's process, even named as holder", true, 40, other, 40, own, Verdict::otherUser},
        {"a process whose token can't be opened", true, 40, L"", 40, own, Verdict::unidentified},
        {"a server the system does not name", false, 0, L"", 40, own, Verdict::unidentified},
        {"this user's own unreadable token", true, 40, own, 40, L"", Verdict::unidentified},
        {"this user's process that is not the holder", true, 41, own, 40, own, Verdict::notHolder},
        {"a lock file that names nobody", true, 40, own, 0, own, Verdict::notHolder},
    };
    for (const Case& c : cases) {
        ServerFacts facts;
        facts.processKnown = c.processKnown;
        facts.processId = c.processId;
        facts.user = c.user;
        facts.holderId = c.holderId;
        EXPECT_EQ(Win32Instance::judge(facts, c.ownUser), c.verdict) << c.what;
        EXPECT_EQ(Win32Instance::distrust(c.verdict, facts).empty(), c.verdict == Verdict::trusted) << c.what;
    }
    ServerFacts stranger;
    stranger.processKnown = true;
    stranger.processId = 40;
    stranger.user = other;
    EXPECT_EQ(Win32Instance::distrust(Verdict::otherUser, stranger),
              "process 40, which answers on its channel, runs as S-1-5-21-1-2-3-1002, not as this user");
}

TEST(InstanceChannelWin32, PipeNameCarriesTheUserAndTheFolderWhateverItsCase) {
    const std::wstring one = L"S-1-5-21-1-2-3-1001";
    const std::wstring name = Win32Instance::pipeName(one, L"C:\\Vault\\src\\Saves");
    EXPECT_EQ(name.rfind(L"\\\\.\\pipe\\larkvane-" + one + L"-", 0), 0u) << Win32Text::toUtf8(name);
    EXPECT_EQ(name, Win32Instance::pipeName(one, L"c:\\vault\\SRC\\saves"));
    EXPECT_NE(name, Win32Instance::pipeName(L"S-1-5-21-1-2-3-1002", L"C:\\Vault\\src\\Saves"));
    EXPECT_NE(name, Win32Instance::pipeName(one, L"C:\\Vault\\src\\Saves2"));
}

TEST_F(InstanceLockWin32Test, LockFileRecordsItsHolderAndAnythingElseNamesNobody) {
    const fs::path path = root / "lock";
    const struct {
        std::string content;
        unsigned long holder;
    } cases[] = {
        {std::string(1, '\0') + "123\n", 123}, {std::string(1, '\0') + "123", 0}, {std::string(1, '\0') + "12a\n", 0},
        {std::string(1, '\0') + "\n", 0},      {"", 0},                            {std::string(1, '\0') + "99999999999\n", 0},
    };
    for (const auto& c : cases) {
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content; }
        const HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Win32Instance::readHolder(file), c.holder) << c.content;
        // Recording cuts whatever longer record was there.
        EXPECT_TRUE(Win32Instance::recordHolder(file));
        EXPECT_EQ(Win32Instance::readHolder(file), ::GetCurrentProcessId());
        ::CloseHandle(file);
        EXPECT_EQ(readAll(path).substr(1), std::to_string(::GetCurrentProcessId()) + "\n");
    }
}

// Windows gives the server an identification token only; Wine impersonates at any level asked,
// so there the level can't be seen.
TEST(InstanceChannelWin32, LaterStartLetsTheServerIdentifyItButNotActAsIt) {
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
        GTEST_SKIP() << "Wine does not keep a client's impersonation level";
    }
    const std::wstring name = L"\\\\.\\pipe\\larkvane-test-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const HANDLE client = Win32Instance::openChannel(name);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    DWORD moved = 0;
    char byte = 'x';
    ASSERT_TRUE(::WriteFile(client, &byte, 1, &moved, nullptr));
    ASSERT_TRUE(::ReadFile(server, &byte, 1, &moved, nullptr));
    ASSERT_TRUE(::ImpersonateNamedPipeClient(server));
    HANDLE token = nullptr;
    const BOOL opened = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    ::RevertToSelf();
    ASSERT_TRUE(opened);
    SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
    DWORD size = 0;
    EXPECT_TRUE(::GetTokenInformation(token, TokenImpersonationLevel, &level, sizeof level, &size));
    EXPECT_EQ(level, SecurityIdentification);
    ::CloseHandle(token);
    ::CloseHandle(client);
    ::CloseHandle(server);
}

}  // namespace
