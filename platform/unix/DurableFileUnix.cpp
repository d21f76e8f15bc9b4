#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/DurableFile.h"

namespace DurableFile {
namespace {

// "." + name + "." + six random characters must stay within a file name's 255 bytes.
constexpr std::size_t longestNamePart = 255 - 8;
constexpr std::size_t randomPart = 6;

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

// The temporary names of target's files start with this, then the random part.
std::string temporaryStem(const std::string& target) {
    return "." + nameOf(target).substr(0, longestNamePart) + ".";
}

std::string reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

bool writeAll(DurableIo& io, int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const long n = io.write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A regular file never takes nothing; looping on it would never end.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// What an interrupted earlier write of target left: regular files of this user under one of
// target's own temporary names. Nothing else is touched, whatever its name.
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

Placement afterMove(const std::string& target, std::string& error, DurableIo& io) {
    if (io.flushFolder(folderOf(target)) == 0) return Placement::placed;
    error = target + " is in place, but its folder can't be flushed to the disk: " + std::strerror(errno);
    return Placement::placedUnflushed;
}

}  // namespace

bool isTemporaryNameOf(const std::string& name, const std::string& target) {
    const std::string stem = temporaryStem(target);
    if (name.size() != stem.size() + randomPart || name.compare(0, stem.size(), stem) != 0) return false;
    return std::all_of(name.end() - randomPart, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool stage(const std::string& target, const std::string& content, std::string& tempPath, std::string& error,
           DurableIo& io) {
    tempPath.clear();
    removeStaleTemporaries(target, io);
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string created = folder + temporaryStem(target) + std::string(randomPart, 'X');

    const int fd = io.createTemporary(created);
    if (fd < 0) {
        error = reason("cannot create a temporary file for", target, errno);
        return false;
    }

    // Read and write bits only: a temporary file left by a crash must never pass for a program.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        static_cast<void>(io.setMode(fd, existing.st_mode & 0666));
    }

    if (!writeAll(io, fd, content)) {
        error = reason("cannot write", target, errno);
    } else if (io.flush(fd) != 0) {
        error = reason("cannot flush", target, errno);
    } else if (io.close(fd) != 0) {
        // The descriptor is gone either way; closing it again could close another file's.
        error = reason("cannot close", target, errno);
        static_cast<void>(io.remove(created));
        return false;
    } else {
        tempPath = created;
        return true;
    }
    const int failure = errno;
    static_cast<void>(io.close(fd));
    static_cast<void>(io.remove(created));
    errno = failure;
    return false;
}

Placement replace(const std::string& tempPath, const std::string& target, std::string& error, DurableIo& io) {
    if (io.rename(tempPath, target) != 0) {
        error = reason("cannot replace", target, errno);
        return Placement::failed;
    }
    return afterMove(target, error, io);
}

Placement placeNew(const std::string& tempPath, const std::string& target, std::string& error, DurableIo& io) {
    if (io.renameNoReplace(tempPath, target) == 0) return afterMove(target, error, io);
    if (errno == EEXIST) return Placement::targetExists;
    error = reason("cannot create", target, errno);
    return Placement::failed;
}

void discard(const std::string& tempPath, DurableIo& io) {
    if (!tempPath.empty()) static_cast<void>(io.remove(tempPath));
}

bool write(const std::string& target, const std::string& content, std::string& error, DurableIo& io) {
    std::string tempPath;
    if (!stage(target, content, tempPath, error, io)) return false;
    switch (replace(tempPath, target, error, io)) {
        case Placement::placed: return true;
        case Placement::placedUnflushed: return false;
        case Placement::targetExists:
        case Placement::failed: break;
    }
    discard(tempPath, io);
    return false;
}

ReadResult readRegular(const std::string& path, std::size_t maxBytes, std::string& content, std::string& error) {
    content.clear();
    // Looked at before it is opened: opening a device can have effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int failure = errno;
        error = reason("cannot read", path, failure);
        return failure == ENOENT || failure == ENOTDIR ? ReadResult::missing : ReadResult::failed;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return ReadResult::notRegular;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return ReadResult::tooLarge;
    }
    // Non-blocking, and checked again once open: the name may have been swapped for a FIFO in
    // between, and opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot open", path, errno);
        return ReadResult::failed;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return ReadResult::notRegular;
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    // One byte more than allowed tells a file that grew past the limit from one that fits.
    while (got <= maxBytes) {
        if (got == bytes.size()) bytes.resize(std::min(maxBytes + 1, bytes.size() * 2 + 4096));
        const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = reason("cannot read", path, errno);
            ::close(fd);
            return ReadResult::failed;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return ReadResult::tooLarge;
    }
    bytes.resize(got);
    content = std::move(bytes);
    return ReadResult::read;
}

}  // namespace DurableFile
