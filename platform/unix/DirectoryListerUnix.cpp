#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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

class PosixDirectoryLister final : public DirectoryLister {
public:
    bool list(const std::string& directory, std::vector<DirectoryItem>& out) override {
        out.clear();
        DIR* dir = ::opendir(directory.c_str());
        if (dir == nullptr) return false;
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
        ::closedir(dir);
        if (!ok) out.clear();
        return ok;
    }
};

}  // namespace

std::unique_ptr<DirectoryLister> makeSystemDirectoryLister() { return std::make_unique<PosixDirectoryLister>(); }
