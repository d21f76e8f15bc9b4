// The vault's private folder and the files read back from it: who owns them, who may change
// them and what stands in their place decides whether they are used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "auth/LoginRecordStore.h"
#include "documents/Options.h"
#include "platform/DurableIo.h"
#include "platform/InstanceLock.h"
#include "platform/PrivateFolder.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using DurableFile::ReadResult;

// A user id that is not this process's: only root can give a file to it.
constexpr uid_t otherUser = 4242;
bool canChown() { return ::geteuid() == 0; }

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

uid_t ownerOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_uid;
}

enum class Kind { file, link, fifo, folder, missing };
enum class Owner { self, other };

// Puts what a row names at path: a file of content, or a link to one, with owner and mode.
void place(const fs::path& path, Kind kind, Owner owner, mode_t mode) {
    const fs::path target = path.string() + ".target";
    switch (kind) {
        case Kind::missing: return;
        case Kind::file: writeFile(path, "App lock (min): 9\n"); break;
        case Kind::link:
            writeFile(target, "App lock (min): 9\n");
            fs::create_symlink(target.filename(), path);
            break;
        case Kind::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case Kind::folder: fs::create_directory(path); break;
    }
    if (kind != Kind::link) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    if (owner == Owner::other) {
        ASSERT_EQ(::lchown(path.c_str(), otherUser, static_cast<gid_t>(-1)), 0);
    }
}

class PrivateFolderTest : public ::testing::Test {
protected:
    SandboxDirectory sandbox;
};

// Each vault file the same way: read only when this user's, a regular file and changeable by
// nobody else; everything else is refused without being opened for long or waited on.
TEST_F(PrivateFolderTest, VaultFilesAreReadOnlyWhenThisUsersAloneTable) {
    const struct Row {
        const char* name;
        Kind kind;
        Owner owner;
        mode_t mode;
        ReadResult result;
        bool refused;
        const char* why;  // in error; empty: no error expected
    } rows[] = {
        {"own, private", Kind::file, Owner::self, 0600, ReadResult::read, false, ""},
        {"own, readable by others", Kind::file, Owner::self, 0644, ReadResult::read, false, ""},
        {"own, group may write", Kind::file, Owner::self, 0660, ReadResult::failed, true, "may be changed by other users"},
        {"own, others may write", Kind::file, Owner::self, 0666, ReadResult::failed, true,
         "may be changed by other users"},
        {"another user's, private", Kind::file, Owner::other, 0600, ReadResult::failed, true,
         "belongs to another user"},
        {"another user's, readable", Kind::file, Owner::other, 0644, ReadResult::failed, true,
         "belongs to another user"},
        {"a link to an own file", Kind::link, Owner::self, 0600, ReadResult::failed, true, "is a link"},
        {"a FIFO, never waited on", Kind::fifo, Owner::self, 0600, ReadResult::notRegular, false,
         "not a regular file"},
        {"a folder", Kind::folder, Owner::self, 0700, ReadResult::notRegular, false, "not a regular file"},
        {"missing", Kind::missing, Owner::self, 0600, ReadResult::missing, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.owner == Owner::other && !canChown()) {
            std::cout << "skipped row \"" << row.name << "\": giving a file to another user needs root\n";
            continue;
        }
        const fs::path path = fs::path("src/Saves") / (std::string("file-") + std::to_string(&row - rows));
        place(path, row.kind, row.owner, row.mode);

        std::string content = "stale", error;
        bool refused = !row.refused;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(PrivateFolder::readOwn(path.string(), 1024, content, error, &refused), row.result);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "waited on the file";
        EXPECT_EQ(refused, row.refused);
        EXPECT_EQ(content, row.result == ReadResult::read ? "App lock (min): 9\n" : "");
        if (*row.why != '\0') {
            EXPECT_NE(error.find(row.why), std::string::npos) << error;
        }
        if (row.refused) {
            EXPECT_NE(error.find(path.string()), std::string::npos) << "names the file: " << error;
        }

        // The start-up check agrees with the reader: what is refused, or is no file at all, fails.
        std::string why;
        const bool takes = row.result == ReadResult::read || row.result == ReadResult::missing;
        EXPECT_EQ(PrivateFolder::acceptable(path.string(), why), takes) << why;
    }
}

// Made or corrected to 0700 whatever the umask; never taken when it is a link or someone else's.
TEST_F(PrivateFolderTest, FolderIsMadeOrCorrectedToPrivateTable) {
    const struct Row {
        const char* name;
        Kind kind;
        Owner owner;
        mode_t mode;
        bool taken;
        const char* why;
    } rows[] = {
        {"missing", Kind::missing, Owner::self, 0, true, ""},
        {"own, open to all", Kind::folder, Owner::self, 0777, true, ""},
        {"own, group may enter", Kind::folder, Owner::self, 0750, true, ""},
        {"own, sticky and set-group", Kind::folder, Owner::self, 03770, true, ""},
        {"another user's", Kind::folder, Owner::other, 0700, false, "belongs to another user"},
        {"another user's, open to all", Kind::folder, Owner::other, 0777, false, "belongs to another user"},
        {"a link to an own folder", Kind::link, Owner::self, 0, false, "is a link"},
        {"a file", Kind::file, Owner::self, 0600, false, "is not a folder"},
    };
    const mode_t previous = ::umask(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.owner == Owner::other && !canChown()) {
            std::cout << "skipped row \"" << row.name << "\": giving a folder to another user needs root\n";
            continue;
        }
        const fs::path folder = fs::path("src") / (std::string("folder-") + std::to_string(&row - rows));
        if (row.kind == Kind::link) {
            fs::create_directory(folder.string() + ".target");
            ::chmod((folder.string() + ".target").c_str(), 0777);
            fs::create_directory_symlink(folder.filename().string() + ".target", folder);
        } else {
            place(folder, row.kind, row.owner, row.mode);
        }
        std::string error;
        EXPECT_EQ(PrivateFolder::ensure(folder.string(), error), row.taken) << error;
        if (row.taken) {
            EXPECT_EQ(modeOf(folder), 0700u);
            EXPECT_EQ(ownerOf(folder), ::geteuid());
        } else {
            EXPECT_NE(error.find(row.why), std::string::npos) << error;
            // Nothing about a refused one changes, nor what a link leads to.
            if (row.kind == Kind::link) {
                EXPECT_EQ(modeOf(folder.string() + ".target"), 0777u);
            }
            if (row.kind == Kind::folder) {
                EXPECT_EQ(modeOf(folder), row.mode);
            }
        }
    }
    ::umask(previous);
}

