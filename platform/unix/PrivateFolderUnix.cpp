// The Linux private folder: made with mode 0700 in one step, so it is never open to others even
// for a moment; one already there is opened without following a link and corrected through
// that descriptor, so a link swapped in after the check is never what gets its mode changed.
#include "platform/unix/PrivateFolderUnix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/DurableFileSystem.h"
#include "platform/PrivateFolder.h"

namespace PrivateFolder {

// Stops at the first rule broken, so error names one reason only. It judges the stat data alone
// and uses path just for the message.
bool isOwnFile(const struct stat& info, const std::string& path, std::string& error) {
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error = path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
        return false;
    }
    // Only write bits count: 0644 passes although others may read it, while 0664 fails on the
    // group's write bit.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = path + " may be changed by other users";
        return false;
    }
    return true;
}

// True means the folder is there, belongs to the effective user and has no group or other access.
// The umask can only take bits away from mkdir's 0700, never add any.
bool ensure(const std::string& folder, std::string& error) {
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    // EEXIST says only that something has this name, perhaps a file or a link, so the open below
    // has to find out what it is.
    if (errno != EEXIST) {
        error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    // Not followed: a link in its place could lead the files anywhere.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Kept because the lstat below may overwrite errno.
        const int failure = errno;
        struct stat info {};
        // Asked before ENOTDIR is considered, since opening a link with O_DIRECTORY and O_NOFOLLOW
        // can fail with that same code.
        if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            error = folder + " is a link, not a folder";
        } else if (failure == ENOTDIR) {
            error = folder + " is not a folder";
        } else {
            error = "cannot open " + folder + ": " + std::strerror(failure);
        }
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0) {
        error = "cannot read " + folder + ": " + std::strerror(errno);
    } else if (info.st_uid != ::geteuid()) {
        // Ownership is settled before the mode is touched. For the mode, 0755 & 07077 leaves 0055,
        // so fchmod runs; 0700 leaves 0 and the call is skipped. The mask also catches the set-id
        // and sticky bits.
        error = folder + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    } else if ((info.st_mode & 07077) != 0 && ::fchmod(fd, 0700) != 0) {
        error = "cannot make " + folder + " private: " + std::strerror(errno);
    } else {
        ok = true;
    }
    ::close(fd);
    return ok;
}

// Looks at the name itself, so a link whose target is gone still exists. Every lstat failure
// counts as not existing, whatever its errno.
bool exists(const std::string& name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
}

// Opens first and then checks the descriptor, so the file that was checked is the file that is
// read. refused may be null; it becomes true only for a link or a file that isOwnFile turns down,
// which lets a caller tell these from ordinary read errors.
DurableFile::ReadResult readOwn(const std::string& path, std::size_t maxBytes, std::string& content,
                                std::string& error, bool* refused) {
    using DurableFile::ReadResult;
    if (refused != nullptr) *refused = false;
    content.clear();
    // Non-blocking: a FIFO in its place is never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int failure = errno;
        if (failure == ENOENT || failure == ENOTDIR) {
            error = DurableFile::reason("cannot read", path, failure);
            return ReadResult::missing;
        }
        if (failure == ELOOP) {
            error = path + " is a link; the vault reads its own files only";
            if (refused != nullptr) *refused = true;
            return ReadResult::failed;
        }
        error = DurableFile::reason("cannot open", path, failure);
        return ReadResult::failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = DurableFile::reason("cannot read", path, errno);
        ::close(fd);
        return ReadResult::failed;
    }
    // Tested ahead of isOwnFile, which has the same rule, so that a folder or FIFO gives
    // notRegular and leaves refused false.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return ReadResult::notRegular;
    }
    if (!isOwnFile(info, path, error)) {
        ::close(fd);
        if (refused != nullptr) *refused = true;
        return ReadResult::failed;
    }
    return DurableFile::System::readOpened(fd, static_cast<std::uint64_t>(info.st_size), path, maxBytes, content,
                                           error);
}

// Checks by name without opening anything. A file that isn't there is acceptable; claimInstance
// also calls this after a failed open to get a more exact reason.
bool acceptable(const std::string& path, std::string& error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        error = DurableFile::reason("cannot read", path, errno);
        return false;
    }
    // Without this test a link would reach isOwnFile and be reported as not a regular file.
    if (S_ISLNK(info.st_mode)) {
        error = path + " is a link; the vault reads its own files only";
        return false;
    }
    return isOwnFile(info, path, error);
}

}  // namespace PrivateFolder
