// The Linux steps of a durable write (file names, leftovers, permissions) and the reading of
// regular files, beside the shared write in platform/DurableFile.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/DurableFile.h"
#include "platform/DurableFileSystem.h"

namespace DurableFile {

namespace System {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path itself: a save resolves a linked document to its file before it writes (OpenDocument).
std::string placeOf(const std::string& target) { return target; }

// Names are bytes here; a cut never leaves half a UTF-8 sequence behind.
std::string namePrefix(const std::string& name, std::size_t units) {
    if (name.size() <= units) return name;
    std::size_t end = units;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u) --end;
    return name.substr(0, end);
}

// Regular files only, and this user's: a backup is moved back into the document's place.
std::string findBackup(const std::string& target) {
    DIR* const listing = ::opendir(folderOf(target).c_str());
    if (listing == nullptr) return {};
    const std::string prefix = target.substr(0, target.size() - nameOf(target).size());
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isBackupNameOf(entry->d_name, target)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        found = prefix + entry->d_name;
        break;
    }
    ::closedir(listing);
    return found;
}

// Only regular files of this user: another user's file or a FIFO of that name stays.
void removeStaleTemporaries(const std::string& target, DurableIo& io) {
    DIR* const listing = ::opendir(folderOf(target).c_str());
    if (listing == nullptr) return;
    const std::string prefix = target.substr(0, target.size() - nameOf(target).size());
    while (const dirent* found = ::readdir(listing)) {
        const std::string name = found->d_name;
        if (!isTemporaryNameOf(name, target)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        static_cast<void>(io.remove(prefix + name));
    }
    ::closedir(listing);
}

void keepPermissions(const std::string& target, int fd, DurableIo& io) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        static_cast<void>(io.setMode(fd, existing.st_mode & 0666));
    }
}

}  // namespace System

ReadResult readRegular(const std::string& path, std::size_t maxBytes, std::string& content, std::string& error) {
    // content keeps what it holds until the file is read into it: a caller that reads the same
    // files again and again (a save's checks) keeps its buffer, and no megabyte is allocated
    // or cleared anew.
    const auto fail = [&content](ReadResult result) {
        content.clear();
        return result;
    };
    // Looked at before it is opened: opening a device can have effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int failure = errno;
        error = reason("cannot read", path, failure);
        return fail(failure == ENOENT || failure == ENOTDIR ? ReadResult::missing : ReadResult::failed);
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return fail(ReadResult::notRegular);
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return fail(ReadResult::tooLarge);
    }
    // Non-blocking, and checked again once open: the name may have been swapped for a FIFO in
    // between, and opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot open", path, errno);
        return fail(ReadResult::failed);
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return fail(ReadResult::notRegular);
    }
    content.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    // One byte more than allowed tells a file that grew past the limit from one that fits.
    while (got <= maxBytes) {
        if (got == content.size()) content.resize(std::min(maxBytes + 1, content.size() * 2 + 4096));
        const ssize_t n = ::read(fd, &content[got], content.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = reason("cannot read", path, errno);
            ::close(fd);
            return fail(ReadResult::failed);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return fail(ReadResult::tooLarge);
    }
    content.resize(got);
    return ReadResult::read;
}

}  // namespace DurableFile
