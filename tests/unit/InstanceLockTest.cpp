/*
 * Claims a saves folder with claimInstance and checks the outcome, the report and the lock object
 * that come back. The fixture gives each test a root folder of its own, so the locks of one test
 * don't meet those of another. A first claim has to stay in scope while a second is tried, because
 * the folder is free again once the claim is destroyed. Two tests use another kind of holder: a
 * forked child that gets killed, and a bare flock on the lock file. The last test puts a link, a
 * pipe and a folder where the lock file belongs.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/InstanceLock.h"

namespace fs = std::filesystem;

namespace {

using Outcome = InstanceClaim::Outcome;

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() / ("larkvane-instance-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(root);
        // Reports are compared as whole strings with paths built from root. The temporary folder
        // may itself be reached through a link, so root is resolved once here.
        root = fs::canonical(root);
    }
    void TearDown() override {
        // With an error code the removal doesn't throw, so a leftover folder can't turn a passed
        // test into a failed one.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
};

TEST_F(InstanceLockTest, SecondStartOnAFolderRaisesTheFirstAndOtherFoldersStartFree) {
    const fs::path saves = root / "one" / "Saves";
    // Only the parent is made here: the claim has to create Saves itself for the permission check
    // below to mean anything.
    fs::create_directories(saves.parent_path());
    const InstanceClaim first = claimInstance(saves.string());
    ASSERT_EQ(first.outcome, Outcome::owner) << first.report;
    EXPECT_EQ(first.report, "");
    // Made for this user alone, with the lock file in it.
    EXPECT_EQ(fs::status(saves).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_regular_file(saves / instanceLockName));
    EXPECT_FALSE(first.lock->takeRaiseRequest());
    // The frame loop may sleep: each request wakes it, before the later start hears the answer.
    std::atomic<int> wakes{0};
    first.lock->onRaise([&wakes] { ++wakes; });

    // Reached through another spelling of the same folder.
    const InstanceClaim second = claimInstance((root / "one" / "." / "Saves" / "").string());
    EXPECT_EQ(second.outcome, Outcome::running);
    EXPECT_EQ(second.report, InstanceReport::raised(saves.string()));
    EXPECT_EQ(second.lock, nullptr);
    EXPECT_TRUE(first.lock->takeRaiseRequest());
    EXPECT_FALSE(first.lock->takeRaiseRequest()) << "one request, one focus request";
    EXPECT_EQ(wakes.load(), 1);

    // Another folder has another lock file, so this start owns it, and the first vault must get no
    // raise request from it.
    const InstanceClaim other = claimInstance((root / "two").string());
    EXPECT_EQ(other.outcome, Outcome::owner) << other.report;
    EXPECT_FALSE(first.lock->takeRaiseRequest());
}

TEST_F(InstanceLockTest, FolderIsFreeOnceItsVaultEnds) {
    const fs::path saves = root / "Saves";
    { const InstanceClaim first = claimInstance(saves.string()); ASSERT_EQ(first.outcome, Outcome::owner); }
    const InstanceClaim again = claimInstance(saves.string());
    EXPECT_EQ(again.outcome, Outcome::owner) << again.report;
}

TEST_F(InstanceLockTest, KilledVaultLeavesNoLockBehind) {
    const fs::path saves = root / "Saves";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // A process of its own is needed because SIGKILL runs no destructors: whatever frees the
    // folder afterwards can't be the claim's own clean-up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const InstanceClaim held = claimInstance(saves.string());
        const char outcome = held.outcome == Outcome::owner ? 'o' : 'x';
        // This byte tells the parent that the claim has been made. Without it the parent could
        // claim the folder first, and the test would fail by timing.
        if (::write(ready[1], &outcome, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char outcome = 0;
    ASSERT_EQ(::read(ready[0], &outcome, 1), 1);
    EXPECT_EQ(outcome, 'o');
    EXPECT_EQ(claimInstance(saves.string()).outcome, Outcome::running);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    // Once waitpid returns, the child has ended and its descriptors are closed, so the next claim
    // doesn't race with its exit.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ::close(ready[0]);
    ::close(ready[1]);
    const InstanceClaim after = claimInstance(saves.string());
    EXPECT_EQ(after.outcome, Outcome::owner) << after.report;
}

TEST_F(InstanceLockTest, HolderThatDoesNotAnswerEndsTheSecondStartWithinTheWait) {
    const fs::path saves = root / "Saves";
    fs::create_directories(saves);
    // A holder of the lock that never listens: a vault that hangs.
    const int held = ::open((saves / instanceLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description, so another opening of the file meets this lock
    // even within the same process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    const InstanceClaim second = claimInstance(saves.string());
    const auto waited = std::chrono::steady_clock::now() - start;
    ::close(held);
    EXPECT_EQ(second.outcome, Outcome::running);
    EXPECT_EQ(second.report, InstanceReport::unanswered(saves.string()));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(InstanceLockTest, LockFileThatIsNoRegularFileIsNeitherFollowedNorWaitedOn) {
    const fs::path target = root / "elsewhere.txt";
    std::ofstream(target) << "kept\n";
    // A link can only have been planted: the vault does not start on it. A pipe or a folder of
    // this user's own leaves the vault running without the lock, as it says.
    struct Row {
        const char* name;
        void (*place)(const fs::path& lockFile, const fs::path& target);
        Outcome outcome;
        const char* report;
    };
    const Row rows[] = {
        {"link", [](const fs::path& lock, const fs::path& to) { fs::create_symlink(to, lock); }, Outcome::refused,
         "is a link"},
        {"pipe", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         Outcome::unguarded, "Cannot lock "},
        {"folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }, Outcome::unguarded,
         "Cannot lock "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path saves = root / row.name;
        fs::create_directories(saves);
        row.place(saves / instanceLockName, target);
        const InstanceClaim claim = claimInstance(saves.string());
        EXPECT_EQ(claim.outcome, row.outcome);
        EXPECT_EQ(claim.lock, nullptr);
        // Only a part of the report is looked for, since the full text may differ from row to row.
        EXPECT_NE(claim.report.find(row.report), std::string::npos) << claim.report;
    }
    // Had a claim written through the link or truncated its target, the text would have changed.
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "kept\n");
}

}  // namespace
