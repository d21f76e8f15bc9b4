#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/DirectoryLister.h"
#include "platform/EntryKind.h"

namespace {

// True for "/" and every other mount point: their "." and ".." are left out, as a volume's
// root has nothing above it to go back to.
bool isVolumeRoot(int directoryFd) {
    struct statx info {};
    if (::statx(directoryFd, "", AT_EMPTY_PATH, STATX_INO, &info) == 0 &&
        (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    // Kernels without the mount-root attribute: a root is on another device than its parent,
    // or is its own parent.
    struct stat self {}, parent {};
    if (::fstat(directoryFd, &self) != 0 || ::fstatat(directoryFd, "..", &parent, 0) != 0) return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// Kind and execute bit, links followed: users link their documents and folders, while a link
// to a device or a FIFO must not pass for a document. The type from readdir saves the stat for
// folders and for regular files whose ending already says what they are; other files need it
// for their execute bit, links and unknown types for what they lead to.
void describe(int directoryFd, const dirent& found, DirectoryItem& item) {
    if (found.d_type == DT_DIR) {
        item.kind = ItemKind::Folder;
        return;
    }
    if (found.d_type == DT_REG && kindByEnding(item.name).has_value()) {
        item.kind = ItemKind::File;
        return;
    }
    if (found.d_type != DT_REG && found.d_type != DT_LNK && found.d_type != DT_UNKNOWN) {
        item.kind = ItemKind::Other;
        return;
    }
    struct stat info {};
    if (::fstatat(directoryFd, found.d_name, &info, 0) != 0) {
        item.kind = ItemKind::Other;  // a broken link, or gone since readdir
    } else if (S_ISDIR(info.st_mode)) {
        item.kind = ItemKind::Folder;
    } else if (S_ISREG(info.st_mode)) {
        item.kind = ItemKind::File;
        item.executable = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    } else {
        item.kind = ItemKind::Other;
    }
}

// Opens directory for reading. A path longer than the system takes in one call (PATH_MAX) is
// opened component by component, each relative to the last (openat): folders nested that deep
// are still folders the user may browse. -1 with errno set when it can't be opened.
int openFolder(const std::string& directory) {
    // Non-blocking as the C library's own opendir: a FIFO put in the folder's place mid-way
    // must not hold the listing.
    const int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
    const int direct = ::open(directory.c_str(), flags);
    if (direct >= 0 || errno != ENAMETOOLONG) return direct;

    int at = directory.front() == '/' ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
    if (at == -1) return -1;
    std::size_t start = 0;
    while (true) {
        start = directory.find_first_not_of('/', start);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(directory.find('/', start), directory.size());
        const std::string component = directory.substr(start, end - start);
        start = end;
        const bool last = directory.find_first_not_of('/', end) == std::string::npos;
        // The folders on the way need only be passed through, not read.
        const int next = ::openat(at, component.c_str(), last ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (at != AT_FDCWD) ::close(at);
        if (next == -1) {
            errno = error;
            return -1;
        }
        at = next;
        if (last) return at;
    }
    // Only slashes: the root, which the direct open would have taken.
    if (at != AT_FDCWD) ::close(at);
    errno = ENOENT;
    return -1;
}

class PosixDirectoryLister final : public DirectoryLister {
public:
    bool list(const std::string& directory, std::vector<DirectoryItem>& out) override {
        std::string why;
        return list(directory, out, why);
    }

    bool list(const std::string& directory, std::vector<DirectoryItem>& out, std::string& why) override {
        out.clear();
        why.clear();
        const int folderFd = directory.empty() ? (errno = ENOENT, -1) : openFolder(directory);
        DIR* dir = folderFd == -1 ? nullptr : ::fdopendir(folderFd);
        if (dir == nullptr) {
            const int error = errno;
            if (folderFd != -1) ::close(folderFd);
            if (error != ENOENT && error != ENOTDIR) why = std::generic_category().message(error);
            return false;
        }
        const int fd = ::dirfd(dir);
        const bool volumeRoot = isVolumeRoot(fd);
        bool ok = true;
        while (true) {
            errno = 0;
            const dirent* found = ::readdir(dir);
            if (found == nullptr) {
                ok = errno == 0;
                break;
            }
            const bool dotEntry = std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0;
            if (dotEntry && volumeRoot) continue;

            DirectoryItem item;
            item.name = found->d_name;
            describe(fd, *found, item);
            out.push_back(std::move(item));
        }
        const int error = errno;
        ::closedir(dir);
        if (!ok) {
            out.clear();
            why = std::generic_category().message(error);
        }
        return ok;
    }
};

}  // namespace

std::unique_ptr<DirectoryLister> makeSystemDirectoryLister() { return std::make_unique<PosixDirectoryLister>(); }
