#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace DurableFile
