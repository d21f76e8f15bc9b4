#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DurableFile.h"

namespace DurableFile {
namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

bool writeAll(int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A rename is only durable once the folder's entry is on the disk too. Best effort: some file
// systems refuse to sync a folder, and the file itself is already safe by then.
void syncFolder(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    static_cast<void>(::fsync(fd));
    ::close(fd);
}

}  // namespace

bool stage(const std::string& target, const std::string& content, std::string& tempPath, std::string& error) {
    tempPath.clear();
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Hidden and not ending in a document's extension, so the file list never shows it.
    std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> templateBytes(pattern.begin(), pattern.end());
    templateBytes.push_back('\0');

    const int fd = ::mkostemp(templateBytes.data(), O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot create a temporary file for", target, errno);
        return false;
    }
    const std::string created(templateBytes.data());

    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        static_cast<void>(::fchmod(fd, existing.st_mode & 07777));
    }

    if (!writeAll(fd, content)) {
        error = reason("cannot write", created, errno);
    } else if (::fsync(fd) != 0) {
        error = reason("cannot flush", created, errno);
    } else if (::close(fd) != 0) {
        error = reason("cannot close", created, errno);
        ::unlink(created.c_str());
        return false;
    } else {
        tempPath = created;
        return true;
    }
    ::close(fd);
    ::unlink(created.c_str());
    return false;
}

bool replace(const std::string& tempPath, const std::string& target, std::string& error) {
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        error = reason("cannot replace", target, errno);
        return false;
    }
    syncFolder(target);
    return true;
}

Placement placeNew(const std::string& tempPath, const std::string& target, std::string& error) {
    int failure = 0;
    if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        syncFolder(target);
        return Placement::placed;
    }
    failure = errno;
    // File systems without the no-replace rename still create a hard link only under a free name.
    if (failure == EINVAL || failure == ENOSYS) {
        if (::link(tempPath.c_str(), target.c_str()) == 0) {
            ::unlink(tempPath.c_str());
            syncFolder(target);
            return Placement::placed;
        }
        failure = errno;
    }
    if (failure == EEXIST) return Placement::targetExists;
    error = reason("cannot create", target, failure);
    return Placement::failed;
}

void discard(const std::string& tempPath) {
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
}

bool write(const std::string& target, const std::string& content, std::string& error) {
    std::string tempPath;
    if (stage(target, content, tempPath, error) && replace(tempPath, target, error)) return true;
    discard(tempPath);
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