// Another user's lock file, held by them, used to make every start say a vault runs that did
// not answer; and an own one others may write is as good as theirs.
TEST_F(PrivateFolderTest, LockFileOthersCouldHoldIsRefusedWithoutWaiting) {
    const struct Row {
        const char* name;
        Owner owner;
        mode_t mode;
        const char* why;
    } rows[] = {
        {"another user's", Owner::other, 0644, "belongs to another user"},
        {"another user's, writable by all", Owner::other, 0666, "belongs to another user"},
        {"own, writable by all", Owner::self, 0666, "may be changed by other users"},
        {"own, group may write", Owner::self, 0620, "may be changed by other users"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.owner == Owner::other && !canChown()) {
            std::cout << "skipped row \"" << row.name << "\": giving a file to another user needs root\n";
            continue;
        }
        const fs::path saves = fs::path("src") / (std::string("saves-") + std::to_string(&row - rows));
        fs::create_directory(saves);
        ::chmod(saves.c_str(), 0777);
        const fs::path lock = saves / instanceLockName;
        place(lock, Kind::file, row.owner, row.mode);
        // Held as its planter would hold it.
        const int held = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

        const auto started = std::chrono::steady_clock::now();
        const InstanceClaim claim = claimInstance(saves.string());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "waited for an answer";
        EXPECT_EQ(claim.outcome, InstanceClaim::Outcome::refused);
        EXPECT_EQ(claim.lock, nullptr);
        EXPECT_NE(claim.report.find(row.why), std::string::npos) << claim.report;
        EXPECT_NE(claim.report.find(lock.filename().string()), std::string::npos) << claim.report;
        // The folder itself was this user's, so it is private now.
        EXPECT_EQ(modeOf(saves), 0700u);
        ::close(held);
    }
}

// New File's exclusive creation and an export's staged file, for a name not there yet: only
// this user can read them, also where the umask would let everyone; an existing document's
// mode is what a save keeps.
TEST_F(PrivateFolderTest, NewDocumentsAreTheUsersAloneUnderAnyUmask) {
    const mode_t previous = ::umask(0);
    ASSERT_EQ(systemDurableIo().createNew("plan.txt"), 0);
    EXPECT_EQ(modeOf("plan.txt"), 0600u);

    std::string tempPath, error;
    ASSERT_TRUE(DurableFile::stage("plan_Export.txt", "Meeting at noon", tempPath, error)) << error;
    EXPECT_EQ(modeOf(tempPath), 0600u);
    ASSERT_EQ(DurableFile::placeNew(tempPath, "plan_Export.txt", error), DurableFile::Placement::placed) << error;
    EXPECT_EQ(modeOf("plan_Export.txt"), 0600u);

    writeFile("shared.txt", "x");
    ASSERT_EQ(::chmod("shared.txt", 0640), 0);
    ASSERT_TRUE(DurableFile::write("shared.txt", "y", error)) << error;
    EXPECT_EQ(modeOf("shared.txt"), 0640u);
    ::umask(previous);
}

// What the readers do with a refused file: the default preference holds and is said once; a
// login record or stage file others could have written keeps the vault from starting.
TEST_F(PrivateFolderTest, RefusedFilesAreNotUsedAndAreSaid) {
    writeFile("src/Saves/AFKTimerPreferences.txt", "App lock (min): 9\n");
    ASSERT_EQ(::chmod("src/Saves/AFKTimerPreferences.txt", 0666), 0);
    std::int32_t minutes = 5;
    {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        loadAutoLockMinutes(minutes);
        EXPECT_EQ(out.text(), "");
        const std::string said = err.text();
        EXPECT_NE(said.find("AFKTimerPreferences.txt may be changed by other users"), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
    EXPECT_EQ(minutes, 5);

    std::string why;
    EXPECT_TRUE(LoginRecordStore::filesTrusted(why)) << "none there yet: " << why;
    for (const char* file : {LoginRecordStore::recordPath, LoginRecordStore::stagePath}) {
        SCOPED_TRACE(file);
        writeFile(file, "Stage: 1\n");
        EXPECT_TRUE(LoginRecordStore::filesTrusted(why)) << why;
        ASSERT_EQ(::chmod(file, 0620), 0);
        why.clear();
        EXPECT_FALSE(LoginRecordStore::filesTrusted(why));
        EXPECT_NE(why.find(std::string(file) + " may be changed by other users"), std::string::npos) << why;
        fs::remove(file);
    }
}

}  // namespace
