/*
 * Claims save folders through claimInstance and checks who gets them: the first claim on a folder
 * becomes its owner, and a later one only asks that owner to come to the front. The request
 * travels over a pipe and is picked up by takeRaiseRequest on the owner's lock. A claim object
 * keeps its folder for as long as it lives, so the tests control ownership through scope. Each
 * test works below a random temporary folder.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "platform/InstanceLock.h"

namespace fs = std::filesystem;

namespace {

using Outcome = InstanceClaim::Outcome;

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

}  // namespace
